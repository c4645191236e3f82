// File operations of the signature-database update, on program paths; each
// one converts to a host path at its I/O, so that with the drive gone it
// fails instead of filling a left-over folder.
#pragma once

#include <QByteArray>
#include <QString>

// The whole file; false, with `content` empty, when it cannot be read.
bool ReadFileContents(const QString& path, QByteArray& content);
bool RemoveFile(const QString& path);
// Fails when the source is missing or the target exists (a file or a folder).
bool RenameFile(const QString& from, const QString& to);
// Deletes every file below `path`; with `removeFolders` also the folders and
// `path` itself. A missing folder counts as done.
bool ClearFolder(const QString& path, bool removeFolders);
// Moves every file and folder directly under `source` into `target`.
bool MoveFolderContents(const QString& source, const QString& target);
