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

Fault Begin_New_Version(const std::string& name, New_Version& version) {
    Abandon_New_Version(version);
    if (Bad_Name(name)) return Fault::Name;
    if (const Fault fault = Begin_Replace(name, version.replacement); fault != Fault::None)
        return fault;
    if (const Fault fault = Open_Content(version.replacement); fault != Fault::None) {
        Abandon_Replace(version.replacement);
        return fault;
    }
    version.fd = version.replacement.content_fd;
    return Fault::None;
}

Fault Commit_New_Version(New_Version& version) {
    if (version.fd < 0) return Fault::Use;
    version.fd = -1;
    return Commit_Replace(version.replacement, {});
}

void Abandon_New_Version(New_Version& version) {
    Abandon_Replace(version.replacement);
    version.fd = -1;
}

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
