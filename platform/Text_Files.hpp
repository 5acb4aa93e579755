// Host operations for the kit's text-file utilities: a file written in pieces that replaces
// its target only when complete, and deleting a file without changing it first.
#pragma once

#include <string>
#include <string_view>

#include "platform/Host.hpp"

namespace platform {

// A new version of a file, written in pieces into a fresh file beside it and renamed over it
// when complete, so the old file (which may be the very file being read) stays whole until
// then, and stays as it was on any failure.
struct New_Version {
    int fd = -1;
    std::string temp;   // the fresh file
    std::string target; // the file it will replace (symbolic links resolved)
};

// Creates the fresh file in the target's directory, with an existing target's permissions
// (0666 less the umask for a new one). A bad path is Name; an existing target that is not a
// plain file, or that we may not write, is Use. Nothing is created on a fault.
Fault Begin_New_Version(const std::string& name, New_Version& version);
// Closes the fresh file and renames it over the target; on a fault the fresh file is removed
// and the target is as it was.
Fault Commit_New_Version(New_Version& version);
// Removes the fresh file; the target is untouched. Harmless when nothing was begun.
void Abandon_New_Version(New_Version& version);

// Removes a plain file that we may write, having opened nothing that waits or truncates: a
// missing file is Name; a directory, a FIFO, a device or a file we may not write is Use.
Fault Delete_File(const std::string& name);

} // namespace platform
