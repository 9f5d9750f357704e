// One running copy per user (per program folder in the portable layout),
// and what the process was started with.
#pragma once

#include <string>
#include <vector>

namespace hop {

// Takes an advisory lock on a file in the program folder's system folder.
// The lock is held by the returned descriptor until ReleaseLockFile, the
// process ends or the descriptor is closed. Returns -1 when another process
// holds it. A folder that cannot hold the lock file does not stop the
// program.
int ClaimProgramLock(const std::string& programDir, bool& anotherCopy);

// The same lock on a file named by its full path (its folder must exist).
// The descriptor returned locks the file the path names: a file removed by
// a copy that ended meanwhile is let go and the next one locked.
int ClaimLockFile(const std::string& lockPath, bool& anotherCopy);

// Gives back a lock ClaimLockFile returned (nothing for -1) and removes its
// file, so that no empty lock file stays behind.
void ReleaseLockFile(int fd, const std::string& lockPath);

}  // namespace hop

namespace hop {

// The folder that holds the running program file, without a trailing separator.
std::string ProgramFolder();

// The command line after the program's name, as one UTF-8 string.
std::string ProgramCommandLine(int argc, char** argv);
// The arguments after the program's name, in UTF-8.
std::vector<std::string> ProgramArguments(int argc, char** argv);

}  // namespace hop
