#pragma once
// Facts of the operating system and the running process, and the few actions
// on it the program needs: program file, computer and user name, the data
// folders, temporary files, file times, opening a file with the desktop's
// opener, and the debug output channel.
//
// Operating-system facts and actions (program file, computer and login name, data folders,
// temporary files, file times, running a program with an argument vector, the desktop's opener
// xdg-open) are in platform/SystemInfo.h (namespace kalmor::os); nothing runs through a shell.
#include <functional>
#include <string>
#include <vector>

#include "base/Variant.h"

namespace kalmor::os {

// Full path of the running program; empty when it cannot be read.
std::string ProgramFileName();
// The folder of the running program, with a trailing "/".
std::string ProgramDir();
// The host name of this computer (as the system reports it).
std::string ComputerName();
// The login name of the user the process runs as; empty when unknown.
std::string LoginName();

// The user's data folder ($XDG_DATA_HOME, else ~/.local/share); empty when
// neither is known.
std::string UserDataDir();
// The shared data folder for all users (first entry of $XDG_DATA_DIRS, else
// /usr/local/share).
std::string CommonDataDir();
// <data folder>/<name of the folder that holds the program>, created when
// missing; empty when there is no data folder or it cannot be created.
std::string AppDataDir();
std::string CommonAppDataDir();

// Creates a new, empty file with a unique name beginning with prefix in the
// temporary folder ($TMPDIR, else /tmp) and returns its path. Raises on failure.
std::string CreateTempFile(const std::string& prefix);

// Last modification and creation (birth, else status change) time of a file
// in local time; false for a missing path or a folder.
bool FileModified(const std::string& path, TDateTime& result);
bool FileCreated(const std::string& path, TDateTime& result);

// Runs a program found on the search path (a name with a "/" is its path)
// with the given arguments (no shell in between, so nothing in the arguments
// is interpreted) and waits for it, also through signals.
// Answers its exit code, or -1 when it could not be started.
int RunProgram(const std::vector<std::string>& argv);
// Opens a file, folder or web address with the desktop's opener (xdg-open).
// Answers false when the opener could not be started or reported failure.
bool OpenWithDesktop(const std::string& target);

// The debug output channel (the system log at debug priority). A sink set
// for tests receives the texts instead; an empty function restores the
// system log.
void DebugOutput(const std::string& text);
// Whether a text written to the debug output channel reaches anybody: a sink
// is set, or the system log takes debug texts (its socket exists).
bool DebugOutputOpen();
void SetDebugOutputSink(std::function<void(const std::string&)> sink);

}  // namespace kalmor::os
