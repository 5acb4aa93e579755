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

// Creates a file for writing, replacing (truncating) any file of that name.
Fault Create_Output(const std::string& name, int& fd);

// Reads up to size bytes, retrying short reads; got tells how many arrived before the end.
Fault Read_Fully(int fd, char* data, std::size_t size, std::size_t& got);

Fault Close(int fd);

// What an errno value means to the program.
Fault Fault_Of(int error_number);

// Replacing a file so that a crash or a failure at any point leaves either the old file or the
// new one, never a short or torn one: the new bytes go to a fresh file beside the target, which
// is flushed to disk and then renamed over it.
//
// A rename makes a new file, though. When that file could not be the old one's exact double
// (another owner or group that we may not give it, or other hard links that would keep the old
// bytes), the target is rewritten in place instead: the file stays the BBS's and every name of
// it sees the new bytes. That rewrite is one write from the start, a cut to the new length and
// a flush; only a failure of the disk part-way through it can leave the file torn.
struct Replacement {
    int fd = -1;           // the file being written, open for writing
    bool in_place = false; // fd is the target itself, not a temporary file
    std::string temp;      // the temporary file's path (empty in place)
    std::string target;    // the file it will replace (symbolic links resolved)
};

// Creates the temporary file exclusively, under an unpredictable name, in the target's
// directory, with the owner, group and permissions of the file it will replace, or 0666 less
// the umask for a new file; or, where that cannot be done, opens the target for the rewrite in
// place. Nothing is created or changed when the target cannot be replaced: a bad path is Name;
// an existing target that is a directory, not a plain file (a FIFO is never opened), or not
// writable by us is Use.
Fault Begin_Replace(const std::string& name, Replacement& replacement);

// Writes all the bytes, flushes them to disk and renames the file over the target, or rewrites
// the target in place. On a fault of the rename path the temporary file is removed and the
// target is as it was.
Fault Commit_Replace(Replacement& replacement, std::string_view bytes);

// Removes the temporary file, or just closes the target; the target is untouched.
void Abandon_Replace(Replacement& replacement);

} // namespace platform
