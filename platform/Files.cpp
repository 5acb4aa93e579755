#include "platform/Files.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

Fault Fault_Of(int error_number) {
    switch (error_number) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return Fault::Name;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ETXTBSY:
    case EEXIST:
    case EBUSY:
        return Fault::Use;
    default:
        return Fault::Device;
    }
}

Fault Open_Input(const std::string& name, int& fd) {
    if (name.empty()) return Fault::Name;
    fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Fault_Of(errno);
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        ::close(fd);
        fd = -1;
        return Fault::Use;
    }
    return Fault::None;
}

Fault Create_Output(const std::string& name, int& fd) {
    if (name.empty()) return Fault::Name;
    fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    return fd < 0 ? Fault_Of(errno) : Fault::None;
}

Fault Read_Fully(int fd, char* data, std::size_t size, std::size_t& got) {
    got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, data + got, size - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            return Fault::Device;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return Fault::None;
}

Fault Close(int fd) { return ::close(fd) == 0 ? Fault::None : Fault::Device; }

} // namespace platform
