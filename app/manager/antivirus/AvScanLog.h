// The plain-text log of the antivirus scans beside the signature database:
// one line per logged scan result and one per database in use. No handle
// stays open between lines, so others may read or move the log meanwhile.
#pragma once

#include "AvLogRotation.h"

#include <QString>

class AvScanLog
{
public:
    // The maker of the engine in use, which heads the database line.
    static constexpr const char* kEngineMaker = "ClamAV";

    // Stores the path (drive form), creates its folder, switches both
    // logging switches on; answers whether the log can be opened for appending.
    bool Open(const QString& path);
    void WriteDbVersion(const QString& version, const QString& timeText, const QString& md5);
    void WriteScanEvent(bool realTime, const QString& text);

    bool LogClean() const { return logClean_; }
    bool LogSkipped() const { return logSkipped_; }
    const QString& Path() const { return path_; }

    // Every control character (line ends included) as a visible escape, so
    // that no outside text can end a log line or start a forged one.
    static QString EscapeControls(const QString& text);

private:
    void WriteLine(const QString& text);

    QString path_;
    QString hostPath_;
    AvLogRotation rotation_;
    bool logClean_ = true;
    bool logSkipped_ = true;
};
