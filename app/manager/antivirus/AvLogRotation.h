// Keeps the scan log small: a log that reached its size limit becomes a
// time-stamped gzip archive beside it, and only the newest archives stay.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

class AvLogRotation
{
public:
    static constexpr int kArchiveCount = 30;
    static constexpr std::int64_t kSizeLimit = 8388608;

    // `logPath` in drive form ("E:/SYSTEM/AvLogs/TovarelAv.log").
    void Configure(const QString& logPath);

    // Rotates when the log held at least the size limit before the line just
    // written (`sizeBefore`, a missing log has size 0): a log just under the
    // limit takes one more line, and the line that meets a full log ends it.
    bool RotateIfNeeded(std::int64_t sizeBefore);
    // The log's size now; 0 when it is missing.
    std::int64_t LogSize() const;
    // Archives the log, then deletes the oldest archives; false at the first failure.
    bool Rotate();
    // The archives of the log, newest first (plain and .gz alike), host paths.
    QStringList ListArchives() const;
    // The archive name for a rotation at `when`, in drive form.
    QString ArchiveName(const QDateTime& when) const;

    // Writes `source` as one gzip member to `target`. On any failure the
    // partial target is deleted and the error text set; `source` is untouched.
    static bool GzipFile(const QString& sourceHostPath, const QString& targetHostPath,
                         QString* error = nullptr);

    // Local time of log lines and archive names; tests set their own.
    static QDateTime Now();
    static void SetNowFunction(std::function<QDateTime()> now);
    // Removal of a file; tests make it fail.
    static void SetRemoveFunction(std::function<bool(const QString& hostPath)> remove);

private:
    bool MakeArchive();
    bool DeleteOldArchives();

    QString logPath_;
    QString folder_;
    int archiveCount_ = kArchiveCount;
    std::int64_t sizeLimit_ = kSizeLimit;
    bool compress_ = true;
};
