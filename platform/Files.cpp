#include "platform/Files.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <csignal>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "platform/Signals_Held.hpp"

namespace platform {

Fault Fault_Of(int error_number) {
    switch (error_number) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return Fault::Name;
    case ENXIO: // a FIFO without a reader, a device that is not there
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
    const int opened = ::open(name.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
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
    fd = -1;
    if (name.empty()) return Fault::Name;
    struct stat info {};
    int opened = -1;
    // Emptied only once it is known to be a plain file: O_TRUNC would act on a device first.
    if (const Fault fault = Open_Plain(name, O_WRONLY | O_CREAT, opened, info);
        fault != Fault::None)
        return fault;
    while (::ftruncate(opened, 0) != 0) {
        if (errno == EINTR) continue;
        const Fault fault = Fault_Of(errno);
        ::close(opened);
        return fault;
    }
    fd = opened;
    return Fault::None;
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

// Anything the BBS may have set on the record beyond owner, group and mode, which a new file
// would not carry: extended attributes (ACLs, security labels, its own notes) and inode flags.
bool Has_More_Than_Mode(int fd) {
    if (::flistxattr(fd, nullptr, 0) > 0) return true;
    constexpr int Settable = FS_SECRM_FL | FS_UNRM_FL | FS_COMPR_FL | FS_SYNC_FL | FS_IMMUTABLE_FL |
                             FS_APPEND_FL | FS_NODUMP_FL | FS_NOATIME_FL | FS_JOURNAL_DATA_FL |
                             FS_NOTAIL_FL | FS_DIRSYNC_FL | FS_TOPDIR_FL | FS_NOCOW_FL |
                             FS_PROJINHERIT_FL | FS_NOCOMP_FL;
    int flags = 0;
    return ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & Settable) != 0;
}

// The prefix of our temporary names for target; twelve letters or digits follow it.
std::string Temporary_Prefix(const std::string& target) {
    return "." + Base_Of(target).substr(0, 32) + ".";
}

// Removes temporary files of ours for this target that an earlier run could not remove (it was
// killed, or the power failed): plain files of our user, older than an hour, named exactly as
// we name them. A younger one may belong to a run still in progress.
void Remove_Stale_Temporaries(const std::string& target) {
    const std::string directory = Directory_Of(target);
    const std::string prefix = Temporary_Prefix(target);
    DIR* listing = ::opendir(directory.c_str());
    if (listing == nullptr) return;
    const time_t hour_ago = ::time(nullptr) - 3600;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view entry_name = entry->d_name;
        if (entry_name.size() != prefix.size() + 12 || !entry_name.starts_with(prefix)) continue;
        const std::string_view suffix = entry_name.substr(prefix.size());
        if (!std::all_of(suffix.begin(), suffix.end(),
                         [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }))
            continue;
        struct stat info {};
        if (::fstatat(::dirfd(listing), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(info.st_mode) && info.st_uid == ::geteuid() && info.st_mtime < hour_ago)
            ::unlinkat(::dirfd(listing), entry->d_name, 0);
    }
    ::closedir(listing);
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

// Errors that mean a second copy cannot be made here, while the record itself may still be
// written: the directory refuses new files, or there is no room for one.
bool No_Room_For_A_Copy(int error_number) {
    return error_number == EACCES || error_number == EPERM || error_number == EROFS ||
           error_number == ENOSPC || error_number == EDQUOT || error_number == EMLINK ||
           error_number == EFBIG;
}

// How the atomic path ended.
struct Attempt {
    Fault fault = Fault::None;
    bool no_copy = false; // nothing was changed, and only the second copy failed
};

Attempt Refused(int error_number) {
    return {Fault_Of(error_number), No_Room_For_A_Copy(error_number)};
}

// The temporary file: created, written, flushed, given the old file's identity and renamed over
// the target. On any failure it is removed again.
Attempt Replace_Atomically(const Replacement& replacement, const struct stat* old,
                           std::string_view bytes) {
    const std::string prefix = Directory_Of(replacement.target) + "/" +
                               Temporary_Prefix(replacement.target);
    std::string temp;
    int fd = -1;
    for (int attempt = 0; fd < 0; ++attempt) {
        if (attempt == 100) return {Fault::Use, false};
        temp = prefix + Random_Suffix();
        // A new file gets 0666 less the umask from the host; a replacement starts private and
        // takes the old file's owner and mode while it is still empty.
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                    old ? 0600 : 0666);
        if (fd < 0 && errno != EEXIST) return Refused(errno);
    }
    auto fail = [&](Attempt attempt) {
        if (fd >= 0) ::close(fd);
        ::unlink(temp.c_str());
        return attempt;
    };
    // We may not give the new file the record's owner or group: a rename would hand the BBS's
    // record to us.
    if (old && !Take_Identity(fd, *old)) return fail({Fault::Use, true});
    for (std::string_view rest = bytes; !rest.empty();) {
        const ssize_t n = ::write(fd, rest.data(), rest.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return fail(n < 0 ? Refused(errno) : Attempt{Fault::Device, false});
        rest.remove_prefix(static_cast<std::size_t>(n));
    }
    while (::fsync(fd) != 0)
        if (errno != EINTR) return fail(Refused(errno));
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0) return fail(Refused(errno));
    if (::rename(temp.c_str(), replacement.target.c_str()) != 0) {
        const int error_number = errno;
        // A sticky directory may refuse the rename over a record that is not ours.
        return fail({Fault_Of(error_number), error_number == EPERM || error_number == EACCES ||
                                                 error_number == EBUSY});
    }
    Sync_Directory(Directory_Of(replacement.target));
    return {};
}

} // namespace

std::string Follow_Links(const std::string& name) {
    std::string path = name;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
        char link[PATH_MAX];
        const ssize_t n = ::readlink(path.c_str(), link, sizeof link);
        if (n <= 0 || static_cast<std::size_t>(n) >= sizeof link) return path;
        const std::string to(link, static_cast<std::size_t>(n));
        path = to.front() == '/' ? to : Directory_Of(path) + "/" + to;
    }
    return path;
}

