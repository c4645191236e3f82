// Program paths are written the way the drive tools always wrote them: '\'
// separators, drive letters for the drive's volumes. This turns one into the
// path of the host's file system.
#pragma once

#include <QString>

#include <string>

namespace quor
{

// "E:\dir\file" -> the folder of that volume (empty when the letter names no
// mounted volume); any other path gets '/' separators.
QString HostPath(const std::wstring& path);
QString HostPath(const QString& path);

} // namespace quor
