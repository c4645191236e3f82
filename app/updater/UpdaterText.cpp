// Translation and formatting of the updater's texts.
#include "UpdaterText.h"

#include "LanguageManager.h"

#include <QRegularExpression>

#include <atomic>

namespace
{
// Sends the updater's texts through one shared language manager, which it does not own;
// TranslateText and FormatText both go by way of TranslateQ.
std::atomic<LanguageManager*> g_languageManager{nullptr};
}

void SetUpdaterLanguageManager(LanguageManager* manager)
{
    g_languageManager = manager;
}

QString TranslateQ(const char* text)
{
    // Read once, so the null test and the call see the same pointer.
    LanguageManager* manager = g_languageManager;
    return manager ? manager->TranslateQ(text) : QString::fromUtf8(text);
}

std::wstring TranslateText(const char* text)
{
    return TranslateQ(text).toStdWString();
}

QString FormatText(const char* format, const QStringList& args)
{
    static const QRegularExpression placeholder(QStringLiteral("%(?:0?\\d+)?[sdX]"));
    const QString text = TranslateQ(format);
    QString out;
    int from = 0;
    int next = 0;
    auto it = placeholder.globalMatch(text);
    while (it.hasNext())
    {
        const auto match = it.next();
        // Arguments are copied as they are: a "%s" inside one is not replaced again.
        out += text.mid(from, match.capturedStart() - from);
        if (next < args.size())
            out += args[next];
        ++next;
        from = match.capturedEnd();
    }
    out += text.mid(from);
    return out;
}

QString HexText(long value, int width)
{
    // Cut to 32 bits, so -1 gives "FFFFFFFF"; 10 with width 4 gives "000A".
    return QStringLiteral("%1")
        .arg(static_cast<qulonglong>(static_cast<unsigned long>(value) & 0xFFFFFFFFul), width, 16,
             QLatin1Char('0'))
        .toUpper();
}
