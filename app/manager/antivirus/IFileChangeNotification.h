// What the directory watcher reports to its client: one change inside a
// watched folder tree, or the loss of a watch.
#pragma once

#include <string>

namespace FileWatching
{

// Actions of a change record.
enum
{
    FILE_CHANGE_REMOVED = 1,
    FILE_CHANGE_RENAMED = 2, // new name in name, old name in oldName
    FILE_CHANGE_ADDED = 4,
    FILE_CHANGE_MODIFIED = 8,
    // Changes were lost (an empty name), or, through OnWatchRemoved, the watch failed.
    FILE_CHANGE_FAILURE = 16,
};

struct FileChange
{
    std::wstring oldName;
    std::wstring name; // relative to folder, '\' separators
    int action = FILE_CHANGE_FAILURE;
    int watchId = -1;
    std::wstring folder; // the watched folder that saw the change
};

} // namespace FileWatching

class IFileChangeNotification
{
public:
    virtual ~IFileChangeNotification() = default;
    virtual void OnFileChange(const FileWatching::FileChange& change) = 0;
    // The watch failed for good: its folder and every ancestor are unusable.
    virtual void OnWatchRemoved(const FileWatching::FileChange& change) = 0;
};
