#include "platform/Text_Files.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// Names holding NUL would reach the host cut short, naming another file.
bool Bad_Name(const std::string& name) {
    return name.empty() || name.find('\0') != std::string::npos;
}

} // namespace

Fault Delete_File(const std::string& name) {
    if (Bad_Name(name)) return Fault::Name;
    // stat opens nothing, so a FIFO cannot make us wait.
    struct stat info {};
    if (::stat(name.c_str(), &info) != 0) return Fault_Of(errno);
    if (!S_ISREG(info.st_mode)) return Fault::Use;
    // What opening it for output would demand, without the open's truncation.
    if (::faccessat(AT_FDCWD, name.c_str(), W_OK, AT_EACCESS) != 0) return Fault_Of(errno);
    if (::unlink(name.c_str()) != 0) return Fault_Of(errno);
    return Fault::None;
}

} // namespace platform
