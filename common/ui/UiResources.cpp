// Style sheets and pictures of the UI kit.
#include "UiResources.h"

#include <QFile>

#include <mutex>

static void initUiResources()
{
    // The resources are compiled into a static library, so the linker would
    // drop them unless someone names their initialiser.
    Q_INIT_RESOURCE(tbmui);
}

namespace UiResources
{
void Init()
{
    static std::once_flag once;
    std::call_once(once, initUiResources);
}

QString StyleSheet(const QString& formName)
{
    Init();
    QFile file(QStringLiteral(":/qss/") + formName + QStringLiteral("StyleSheet.qss"));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}
} // namespace UiResources
