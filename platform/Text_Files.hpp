// Host operations for the kit's text-file utilities: a file written in pieces that replaces
// its target only when complete, and deleting a file without changing it first.
#pragma once

#include <string>

#include "platform/Files.hpp"
#include "platform/Host.hpp"

namespace platform {

// A new version of a file, written in pieces into a fresh file without a name and put in place
// of the target when complete, by the rules of Replacement (Files.hpp): the target (which may
// be the very file being read) stays whole until then, and stays as it was on any failure; a
// target that a new file could not double (another owner, other links, attributes) or whose
// directory takes no new files is rewritten in place from the finished copy.
struct New_Version {
    int fd = -1; // where the pieces go
    Replacement replacement;
};

// Finds the target and makes the fresh file. A bad path is Name; an existing target that is
// not a plain file, or that we may not write, is Use; a new target whose directory takes no
// new files is Use. Nothing is created on a fault.
Fault Begin_New_Version(const std::string& name, New_Version& version);
// Puts the new version in place of the target; on a fault the target is as it was.
Fault Commit_New_Version(New_Version& version);
// Drops the fresh file; the target is untouched. Harmless when nothing was begun.
void Abandon_New_Version(New_Version& version);

// Removes a plain file that we may write, having opened nothing that waits or truncates: a
// missing file is Name; a directory, a FIFO, a device or a file we may not write is Use.
Fault Delete_File(const std::string& name);

} // namespace platform
