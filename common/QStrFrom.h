// Toolkit strings from NUL-terminated C strings; null gives an empty string.
#pragma once

#include <QString>

QString QStrFromChar(const char* text);
QString QStrFromWChar(const wchar_t* text);
