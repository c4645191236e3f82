// The process-wide diagnostic log: one file per run, every line enciphered
// (AES-256-ECB, record layout in DiagnosticLog.md) so the file can go to
// support. Nothing is written unless logging was switched on.
#pragma once

#include "FormatArg.h"

#include <QString>

#include <functional>
#include <mutex>
#include <string>

// Switches logging on: derives the line key and creates the line cipher.
void InitLogCipher();

class ErrorLogging
{
public:
    static constexpr int kThreshold = 2;

    virtual ~ErrorLogging();
    ErrorLogging(const ErrorLogging&) = delete;
    ErrorLogging& operator=(const ErrorLogging&) = delete;

    // The log, created with its file on the first call after InitLogCipher;
    // null while logging is off. Every writer below accepts null.
    static ErrorLogging* GetInstance();

    static void Write(ErrorLogging* log, const std::wstring& text, int level);
    // printf-style: "%s" and "%ws" take a wide or narrow string, "%S" and
    // "%hs" a narrow one; numbers as usual. A line whose format does not fit
    // its arguments is written as the bare format with a note.
    template <typename... Args> static void Log(ErrorLogging* log, const wchar_t* format, const Args&... args)
    {
        if (log)
            log->LogArgs(format, FormatArgs{FormatArg(args)...});
    }
    static void WriteBool(ErrorLogging* log, const std::wstring& text, bool value);
    static void Stop(ErrorLogging* log);
    static void StopAndDelete(ErrorLogging* log);

    void Write(const std::wstring& text, int level);
    void WriteBool(const std::wstring& text, bool value);
    void Stop();
    void StopAndDelete();
    void LogArgs(const wchar_t* format, const FormatArgs& args);

    bool IsOpen() const { return open_; }
    // Full path of the log file; empty when no folder could take it.
    QString FilePath() const { return path_; }

    // Called once with the text when no folder can take the log file. The
    // default shows a message box on the GUI thread.
    static void SetCreationFailureNotifier(std::function<void(const QString& text)> notifier);
    // Closes and destroys the process-wide log, as the exit hook does; while
    // logging is on, the next GetInstance starts a new file.
    static void Destroy();

private:
    ErrorLogging();
    bool Open(const QString& path);
    void WriteLocked(const std::wstring& text, int level);
    static void CleanupOldLogs(const QString& folder);

    int fd_ = -1;
    bool open_ = false;
    std::recursive_mutex mutex_;
    QString path_;
    int threshold_ = kThreshold;
};
