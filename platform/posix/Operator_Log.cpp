#include "platform/Operator_Log.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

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

std::string User_Name() {
    // From /etc/passwd itself: the gate is linked statically, where the name service's other
    // sources cannot be loaded. A user found nowhere there is named by number.
    const uid_t user = ::geteuid();
    const std::string number = std::to_string(user);
    if (std::FILE* passwd = std::fopen("/etc/passwd", "re")) {
        char line[1024];
        while (std::fgets(line, sizeof line, passwd) != nullptr) {
            const std::string_view entry(line);
            const std::size_t name_end = entry.find(':');
            const std::size_t id_at = entry.find(':', name_end + 1);
            if (name_end == std::string_view::npos || id_at == std::string_view::npos) continue;
            const std::size_t id_end = entry.find(':', id_at + 1);
            if (entry.substr(id_at + 1, id_end - id_at - 1) == number) {
                std::fclose(passwd);
                return std::string(entry.substr(0, name_end));
            }
        }
        std::fclose(passwd);
    }
    return "uid " + number;
}

std::string Working_Directory() {
    char path[PATH_MAX];
    if (::getcwd(path, sizeof path) == nullptr) return {};
    return path;
}

namespace {

// A link is followed only where it was made by root or by the user we run as: one planted by
// someone else in a directory they may write (a node directory, say) never leads our writes to a
// file of theirs or ours. The same rule the kernel keeps for sticky directories, here for every
// directory on the way.
bool Trusted_Link(const struct stat& link) {
    return link.st_uid == 0 || link.st_uid == ::geteuid();
}

std::vector<std::string> Components_Of(std::string_view path) {
    std::vector<std::string> parts;
    std::size_t at = 0;
    while (at < path.size()) {
        const std::size_t slash = std::min(path.find('/', at), path.size());
        if (slash > at && path.substr(at, slash - at) != ".")
            parts.emplace_back(path.substr(at, slash - at));
        at = slash + 1;
    }
    return parts;
}

// Opens the log for appending by walking its path a component at a time, each one opened below
// the one before without following a link unless Trusted_Link allows it. A missing log is made
// with mode 0640 whatever the umask; one that is there keeps its own mode. Gives the descriptor,
// or -1 with what went wrong in trouble.
int Open_Log(const std::string& path, std::string& trouble) {
    // Never waited on: a FIFO without a reader, or one that is full, is a log that cannot be
    // written, not a gate that hangs after the caller has paid.
    constexpr int Append = O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW;
    constexpr int Walk = O_PATH | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW;
    auto fail = [&](std::string why) {
        trouble = "cannot open " + path + ": " + why;
        return -1;
    };
    if (path.empty()) return fail(std::strerror(ENOENT));
    std::vector<std::string> left = Components_Of(path);
    std::reverse(left.begin(), left.end()); // the next component is at the back
    int here = ::open(path.front() == '/' ? "/" : ".", Walk);
    if (here < 0) return fail(std::strerror(errno));
    auto move_to = [&](int next) {
        ::close(here);
        here = next;
    };
    int links = 0;
    while (!left.empty()) {
        const std::string part = left.back();
        left.pop_back();
        const bool last = left.empty();
        int fd = -1;
        if (last) {
            fd = ::openat(here, part.c_str(), Append | O_CREAT | O_EXCL, 0640);
            if (fd >= 0) {
                (void)::fchmod(fd, 0640);
            } else if (errno == EEXIST) {
                // Readable too where we may, to see how the last line ended.
                fd = ::openat(here, part.c_str(), (Append & ~O_WRONLY) | O_RDWR);
                if (fd < 0 && errno == EACCES) fd = ::openat(here, part.c_str(), Append);
            }
        } else {
            fd = ::openat(here, part.c_str(), Walk);
        }
        if (fd >= 0) {
            if (last) {
                ::close(here);
                return fd;
            }
            move_to(fd);
            continue;
        }
        const int open_errno = errno;
        struct stat link {};
        if ((open_errno != ELOOP && open_errno != ENOTDIR) ||
            ::fstatat(here, part.c_str(), &link, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISLNK(link.st_mode)) {
            ::close(here);
            return fail(std::strerror(open_errno));
        }
        if (!Trusted_Link(link) || ++links > 40) {
            ::close(here);
            return fail(part + " is a link made by another user; it is not followed");
        }
        char target[PATH_MAX];
        const ssize_t n = ::readlinkat(here, part.c_str(), target, sizeof target - 1);
        if (n <= 0) {
            ::close(here);
            return fail(std::strerror(n < 0 ? errno : ENOENT));
        }
        const std::string_view to(target, static_cast<std::size_t>(n));
        if (to.front() == '/') {
            const int root = ::open("/", Walk);
            if (root < 0) {
                ::close(here);
                return fail(std::strerror(errno));
            }
            move_to(root);
        }
        const std::vector<std::string> more = Components_Of(to);
        left.insert(left.end(), more.rbegin(), more.rend());
        if (more.empty()) { // a link to "/" or "." names a directory, not a log
            ::close(here);
            return fail(std::strerror(EISDIR));
        }
    }
    ::close(here);
    return fail(std::strerror(EISDIR));
}

// Whether the file ends inside a line: a gate before us was cut off part-way (a full disk), and
// a line of ours must not be joined to its part. A log we may not read is taken to end well.
bool Ends_Inside_A_Line(int fd, const struct stat& info) {
    if (!S_ISREG(info.st_mode) || info.st_size == 0) return false;
    char last = '\n';
    return ::pread(fd, &last, 1, info.st_size - 1) == 1 && last != '\n';
}

} // namespace

std::string Append_Line(const std::string& path, std::string_view line) {
    std::string trouble;
    const int fd = Open_Log(path, trouble);
    if (fd < 0) return trouble;
    struct stat info {};
    const bool known = ::fstat(fd, &info) == 0;
    std::string bytes;
    if (known && Ends_Inside_A_Line(fd, info)) bytes += '\n';
    bytes += line;
    // The room first, where the file system can set it aside: then a full disk refuses the whole
    // line rather than let part of it in. Whatever got in all the same is ended by the next line.
    if (known && S_ISREG(info.st_mode)) {
        int reserved = 0;
        while ((reserved = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, info.st_size,
                                       static_cast<off_t>(bytes.size()))) != 0 &&
               errno == EINTR) {
        }
        if (reserved != 0 && (errno == ENOSPC || errno == EDQUOT)) {
            const int reserve_errno = errno;
            ::close(fd);
            return "cannot write " + path + ": " + std::strerror(reserve_errno);
        }
    }
    ssize_t written;
    do {
        written = ::write(fd, bytes.data(), bytes.size());
    } while (written < 0 && errno == EINTR);
    const int write_errno = errno;
    ::close(fd);
    if (written < 0) return std::string("cannot write ") + path + ": " + std::strerror(write_errno);
    if (static_cast<std::size_t>(written) != bytes.size())
        return std::string("short write to ") + path;
    return {};
}

