// Files by name in the host's file system. Descriptors are plain ints; faults as in Host.hpp.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/Host.hpp"

namespace platform {

// Opens an existing plain file for reading, without waiting: a FIFO, a device or a directory
// is Use.
Fault Open_Input(const std::string& name, int& fd);

// Creates a plain file for writing, emptying any file of that name, without waiting: a FIFO,
// a device or a directory of that name is Use and is left as it was.
Fault Create_Output(const std::string& name, int& fd);

// Reads up to size bytes, retrying short reads; got tells how many arrived before the end.
Fault Read_Fully(int fd, char* data, std::size_t size, std::size_t& got);

Fault Close(int fd);

// The file that name stands for, its symbolic links followed, even to a file that does not
// exist yet: writing through a link creates or changes the file it points at. A loop of links
// is left for the open to report.
std::string Follow_Links(const std::string& name);

// What an errno value means to the program.
Fault Fault_Of(int error_number);

// Replacing a file so that a crash or a failure at any point leaves either the old file or the
// new one, never a short or torn one: the new bytes go to a fresh file beside the target, which
// is flushed to disk and then renamed over it.
//
// A rename makes a new file, though. Where that file could not be the old one's exact double
// (another owner or group that we may not give it, other hard links that would keep the old
// bytes, extended attributes such as ACLs or security labels, inode flags), or where the second
// copy cannot be made at all (a directory we may not create files in, no space or quota for
// it), the target is rewritten in place instead: the file stays the BBS's and every name of it
// sees the new bytes. That rewrite is one write from the start, a cut to the new length and a
// flush; only a failure of the disk part-way through it can leave the file torn.
//
// While the temporary file exists, SIGINT, SIGTERM, SIGQUIT and SIGHUP are held, so a signal
// cannot leave a copy of the record beside it; they take effect once the file is in place. A
// temporary file of ours that a power cut or SIGKILL left behind (older than an hour) is
// removed by the next replacement of a file of the same name in that directory.
struct Replacement {
    bool active = false;   // between Begin_Replace and Commit_Replace or Abandon_Replace
    int fd = -1;           // the existing target, open for writing; -1 for a new file
    bool in_place = false; // the target must be rewritten in place
    std::string target;    // the file to replace (symbolic links followed)
};

// Finds the file to replace and, when it exists, opens it for writing: only a plain file that
// we may write is accepted (a FIFO is never waited on). Nothing is created or changed here: a
// bad path is Name; a target that is a directory, not a plain file, or not writable (a
// read-only file, a read-only file system) is Use.
Fault Begin_Replace(const std::string& name, Replacement& replacement);

// Writes all the bytes, flushes them to disk and renames a temporary file over the target, or
// rewrites the target in place. On a fault the temporary file is removed and the target is as
// it was, unless the disk fails during the rewrite in place itself.
Fault Commit_Replace(Replacement& replacement, std::string_view bytes);

// Closes the target; nothing has been written.
void Abandon_Replace(Replacement& replacement);

} // namespace platform