Fault Begin_Replace(const std::string& name, Replacement& replacement) {
    replacement = Replacement{};
    if (name.empty()) return Fault::Name;
    std::string target = Follow_Links(name);

    // stat opens nothing, so a FIFO cannot make us wait here.
    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (!exists && errno != ENOENT) return Fault_Of(errno);
    if (exists && !S_ISREG(old.st_mode)) return Fault::Use; // a directory, a device, a FIFO
    if (Base_Of(target).empty()) return Fault::Name;
    if (!exists) {
        // The new file's directory must be there and take new files from us.
        const std::string directory = Directory_Of(target);
        struct stat where {};
        if (::stat(directory.c_str(), &where) != 0) return Fault_Of(errno);
        if (!S_ISDIR(where.st_mode)) return Fault::Name;
        if (::faccessat(AT_FDCWD, directory.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
            return Fault_Of(errno);
    } else {
        // The open is the write check: it asks with our effective IDs, and sees ACLs, a
        // read-only file system and an immutable file as the later write would.
        struct stat opened {};
        int fd = -1;
        if (const Fault fault = Open_Plain(target, O_WRONLY | O_NOFOLLOW, fd, opened);
            fault != Fault::None)
            return fault;
        if (opened.st_dev != old.st_dev || opened.st_ino != old.st_ino) { // swapped meanwhile
            ::close(fd);
            return Fault::Use;
        }
        replacement.fd = fd;
        // Other names of the record would keep the old bytes after a rename, and a new file
        // would lose what the BBS set on this one.
        replacement.in_place = opened.st_nlink > 1 || Has_More_Than_Mode(fd);
    }
    replacement.active = true;
    replacement.target = std::move(target);
    return Fault::None;
}

Fault Commit_Replace(Replacement& replacement, std::string_view bytes) {
    if (!replacement.active) return Fault::Use;
    // The signals that end a program from outside (a BBS ending a door, a hang-up) wait while a
    // temporary copy of the record exists, and are delivered when the record is in place.
    const Signals_Held held({SIGINT, SIGTERM, SIGQUIT, SIGHUP});
    Fault fault = Fault::None;
    bool in_place = replacement.in_place;
    if (!in_place) {
        struct stat old {};
        const bool exists = replacement.fd >= 0;
        if (exists && ::fstat(replacement.fd, &old) != 0) fault = Fault::Device;
        if (fault == Fault::None) {
            Remove_Stale_Temporaries(replacement.target);
            const Attempt attempt = Replace_Atomically(replacement, exists ? &old : nullptr, bytes);
            fault = attempt.fault;
            // The record itself can still take the charge.
            in_place = exists && attempt.no_copy;
        }
    }
    if (in_place) fault = Rewrite_In_Place(replacement.fd, bytes);
    if (replacement.fd >= 0 && ::close(replacement.fd) != 0 && in_place && fault == Fault::None)
        fault = Fault::Device;
    replacement = Replacement{};
    return fault;
}

void Abandon_Replace(Replacement& replacement) {
    if (replacement.fd >= 0) ::close(replacement.fd);
    replacement = Replacement{};
}

} // namespace platform
