#include "platform/Files.hpp"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <sys/random.h>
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

namespace {

// Opens a file that must be a plain file, without blocking while opening: a FIFO would
// otherwise wait for a writer, and its reads for bytes that never come. Blocking is back on
// once the file is known to be plain. info receives what the open file is.
Fault Open_Plain(const std::string& name, int flags, int& fd, struct stat& info) {
    fd = -1;
    const int opened = ::open(name.c_str(), flags | O_NONBLOCK | O_CLOEXEC);
    if (opened < 0) return Fault_Of(errno);
    Fault fault = Fault::None;
    if (::fstat(opened, &info) != 0)
        fault = Fault::Device;
    else if (!S_ISREG(info.st_mode))
        fault = Fault::Use; // a directory, a FIFO, a device
    else if (const int now = ::fcntl(opened, F_GETFL);
             now < 0 || ::fcntl(opened, F_SETFL, now & ~O_NONBLOCK) != 0)
        fault = Fault::Device;
    if (fault != Fault::None) {
        ::close(opened);
        return fault;
    }
    fd = opened;
    return Fault::None;
}

} // namespace

Fault Open_Input(const std::string& name, int& fd) {
    fd = -1;
    if (name.empty()) return Fault::Name;
    struct stat info {};
    return Open_Plain(name, O_RDONLY, fd, info); // only a plain file is a record file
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

Fault Close(int fd) {
    return ::close(fd) == 0 ? Fault::None : Fault::Device;
}

namespace {

// Twelve letters and digits from the host's random source, so the temporary name cannot be
// guessed in advance; O_EXCL keeps it safe even if it could.
std::string Random_Suffix() {
    static constexpr char Alphabet[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char noise[12] = {};
    std::size_t got = 0;
    while (got < sizeof noise) {
        const ssize_t n = ::getrandom(noise + got, sizeof noise - got, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    if (got < sizeof noise) { // no random source: the clock and a counter still differ per try
        static unsigned counter = 0;
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        unsigned long long mix = static_cast<unsigned long long>(now.tv_nsec) ^
                                 (static_cast<unsigned long long>(now.tv_sec) << 20) ^
                                 (static_cast<unsigned long long>(::getpid()) << 40) ^ ++counter;
        for (auto& byte : noise) {
            mix = mix * 6364136223846793005ULL + 1442695040888963407ULL;
            byte = static_cast<unsigned char>(mix >> 56);
        }
    }
    std::string suffix;
    for (const unsigned char byte : noise)
        suffix += Alphabet[byte % (sizeof Alphabet - 1)];
    return suffix;
}

void Sync_Directory(const std::string& directory) {
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd); // the rename has happened; some file systems cannot sync a directory
    ::close(fd);
}

std::string Directory_Of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string Base_Of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Gives the fresh file the owner, group and mode of the one it will replace; true only when
// all three now match exactly.
bool Take_Identity(int fd, const struct stat& old) {
    struct stat now {};
    if (::fstat(fd, &now) != 0) return false;
    if (now.st_uid != old.st_uid || now.st_gid != old.st_gid) {
        // Only root may give a file away; an owner may still pass it to one of its groups.
        if (::fchown(fd, old.st_uid, old.st_gid) != 0 &&
            (now.st_uid != old.st_uid || ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0))
            return false;
    }
    if (::fchmod(fd, old.st_mode & 07777) != 0) return false;
    // The host may quietly drop set-id bits after a change of owner; check what it kept.
    return ::fstat(fd, &now) == 0 && now.st_uid == old.st_uid && now.st_gid == old.st_gid &&
           (now.st_mode & 07777) == (old.st_mode & 07777);
}

// Opens the target itself for the rewrite in place. It must still be the plain file that was
// examined, not one swapped in meanwhile.
Fault Begin_In_Place(const std::string& target, const struct stat& old, Replacement& replacement) {
    int fd = -1;
    struct stat now {};
    if (const Fault fault = Open_Plain(target, O_WRONLY | O_NOFOLLOW, fd, now);
        fault != Fault::None)
        return fault;
    if (now.st_dev != old.st_dev || now.st_ino != old.st_ino) {
        ::close(fd);
        return Fault::Use;
    }
    replacement.fd = fd;
    replacement.in_place = true;
    replacement.target = target;
    return Fault::None;
}

// All the bytes from the start of the file, then the file cut to their length, then flushed.
Fault Rewrite_In_Place(int fd, std::string_view bytes) {
    off_t at = 0;
    while (!bytes.empty()) {
        const ssize_t n = ::pwrite(fd, bytes.data(), bytes.size(), at);
        if (n < 0) {
            if (errno == EINTR) continue;
            return Fault::Device;
        }
        if (n == 0) return Fault::Device; // no progress: do not spin
        at += n;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    while (::ftruncate(fd, at) != 0)
        if (errno != EINTR) return Fault::Device;
    while (::fsync(fd) != 0)
        if (errno != EINTR) return Fault::Device;
    return Fault::None;
}

} // namespace

Fault Begin_Replace(const std::string& name, Replacement& replacement) {
    replacement = Replacement{};
    if (name.empty()) return Fault::Name;

    // Through a symbolic link the file it points at is replaced, as writing to it would.
    std::string target = name;
    struct stat link_info {};
    if (::lstat(name.c_str(), &link_info) == 0 && S_ISLNK(link_info.st_mode)) {
        if (char* resolved = ::realpath(name.c_str(), nullptr)) {
            target = resolved;
            std::free(resolved);
        }
    }

    // stat opens nothing, so a FIFO cannot make us wait here.
    struct stat old_info {};
    const bool exists = ::stat(target.c_str(), &old_info) == 0;
    if (!exists && errno != ENOENT) return Fault_Of(errno);
    if (exists) {
        if (!S_ISREG(old_info.st_mode)) return Fault::Use; // a directory, a device, a FIFO
        if (::access(target.c_str(), W_OK) != 0) return Fault_Of(errno);
    }
    const std::string base = Base_Of(target);
    if (base.empty()) return Fault::Name;

    // The BBS owns its record and may know it by other names too: a rename would leave those
    // with the old bytes, so such a file is rewritten in place.
    if (exists && old_info.st_nlink > 1) return Begin_In_Place(target, old_info, replacement);

    const std::string prefix = Directory_Of(target) + "/." + base.substr(0, 32) + ".";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string temp = prefix + Random_Suffix();
        // A new file gets 0666 less the umask from the host; a replacement starts private and
        // takes the old file's owner and mode while it is still empty.
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                              exists ? 0600 : 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return Fault_Of(errno);
        }
        if (exists && !Take_Identity(fd, old_info)) {
            // We may not give the new file the record's owner or group: a rename would hand the
            // BBS's record to us, so the old file is kept and rewritten.
            ::close(fd);
            ::unlink(temp.c_str());
            return Begin_In_Place(target, old_info, replacement);
        }
        replacement.fd = fd;
        replacement.temp = std::move(temp);
        replacement.target = std::move(target);
        return Fault::None;
    }
    return Fault::Use;
}

Fault Commit_Replace(Replacement& replacement, std::string_view bytes) {
    if (replacement.fd < 0) return Fault::Use;
    if (replacement.in_place) {
        Fault fault = Rewrite_In_Place(replacement.fd, bytes);
        if (::close(replacement.fd) != 0 && fault == Fault::None) fault = Fault::Device;
        replacement = Replacement{};
        return fault;
    }
    Fault fault = Write_All(replacement.fd, bytes);
    if (fault == Fault::None && ::fsync(replacement.fd) != 0) fault = Fault::Device;
    const int closed = ::close(replacement.fd);
    replacement.fd = -1;
    if (fault == Fault::None && closed != 0) fault = Fault::Device;
    if (fault == Fault::None && ::rename(replacement.temp.c_str(), replacement.target.c_str()) != 0)
        fault = Fault_Of(errno);
    if (fault != Fault::None) {
        ::unlink(replacement.temp.c_str());
        replacement = Replacement{};
        return fault;
    }
    Sync_Directory(Directory_Of(replacement.target));
    replacement = Replacement{};
    return Fault::None;
}

void Abandon_Replace(Replacement& replacement) {
    if (replacement.fd >= 0) ::close(replacement.fd);
    // In place nothing has been written yet, and the target is not ours to remove.
    if (!replacement.in_place && !replacement.temp.empty()) ::unlink(replacement.temp.c_str());
    replacement = Replacement{};
}

} // namespace platform
