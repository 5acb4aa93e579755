#include "platform/Operator_Log.hpp"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

namespace platform {

std::optional<std::string> Environment_Value(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

std::string Local_Time_Stamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (::localtime_r(&now, &local) == nullptr) return "-";
    char text[64];
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S%z", &local);
    if (length < 5) return "-";
    // %z gives +0100, the basic form; the line uses the extended form +01:00.
    const std::string_view stamp(text, length);
    return std::string(stamp.substr(0, length - 2)) + ":" + std::string(stamp.substr(length - 2));
}

long Process_Id() {
    return static_cast<long>(::getpid());
}

std::string Working_Directory() {
    char path[PATH_MAX];
    if (::getcwd(path, sizeof path) == nullptr) return {};
    return path;
}

std::string Append_Line(const std::string& path, std::string_view line) {
    // Never waited on: a FIFO without a reader, or one that is full, is a log that cannot be
    // written, not a gate that hangs after the caller has paid.
    constexpr int Append = O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    // Made by us: then it gets 0640 whatever the umask; one that is there keeps its own mode.
    int fd = ::open(path.c_str(), Append | O_CREAT | O_EXCL, 0640);
    if (fd >= 0) {
        (void)::fchmod(fd, 0640);
    } else if (errno == EEXIST) {
        fd = ::open(path.c_str(), Append);
    }
    if (fd < 0) return std::string("cannot open ") + path + ": " + std::strerror(errno);
    ssize_t written;
    do {
        written = ::write(fd, line.data(), line.size());
    } while (written < 0 && errno == EINTR);
    const int write_errno = errno;
    ::close(fd);
    if (written < 0) return std::string("cannot write ") + path + ": " + std::strerror(write_errno);
    if (static_cast<std::size_t>(written) != line.size())
        return std::string("short write to ") + path;
    return {};
}

void Warn_System_Log(std::string_view message) {
    // Neither LOG_CONS nor LOG_PERROR: the caller's connection may be our standard error.
    ::openlog("tollvane", LOG_PID | LOG_NDELAY, LOG_USER);
    ::syslog(LOG_WARNING, "%.*s", static_cast<int>(message.size()), message.data());
    ::closelog();
}

} // namespace platform
