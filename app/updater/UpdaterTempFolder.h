// The updater's temporary folder: chosen among the user's folders, made ours
// alone, filled with the payload archive and its members, and deleted with
// everything in it when the updater ends.
#pragma once

#include <QString>

#include <string>

class UpdaterTempFolder
{
public:
    UpdaterTempFolder() = default;
    ~UpdaterTempFolder();
    UpdaterTempFolder(const UpdaterTempFolder&) = delete;
    UpdaterTempFolder& operator=(const UpdaterTempFolder&) = delete;

    bool ExtractDependencies();
    bool SelectTempFolder(QString& path);
    // The folder can hold the payload: ours alone (this user's, mode 0700,
    // no symbolic link below the candidate's base) and a probe can be made
    // in it. Missing parts are made, mode 0700.
    static bool IsFolderWritable(const QString& folder, const QString& base = QString());
    bool PrepareTempFolder();
    bool WriteDependenciesZip(const QString& archivePath);
    // Every member straight into the folder; a member whose name would leave
    // the folder (a folder part, "..", an absolute name) ends it with false.
    static bool InflateZip(const QString& archivePath, const QString& folder);

    std::wstring GetPath() const { return path_; }

    // The payload archive's resource; tests point it at another one.
    static void SetPayloadResource(const QString& path);
    static QString PayloadResource();

private:
    std::wstring path_;
};
