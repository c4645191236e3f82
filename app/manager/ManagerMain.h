// The body of the device manager's entry point, callable in process so that
// tests can run it.
#pragma once

#include <QString>

#include <cstdint>

// The question shown when another process runs with this instance id: the
// holder answered or not, the lock file it holds, and the running manager's
// process id (0 when none was found).
QString DuplicateInstanceQuestion(bool responding, const QString& lockFile, std::int64_t managerPid);

// Returns -1 after a normal run or a failed start-up, 0 when the user
// cancels at the duplicate-instance question.
int ManagerMain(int argc, char** argv);