bool Warn_System_Log(std::string_view message) {
    // Our own client rather than syslog(3), whose send waits as long as a logger that has
    // stopped reading takes: the gate may not hang there after the caller has paid. A message
    // that the logger will not take within a second is dropped. Nothing is ever written to the
    // process's own descriptors, as LOG_CONS or LOG_PERROR would: the caller's connection may be
    // our standard error.
    char stamp[32] = "-";
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (::localtime_r(&now, &local) != nullptr)
        std::strftime(stamp, sizeof stamp, "%b %e %H:%M:%S", &local);
    constexpr int User_Warning = (1 << 3) | 4; // facility user, severity warning
    std::string datagram = "<" + std::to_string(User_Warning) + ">" + stamp + " tollvane[" +
                           std::to_string(::getpid()) + "]: ";
    datagram += message;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, "/dev/log");
    timespec start{};
    ::clock_gettime(CLOCK_MONOTONIC, &start);
    for (const int type : {SOCK_DGRAM, SOCK_STREAM}) {
        const int fd = ::socket(AF_UNIX, type | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) return false;
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            const int connect_errno = errno;
            ::close(fd);
            if (connect_errno == EPROTOTYPE) continue; // a logger on a stream socket
            return false;
        }
        // A stream logger takes messages ended by a NUL.
        const std::size_t size = datagram.size() + (type == SOCK_STREAM ? 1 : 0);
        std::size_t sent = 0;
        while (sent < size) {
            const ssize_t n = ::send(fd, datagram.c_str() + sent, size - sent, MSG_NOSIGNAL);
            if (n > 0) {
                sent += static_cast<std::size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                timespec at{};
                ::clock_gettime(CLOCK_MONOTONIC, &at);
                const long long waited =
                    (at.tv_sec - start.tv_sec) * 1000LL + (at.tv_nsec - start.tv_nsec) / 1'000'000;
                pollfd ready{fd, POLLOUT, 0};
                if (waited < 1000 && ::poll(&ready, 1, static_cast<int>(1000 - waited)) > 0)
                    continue;
            }
            break; // the logger is gone, or will not take it in time
        }
        ::close(fd);
        return sent == size;
    }
    return false;
}

} // namespace platform
