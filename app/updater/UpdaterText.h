// The updater's user texts: English literals through the application's
// language manager (context "MTEXT"), and printf-style placeholders filled
// in order without any fixed buffer.
#pragma once

#include <QString>
#include <QStringList>

#include <string>

class LanguageManager;

// The language manager the texts go through; null: texts stay English.
void SetUpdaterLanguageManager(LanguageManager* manager);
QString TranslateQ(const char* text);
std::wstring TranslateText(const char* text);
// Translates `format` and replaces its %s, %d, %X and %08X placeholders, in
// order, by `args`; a placeholder without an argument stays empty.
QString FormatText(const char* format, const QStringList& args);
QString HexText(long value, int width = 0);
