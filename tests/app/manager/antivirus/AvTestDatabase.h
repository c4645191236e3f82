// The database a returning user's antivirus starts on over libclamav, as an
// earlier run left it in the partition's SYSTEM folder: the test signatures,
// versions.id and avdb.ini with the current database Complete.
#pragma once

#include "AvTestFiles.h"
#include "AvUpdater.h"
#include "HostPath.h"

#include <QString>

namespace avtest
{

// The line the scan log gets for the database below.
inline const QString kDatabaseLogLine = QStringLiteral(
    " -------- using ClamAV db ver.7 from 2016-05-04 md5=0123456789abcdef0123456789abcdef\r\n");

// `system` in the program's notation ("E:/SYSTEM") or a host folder.
inline bool InstallTestDatabase(const QString& system)
{
    const QString database = quor::HostPath(system) + QStringLiteral("/AvCurrentDb");
    WriteSignatures(database);
    if (!WriteFile(database + QStringLiteral("/versions.id"),
                   "<versions><id value=\"7\"/><md5 value=\"0123456789abcdef0123456789abcdef\"/>"
                   "<time value=\"1462366979\">2016-05-04 13:02:59</time></versions>\n"))
        return false;
    AvUpdater states;
    states.Init(system, QString(), 0, 0, QString(), QString(), false, true);
    return states.WriteState(AvUpdater::kCurrentDb, AvDbComplete) &&
           states.WriteState(AvUpdater::kNewDb, AvDbEmpty) &&
           states.WriteState(AvUpdater::kPrevDb, AvDbEmpty);
}

} // namespace avtest
