// The CD partition's version file: "Key: value" lines, of which the updater
// reads the installed version, the application kind and the Common Criteria
// mark.
#pragma once

#include <QMap>
#include <QString>

#include <string>

class VersionInfo
{
public:
    // False only when the file cannot be opened.
    bool Load(const QString& path);
    // The lines of a version file's text, as Load reads them.
    void Parse(const QString& text);

    std::wstring GetVersionNumber() const { return Value(QStringLiteral("Version Number")); }
    // 0 when empty or not a decimal number.
    int GetSpecialBuildNo() const;
    std::wstring GetCCVersion() const { return Value(QStringLiteral("CCVersion")); }

private:
    std::wstring Value(const QString& key) const { return entries_.value(key).toStdWString(); }

    QMap<QString, QString> entries_;
};
