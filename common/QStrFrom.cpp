// Toolkit strings from C strings.
#include "QStrFrom.h"

QString QStrFromChar(const char* text)
{
    return text ? QString::fromLatin1(text) : QString();
}

QString QStrFromWChar(const wchar_t* text)
{
    return text ? QString::fromWCharArray(text) : QString();
}
