// Narrow copy of a toolkit string.
#include "QStrToChar.h"

QStrToChar::QStrToChar(const QString& text)
{
    const QByteArray bytes = text.toLatin1();
    data_.assign(bytes.constData(), bytes.constData() + bytes.size());
    data_.push_back('\0');
}
