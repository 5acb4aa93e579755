// Files by name in the host's file system. Descriptors are plain ints; faults as in Host.hpp.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/Host.hpp"

namespace platform {

// Opens an existing file for reading.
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
struct Replacement {
    int fd = -1;        // the temporary file, open for writing
    std::string temp;   // its path
    std::string target; // the file it will replace (symbolic links resolved)
};

// Creates the temporary file exclusively, under an unpredictable name, in the target's
// directory, with the permissions (and, where the host lets us, the owner) of the file it will
// replace, or 0666 less the umask for a new file. Nothing is created when the target cannot be
// replaced: a bad path is Name; an existing target that is a directory, not a plain file, or
// not writable by us is Use.
Fault Begin_Replace(const std::string& name, Replacement& replacement);

// Writes all the bytes in one go, flushes them to disk and renames the file over the target.
// On any fault the temporary file is removed and the target is as it was.
Fault Commit_Replace(Replacement& replacement, std::string_view bytes);

// Removes the temporary file; the target is untouched.
void Abandon_Replace(Replacement& replacement);

} // namespace platform
