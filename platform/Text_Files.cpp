#include "platform/Text_Files.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Files.hpp"

namespace platform {
namespace {

// Names holding NUL would reach the host cut short, naming another file.
bool Bad_Name(const std::string& name) {
    return name.empty() || name.find('\0') != std::string::npos;
}

// Judged with the effective IDs, as the write itself would be (a set-id program may).
bool May_Write(const std::string& name) {
    return ::faccessat(AT_FDCWD, name.c_str(), W_OK, AT_EACCESS) == 0;
}

mode_t New_File_Mode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace

Fault Begin_New_Version(const std::string& name, New_Version& version) {
    version = New_Version{};
    if (Bad_Name(name)) return Fault::Name;

    std::string target = Follow_Links(name);
    struct stat old_info {};
    const bool exists = ::stat(target.c_str(), &old_info) == 0;
    if (!exists && errno != ENOENT) return Fault_Of(errno);
    if (exists) {
        if (!S_ISREG(old_info.st_mode)) return Fault::Use;
        if (!May_Write(target)) return Fault_Of(errno);
    }
    if (target.back() == '/') return Fault::Name;

    // Beside the target, so the rename stays within its file system.
    std::string temp = target + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return Fault_Of(errno);
    if (::fchmod(fd, exists ? (old_info.st_mode & 07777) : New_File_Mode()) != 0) {
        ::close(fd);
        ::unlink(temp.c_str());
        return Fault::Use;
    }
    version.fd = fd;
    version.temp = std::move(temp);
    version.target = std::move(target);
    return Fault::None;
}

Fault Commit_New_Version(New_Version& version) {
    if (version.fd < 0) return Fault::Use;
    Fault fault = ::close(version.fd) == 0 ? Fault::None : Fault::Device;
    version.fd = -1;
    if (fault == Fault::None && ::rename(version.temp.c_str(), version.target.c_str()) != 0)
        fault = Fault_Of(errno);
    if (fault != Fault::None) ::unlink(version.temp.c_str());
    version = New_Version{};
    return fault;
}

void Abandon_New_Version(New_Version& version) {
    if (version.fd >= 0) ::close(version.fd);
    if (!version.temp.empty()) ::unlink(version.temp.c_str());
    version = New_Version{};
}

Fault Delete_File(const std::string& name) {
    if (Bad_Name(name)) return Fault::Name;
    // stat opens nothing, so a FIFO cannot make us wait.
    struct stat info {};
    if (::stat(name.c_str(), &info) != 0) return Fault_Of(errno);
    if (!S_ISREG(info.st_mode)) return Fault::Use;
    // What opening it for output would demand, without the open's truncation.
    if (!May_Write(name)) return Fault_Of(errno);
    if (::unlink(name.c_str()) != 0) return Fault_Of(errno);
    return Fault::None;
}

} // namespace platform
