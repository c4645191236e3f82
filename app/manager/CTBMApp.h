// The launcher stage of the device manager. Started from the drive's CD
// volume, the program copies itself and its unpacked payload to a temporary
// folder of this user and starts that copy; only the copy runs the manager.
// Also the unpacking of archives the management server pushes.
#pragma once

#include "HResult.h"

#include <QString>
#include <QStringList>

#include <cstdint>

class IProgressDlg;

class CTBMApp
{
public:
    // Paths of one launch.
    struct LaunchPaths
    {
        QString programFileName;
        QString tempFolder;
        QString launchFolder; // the program's folder as the drive shows it ("D:")
        QString programPath;
        QString copyPath;
    };

    // Reads the toolkit's argument list and the running program's path.
    CTBMApp();
    // The same from given arguments (program path first) and program file.
    CTBMApp(const QStringList& arguments, const QString& programPath);

    // True: this process is the relaunched copy and start-up goes on. False:
    // the process has done its job (forwarded a close request, relaunched
    // itself, or failed to) and ends.
    bool Run();
    void ScanCommandLine();
    // Chooses a temporary folder this user alone may write. False, after
    // telling the user, when none qualifies.
    bool GetTempFolder(QString& folder);
    static bool IsFolderWritable(const QString& folder);
    // True when `folder`, a folder inside `base`, cannot be changed by
    // anyone but this user: the base is this user's or the system's and
    // nobody else may write it (unless it is sticky, as the shared temporary
    // folder is), and each existing folder below it is a real folder of this
    // user that nobody else may write.
    static bool IsFolderPrivate(const QString& base, const QString& folder);
    bool PreparePaths(LaunchPaths& paths);
    bool ExtractDependencies(const QString& folder);
    bool ExtractResourceFile(const QString& destination);
    bool Launch(const LaunchPaths& paths);
    static void ShowError(const char* text);

    // The launcher's form: every entry into `folder`.
    static bool InflateZip(const QString& zipPath, const QString& folder, QStringList& extracted);
    static bool InflateZip(const QString& zipPath, const QString& folder);
    // The form for archives the management server pushes: checks the free
    // space first, reports progress, and replaces an existing file only once
    // its new content is complete.
    static HRESULT InflateZip(const QString& zipPath, const QString& folder, QStringList* extracted,
                              IProgressDlg* progress);
    // Bytes read and written at a time for an archive of `total` bytes.
    static std::uint32_t InflateChunkSize(std::uint64_t total);
    // False for an entry name that would leave the folder it is unpacked
    // into: a ".." part, a leading separator or a drive letter.
    static bool IsSafeEntryName(const QString& name);

    // The instance id that the entry point reads from an argument list
    // (program path first).
    static QString InstanceIdOf(const QStringList& arguments);

    bool IsUnmountRequest() const { return unmountRequest_; }
    bool IsLogging() const { return logging_; }
    std::uint32_t GetRegisteredMessage() const { return registeredMessage_; }
    bool IsRelaunched() const { return relaunched_; }
    const QString& GetLaunchPathOverride() const { return launchPathOverride_; }

    // Test seam: where the dependencies archive is read from.
    void SetDependenciesResource(const QString& path) { dependenciesResource_ = path; }

    static constexpr const char* kUnmountMessageName = "Tovarel Bastyn Manager Application";
    static constexpr HRESULT kExtractionFailed = static_cast<HRESULT>(0x8004031Bu);
    static constexpr HRESULT kNotEnoughSpace = static_cast<HRESULT>(0x80040302u);

private:
    // The instance id the copy will run under.
    QString CopyInstanceId(const LaunchPaths& paths) const;
    bool LaunchCopy(const LaunchPaths& paths, bool ownsFolder);

    bool unmountRequest_ = false;
    bool logging_ = false;
    std::uint32_t registeredMessage_ = 0;
    bool relaunched_ = false;
    QString launchPathOverride_;

    QStringList arguments_;
    QString programPath_;
    QString dependenciesResource_ = QStringLiteral(":/res/dependencies.zip");
};
