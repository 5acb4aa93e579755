// Files by name in the host's file system. Descriptors are plain ints; faults as in Host.hpp.
#pragma once

#include <cstddef>
#include <string>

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

} // namespace platform
