#include "platform/Files.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <cstdlib>
#include <linux/fs.h>
#include <sys/mman.h>
#include <vector>
#include <sys/ioctl.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <system_error>
#include <thread>
#include <unistd.h>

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
    Ignore_File_Size_Signal();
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

Fault Append_Output(const std::string& name, int& fd) {
    fd = -1;
    if (name.empty()) return Fault::Name;
    Ignore_File_Size_Signal();
    struct stat info {};
    return Open_Plain(name, O_WRONLY | O_CREAT | O_APPEND, fd, info);
}

Place_Mark Working_Directory_Mark() {
    struct stat here {};
    if (::stat(".", &here) != 0) return {};
    return {static_cast<unsigned long long>(here.st_dev),
            static_cast<unsigned long long>(here.st_ino), true};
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

Fault Read_Fully_At(int fd, long long offset, char* data, std::size_t size, std::size_t& got) {
    got = 0;
    while (got < size) {
        const ssize_t n =
            ::pread(fd, data + got, size - got, static_cast<off_t>(offset) + static_cast<off_t>(got));
        if (n < 0) {
            if (errno == EINTR) continue;
            return Fault::Device;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return Fault::None;
}

Fault Size_Of(int fd, long long& size) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return Fault::Device;
    size = static_cast<long long>(info.st_size);
    return Fault::None;
}

void Advise_Sequential(int fd) {
    (void)::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
}

void Start_Write_Back(int fd, long long from, long long length) {
    (void)::sync_file_range(fd, from, length, SYNC_FILE_RANGE_WRITE);
}

Fault Close(int fd) {
    return ::close(fd) == 0 ? Fault::None : Fault::Device;
}

void Ignore_File_Size_Signal() {
    static bool done = false;
    if (done) return;
    done = true;
    struct sigaction current {};
    if (::sigaction(SIGXFSZ, nullptr, &current) == 0 && !(current.sa_flags & SA_SIGINFO) &&
        current.sa_handler == SIG_DFL)
        ::signal(SIGXFSZ, SIG_IGN);
}

namespace {

constexpr std::string_view Fresh_Mark = ".tollvane-"; // then twelve letters or digits
constexpr std::string_view Fresh_End = ".tmp";
constexpr std::size_t Suffix_Length = 12;

// Twelve letters and digits from the host's random source, so a fresh name cannot be guessed in
// advance; O_EXCL keeps it safe even if it could.
std::string Random_Suffix() {
    static constexpr char Alphabet[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char noise[Suffix_Length] = {};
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

// A fresh file's name: the same length whatever the target is called, so a target named at the
// host's limit can still be replaced, and marked as ours beyond doubt.
std::string Fresh_Name() {
    return std::string(Fresh_Mark) + Random_Suffix() + std::string(Fresh_End);
}

bool Is_Fresh_Name(std::string_view name) {
    if (name.size() != Fresh_Mark.size() + Suffix_Length + Fresh_End.size() ||
        !name.starts_with(Fresh_Mark) || !name.ends_with(Fresh_End))
        return false;
    const std::string_view suffix = name.substr(Fresh_Mark.size(), Suffix_Length);
    return std::all_of(suffix.begin(), suffix.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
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

bool Same_File(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A descriptor closed with its scope.
class Descriptor {
  public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() { Reset(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return fd_; }
    void Reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

  private:
    int fd_ = -1;
};

// The host's own name for an open file, through which it can be opened again or linked.
std::string Self_Path(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

bool Have_Self_Paths() {
    return ::access("/proc/self/fd", X_OK) == 0;
}

// Where the open file lives now: its directory (opened) and its name in it, seen to lead to that
// very file. False when that cannot be told (no /proc and a name that is a link, a removed file).
bool Locate(int fd, const struct stat& file, const std::string& name, Descriptor& directory,
            std::string& base) {
    auto found_in = [&](const std::string& path) {
        directory.Reset(::open(Directory_Of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        base = Base_Of(path);
        struct stat there {};
        return directory.Get() >= 0 && !base.empty() &&
               ::fstatat(directory.Get(), base.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
               S_ISREG(there.st_mode) && Same_File(there, file);
    };
    // By the name as given first, from the working directory as the name was meant: the host's
    // own absolute name may pass a directory closed to us, or be longer than a name may be.
    if (found_in(name)) return true;
    // The name leads there through a link, or elsewhere by now: where the host says it is.
    char link[PATH_MAX];
    const ssize_t n = ::readlink(Self_Path(fd).c_str(), link, sizeof link);
    return n > 0 && static_cast<std::size_t>(n) < sizeof link && link[0] == '/' &&
           found_in(std::string(link, static_cast<std::size_t>(n)));
}

// Whether name still leads to the file (by the kernel's rules, links and all).
bool Leads_To(const std::string& name, const struct stat& file) {
    struct stat now {};
    return ::stat(name.c_str(), &now) == 0 && Same_File(now, file);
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

// Anything the BBS may have set on the file beyond owner, group and mode, which a new file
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

// Removes named fresh files of ours that an earlier run could not remove (it was killed, or
// the power failed): plain files of our user, older than an hour, named exactly as we name
// them. A younger one may belong to a run still in progress. Run as root we give a fresh file
// the owner of the file it replaces before it has its name, so those of that owner are taken
// too.
void Remove_Stale_Fresh_Files(int directory, uid_t target_owner) {
    const int listing_fd = ::dup(directory);
    if (listing_fd < 0) return;
    DIR* listing = ::fdopendir(listing_fd);
    if (listing == nullptr) {
        ::close(listing_fd);
        return;
    }
    ::rewinddir(listing);
    const time_t hour_ago = ::time(nullptr) - 3600;
    while (const dirent* entry = ::readdir(listing)) {
        if (!Is_Fresh_Name(entry->d_name)) continue;
        struct stat info {};
        if (::fstatat(directory, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(info.st_mode) &&
            (info.st_uid == ::geteuid() || (::geteuid() == 0 && info.st_uid == target_owner)) &&
            info.st_mtime < hour_ago)
            ::unlinkat(directory, entry->d_name, 0);
    }
    ::closedir(listing);
}

// The new bytes: given whole, or in a content file from its start.
struct Content {
    std::string_view bytes;
    int fd = -1;
};

Fault Write_At(int fd, const char* data, std::size_t size, off_t at, int& error_number) {
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, data, size, at);
        if (n < 0) {
            if (errno == EINTR) continue;
            error_number = errno;
            return Fault::Device;
        }
        if (n == 0) { // no progress: do not spin
            error_number = EIO;
            return Fault::Device;
        }
        at += n;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return Fault::None;
}

// The content into fd from its start; how long it is in length. error_number tells why a
// write failed. With give_way, a copy from a content file stops (EINTR) between its pieces once
// a signal that ends the program is waiting.
Fault Put_Content(int fd, const Content& content, off_t& length, int& error_number,
                  bool give_way = false) {
    error_number = 0;
    length = 0;
    if (content.fd < 0) {
        length = static_cast<off_t>(content.bytes.size());
        return Write_At(fd, content.bytes.data(), content.bytes.size(), 0, error_number);
    }
    std::vector<char> buffer(1 << 20);
    for (;;) {
        const ssize_t n = ::pread(content.fd, buffer.data(), buffer.size(), length);
        if (n < 0) {
            if (errno == EINTR) continue;
            error_number = errno;
            return Fault::Device;
        }
        if (n == 0) return Fault::None;
        if (const Fault fault =
                Write_At(fd, buffer.data(), static_cast<std::size_t>(n), length, error_number);
            fault != Fault::None)
            return fault;
        length += n;
        if (give_way && Ending_Signals_Held::Waiting()) {
            error_number = EINTR;
            return Fault::Device;
        }
    }
}

Fault Flush(int fd, int& error_number) {
    while (::fsync(fd) != 0) {
        if (errno == EINTR) continue;
        error_number = errno;
        return Fault::Device;
    }
    return Fault::None;
}

// The directory's new entry on the disk. The rename has happened by then, so a failure here
// cannot be undone, only reported: the new file may not survive a crash. A file system that
// cannot flush a directory at all (EINVAL) has nothing to report.
Fault Flush_Directory(int directory) {
    while (::fsync(directory) != 0) {
        if (errno == EINTR) continue;
        return errno == EINVAL || errno == EROFS ? Fault::None : Fault::Device;
    }
    return Fault::None;
}

// How long the new bytes are.
off_t Length_Of(const Content& content) {
    if (content.fd < 0) return static_cast<off_t>(content.bytes.size());
    struct stat info {};
    return ::fstat(content.fd, &info) == 0 ? info.st_size : -1;
}

// All the new bytes from the start of the file, then the file cut to their length, then flushed.
// A full disk or a file-size limit would cut the rewrite short part-way, so the room is
// reserved first and a rewrite that would not fit is refused before anything is written.
Fault Rewrite_In_Place(int fd, const Content& content) {
    rlimit limit{};
    const off_t needed = Length_Of(content);
    if (needed < 0) return Fault::Device;
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        static_cast<rlim_t>(needed) > limit.rlim_cur)
        return Fault::Device;
    if (needed > 0) {
        int reserved = 0;
        while ((reserved = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, needed)) != 0 && errno == EINTR) {
        }
        // A file system that cannot reserve (EOPNOTSUPP) is written as it comes.
        if (reserved != 0 && (errno == ENOSPC || errno == EDQUOT || errno == EFBIG))
            return Fault::Device;
    }
    off_t length = 0;
    int error_number = 0;
    if (const Fault fault = Put_Content(fd, content, length, error_number); fault != Fault::None)
        return fault;
    while (::ftruncate(fd, length) != 0)
        if (errno != EINTR) return Fault::Device;
    return Flush(fd, error_number);
}

// Errors that mean a second copy cannot be made here, while the file itself may still be
// written: the directory refuses new files, or there is no room or size allowance for one.
bool No_Room_For_A_Copy(int error_number) {
    return error_number == EACCES || error_number == EPERM || error_number == EROFS ||
           error_number == ENOSPC || error_number == EDQUOT || error_number == EMLINK ||
           error_number == EFBIG;
}

// File systems that cannot make a file without a name.
bool No_Nameless_Files(int error_number) {
    return error_number == EOPNOTSUPP || error_number == EISDIR || error_number == EINVAL ||
           error_number == ENOENT;
}

// A fresh file without a name in the directory, or -1 with errno set.
int Nameless_File(int directory, mode_t mode) {
    return ::openat(directory, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
}

// How the atomic path ended.
struct Attempt {
    Fault fault = Fault::None;
    bool no_copy = false; // nothing was changed, and only the second copy failed or was refused
};

Attempt Refused(int error_number) {
    return {Fault_Of(error_number), No_Room_For_A_Copy(error_number)};
}

// A fresh file in the directory: without a name where the file system can make one (named is
// then empty), otherwise under a fresh name of ours.
Attempt Make_Fresh(int directory, mode_t mode, Descriptor& fresh, std::string& named) {
    named.clear();
    fresh.Reset(Nameless_File(directory, mode));
    if (fresh.Get() >= 0) return {};
    if (!No_Nameless_Files(errno)) return Refused(errno);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = Fresh_Name();
        fresh.Reset(::openat(directory, name.c_str(),
                             O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode));
        if (fresh.Get() >= 0) {
            named = name;
            return {};
        }
        if (errno != EEXIST) return Refused(errno);
    }
    return {Fault::Use, false};
}

// Gives a nameless file a name in the directory; never replaces what has that name.
int Link_Nameless(int fd, int directory, const std::string& name) {
    const int linked =
        ::linkat(AT_FDCWD, Self_Path(fd).c_str(), directory, name.c_str(), AT_SYMLINK_FOLLOW);
    if (linked == 0 || errno != ENOENT) return linked;
    return ::linkat(fd, "", directory, name.c_str(), AT_EMPTY_PATH); // no /proc: where we may
}

// Gives a nameless file a fresh name of ours in the directory.
Attempt Name_Fresh(int fd, int directory, std::string& named) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = Fresh_Name();
        if (Link_Nameless(fd, directory, name) == 0) {
            named = name;
            return {};
        }
        if (errno != EEXIST) return {Fault_Of(errno), true};
    }
    return {Fault::Use, true};
}

// The fresh file (written, flushed, given the old file's identity) put in place of base in the
// directory: over the old file while base still leads to it, or as a new file where base names
// nothing. fresh may already hold the new bytes (a nameless file in this directory).
Attempt Replace_Atomically(int directory, const std::string& base, const struct stat* old,
                           const Content& content, int ready_fd) {
    Descriptor own;
    std::string named;
    int fd = ready_fd;
    if (fd < 0) {
        if (const Attempt made = Make_Fresh(directory, old ? 0600 : 0666, own, named);
            made.fault != Fault::None)
            return made;
        fd = own.Get();
    }
    auto fail = [&](Attempt attempt) {
        if (!named.empty()) ::unlinkat(directory, named.c_str(), 0);
        return attempt;
    };
    // We may not give the new file the old one's owner or group: a rename would hand the BBS's
    // file to us. Nor may it carry more than the old one did: a default ACL of the directory
    // would change who may write it.
    if (old && (!Take_Identity(fd, *old) || ::flistxattr(fd, nullptr, 0) > 0))
        return fail({Fault::Use, true});
    int error_number = 0;
    if (ready_fd < 0) {
        off_t length = 0;
        if (Put_Content(fd, content, length, error_number, true) != Fault::None)
            return fail(error_number == EINTR ? Attempt{Fault::Device, false}
                                              : Refused(error_number));
    }
    if (Flush(fd, error_number) != Fault::None) return fail(Refused(error_number));
    if (!old) {
        // A new file takes the name only while nothing else has: linking a nameless file, or
        // renaming a named one, never replaces what appeared meanwhile.
        int placed = 0;
        if (named.empty()) {
            placed = Link_Nameless(fd, directory, base);
        } else {
            placed = ::renameat2(directory, named.c_str(), directory, base.c_str(),
                                 RENAME_NOREPLACE);
            if (placed != 0 && (errno == EINVAL || errno == ENOSYS)) {
                // A file system without that rename: a link, which fails where the name is taken.
                placed = ::linkat(directory, named.c_str(), directory, base.c_str(), 0);
                if (placed == 0) ::unlinkat(directory, named.c_str(), 0);
            }
        }
        if (placed != 0) return fail({Fault_Of(errno), false});
        return {Flush_Directory(directory), false};
    }
    if (named.empty()) {
        if (const Attempt attempt = Name_Fresh(fd, directory, named); attempt.fault != Fault::None)
            return attempt;
    }
    // The name must still lead to the file that is being replaced.
    struct stat there {};
    if (::fstatat(directory, base.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(there.st_mode) || !Same_File(there, *old))
        return fail({Fault::Use, true});
    // Swapped with it rather than renamed over it, so that a file put in its place between the
    // look above and this is seen, and given its name back: the file read is then rewritten in
    // place instead.
    if (::renameat2(directory, named.c_str(), directory, base.c_str(), RENAME_EXCHANGE) == 0) {
        struct stat swapped {};
        if (::fstatat(directory, named.c_str(), &swapped, AT_SYMLINK_NOFOLLOW) == 0 &&
            Same_File(swapped, *old)) {
            ::unlinkat(directory, named.c_str(), 0);
            return {Flush_Directory(directory), false};
        }
        ::renameat2(directory, named.c_str(), directory, base.c_str(), RENAME_EXCHANGE);
        return fail({Fault::Use, true});
    }
    if (errno != EINVAL && errno != ENOSYS) { // a file system that cannot swap renames over it
        const int rename_error = errno;
        return fail({Fault_Of(rename_error), rename_error == EPERM || rename_error == EACCES ||
                                                 rename_error == EBUSY});
    }
    if (::renameat(directory, named.c_str(), directory, base.c_str()) != 0) {
        const int rename_error = errno;
        // A sticky directory may refuse the rename over a file that is not ours.
        return fail({Fault_Of(rename_error), rename_error == EPERM || rename_error == EACCES ||
                                                 rename_error == EBUSY});
    }
    return {Flush_Directory(directory), false};
}

// The directory a new file of that name goes in, opened.
Fault Open_Directory_Of(const std::string& name, Descriptor& directory) {
    directory.Reset(::open(Directory_Of(name).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return directory.Get() >= 0 ? Fault::None : Fault_Of(errno);
}

// A new file: where name is a link to nothing yet, the open through it creates the file it
// names (by the kernel's rules for links), and that file is written in place.
Fault Create_New(const Replacement& replacement, const Content& content) {
    if (replacement.through_link) {
        struct stat info {};
        Descriptor fd;
        int opened = -1;
        bool made = Open_Plain(replacement.name, O_WRONLY | O_NOCTTY, opened, info) ==
                    Fault::Name; // still nothing there: the file opened next is ours
        if (!made && opened >= 0) ::close(opened);
        if (const Fault fault = Open_Plain(replacement.name, O_WRONLY | O_CREAT | O_NOCTTY,
                                           opened, info);
            fault != Fault::None)
            return fault;
        fd.Reset(opened);
        made = made && info.st_size == 0 && info.st_uid == ::geteuid(); // not one made meanwhile
        Descriptor directory;
        std::string base;
        const bool located = Locate(fd.Get(), info, replacement.name, directory, base);
        const Fault fault = Rewrite_In_Place(fd.Get(), content);
        if (fault != Fault::None && made && located) // leave no part of it
            ::unlinkat(directory.Get(), base.c_str(), 0);
        if (fault == Fault::None && located) return Flush_Directory(directory.Get());
        return fault;
    }
    Descriptor directory;
    if (const Fault fault = Open_Directory_Of(replacement.name, directory); fault != Fault::None)
        return fault;
    return Replace_Atomically(directory.Get(), Base_Of(replacement.name), nullptr, content,
                              replacement.content_beside ? replacement.content_fd : -1)
        .fault;
}

Fault Replace_Existing(const Replacement& replacement, const Content& content) {
    struct stat old {};
    if (::fstat(replacement.fd, &old) != 0) return Fault::Device;
    if (old.st_nlink == 0) return Fault::Use; // removed meanwhile: charging it would reach no one
    // Looked at again: a name or an attribute given to it since the start would be lost too.
    bool in_place = replacement.in_place || old.st_nlink > 1 ||
                    Has_More_Than_Mode(replacement.fd) || !Leads_To(replacement.name, old);
    Descriptor directory;
    std::string base;
    if (!in_place && !Locate(replacement.fd, old, replacement.name, directory, base))
        in_place = true;
    if (!in_place) {
        Remove_Stale_Fresh_Files(directory.Get(), old.st_uid);
        const Attempt attempt =
            Replace_Atomically(directory.Get(), base, &old, content,
                               replacement.content_beside ? replacement.content_fd : -1);
        if (!attempt.no_copy) return attempt.fault;
    }
    return Rewrite_In_Place(replacement.fd, content); // the file itself can still take it
}

// Opens the file behind read_fd again for writing: the same file, whatever its names are now.
int Reopen_For_Writing(int read_fd, const std::string& name, const struct stat& file) {
    if (Have_Self_Paths())
        return ::open(Self_Path(read_fd).c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    // No /proc: by name, taken only when it is still the very file.
    struct stat opened {};
    int fd = -1;
    if (Open_Plain(name, O_WRONLY | O_NOCTTY, fd, opened) != Fault::None) return -1;
    if (Same_File(opened, file)) return fd;
    ::close(fd);
    errno = EACCES;
    return -1;
}

// Why an open for writing was refused, in words.
std::string_view Refusal(int error_number) {
    switch (error_number) {
    case EACCES:
    case EPERM:
        return "may not be written by this user";
    case EROFS:
        return "is on a read-only file system";
    default:
        return {};
    }
}

} // namespace

Fault Begin_Replace(const std::string& name, Replacement& replacement) {
    Abandon_Replace(replacement);
    Ignore_File_Size_Signal();
    if (name.empty()) return Fault::Name;
    // stat opens nothing, so a FIFO or a device cannot make us wait or act here.
    struct stat old {};
    if (::stat(name.c_str(), &old) != 0) {
        if (errno != ENOENT) return Fault_Of(errno);
        if (name.back() == '/') return Fault::Name;
        struct stat link {};
        if (::lstat(name.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
            replacement.through_link = true; // the open will say whether it may be followed
        } else {
            // The new file's directory must be there and take new files from us.
            const std::string directory = Directory_Of(name);
            struct stat where {};
            if (::stat(directory.c_str(), &where) != 0) return Fault_Of(errno);
            if (!S_ISDIR(where.st_mode)) return Fault::Name;
            if (::faccessat(AT_FDCWD, directory.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
                if (errno == EACCES || errno == EPERM)
                    replacement.why = "may not be created in its directory by this user";
                return Fault_Of(errno);
            }
        }
    } else {
        if (!S_ISREG(old.st_mode)) { // a directory, a device, a FIFO
            replacement.why = "is not a plain file";
            return Fault::Use;
        }
        // The open is the write check: it asks with our effective IDs, and sees ACLs, a
        // read-only file system, an immutable file and the kernel's rules for links as the
        // later write would.
        struct stat opened {};
        int fd = -1;
        if (const Fault fault = Open_Plain(name, O_WRONLY | O_NOCTTY, fd, opened);
            fault != Fault::None) {
            replacement.why = Refusal(errno);
            return fault;
        }
        if (!Same_File(opened, old)) { // swapped meanwhile
            ::close(fd);
            return Fault::Use;
        }
        replacement.fd = fd;
        // Other names would keep the old bytes after a rename, and a new file would lose what
        // the BBS set on this one.
        replacement.in_place = opened.st_nlink > 1 || Has_More_Than_Mode(fd);
    }
    replacement.active = true;
    replacement.name = name;
    return Fault::None;
}

int Let_Go_Held(int fd) {
    return fd;
}

Fault Begin_Replace_Held(const std::string& name, int read_fd, Replacement& replacement) {
    Abandon_Replace(replacement);
    Ignore_File_Size_Signal();
    Descriptor held(read_fd);
    struct stat file {};
    if (::fstat(held.Get(), &file) != 0) return Fault::Device;
    if (!S_ISREG(file.st_mode)) return Fault::Use;
    if (file.st_nlink == 0) {
        replacement.why = "was removed while it was in use";
        return Fault::Use;
    }
    const int fd = Reopen_For_Writing(held.Get(), name, file);
    if (fd < 0) {
        const int error_number = errno;
        replacement.why = Refusal(error_number);
        return Fault_Of(error_number) == Fault::Name ? Fault::Use : Fault_Of(error_number);
    }
    replacement.fd = fd;
    replacement.in_place = file.st_nlink > 1 || Has_More_Than_Mode(fd);
    replacement.active = true;
    replacement.name = name;
    return Fault::None;
}

namespace {

void Hand_Back_Pages(int fd) {
    constexpr off_t Long = 1 << 20;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && info.st_size >= Long) {
        const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
        if (copy >= 0) {
            try {
                std::thread([copy] {
                    (void)::posix_fadvise(copy, 0, 0, POSIX_FADV_DONTNEED);
                    ::close(copy);
                }).detach();
                return;
            } catch (const std::system_error&) { // no thread to be had: here, then
                ::close(copy);
            }
        }
    }
    (void)::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
}

} // namespace

Fault Open_Content(Replacement& replacement) {
    if (!replacement.active || replacement.content_fd >= 0) return Fault::Use;
    // The target's cached pages are of no use once the new version replaces it, and a long new
    // version needs as many fresh ones: handed back to the host now (only a hint; the file
    // itself is untouched), they are the ones the new version's pages are made from. A host that
    // must first clear or fetch memory it has not used for a while (a virtual machine's guest)
    // otherwise pays that for every page of the copy. Handing back a gigabyte takes the host
    // about 0.1 s: for a long target a thread of its own does it while the copy begins.
    if (replacement.fd >= 0) Hand_Back_Pages(replacement.fd);
    // Beside the target, so that it can be renamed over it: a nameless file there (beside it
    // even for a rewrite in place, whose copy then stays on the target's own disk).
    Descriptor directory;
    if (replacement.fd >= 0) {
        struct stat old {};
        std::string base;
        if (::fstat(replacement.fd, &old) == 0)
            (void)Locate(replacement.fd, old, replacement.name, directory, base);
    } else if (!replacement.through_link) {
        if (const Fault fault = Open_Directory_Of(replacement.name, directory);
            fault != Fault::None)
            return fault;
    }
    if (directory.Get() >= 0) {
        replacement.content_fd =
            Nameless_File(directory.Get(), replacement.fd >= 0 ? 0600 : 0666);
        if (replacement.content_fd >= 0) {
            replacement.content_beside = true;
            return Fault::None;
        }
        // A new file that its directory will not take cannot be made at all.
        if (replacement.fd < 0 && !No_Nameless_Files(errno)) return Fault_Of(errno);
    }
    // Elsewhere, to be copied beside the target or into it when complete.
    const char* scratch = std::getenv("TMPDIR");
    for (const char* where : {scratch, "/tmp"}) {
        if (where == nullptr || *where == '\0') continue;
        replacement.content_fd = ::open(where, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (replacement.content_fd >= 0) return Fault::None;
    }
    replacement.content_fd = ::memfd_create("new version", MFD_CLOEXEC);
    return replacement.content_fd >= 0 ? Fault::None : Fault_Of(errno);
}

Fault Commit_Replace(Replacement& replacement, std::string_view bytes) {
    if (!replacement.active) return Fault::Use;
    Ignore_File_Size_Signal();
    // The signals that end a program from outside (a BBS ending a door, a hang-up) wait while
    // a named fresh copy may exist or the target is being rewritten, and are delivered when the
    // new bytes are in place.
    // Held for the whole process, so that a thread of the program's own that meets the signal
    // cannot end it here either.
    const Ending_Signals_Held held;
    const Content content{bytes, replacement.content_fd};
    Fault fault = replacement.fd >= 0 ? Replace_Existing(replacement, content)
                                      : Create_New(replacement, content);
    if (replacement.fd >= 0 && ::close(replacement.fd) != 0 && fault == Fault::None)
        fault = Fault::Device; // the rewrite in place may report late
    replacement.fd = -1;
    Abandon_Replace(replacement);
    return fault;
}

void Abandon_Replace(Replacement& replacement) {
    if (replacement.fd >= 0) ::close(replacement.fd);
    if (replacement.content_fd >= 0) ::close(replacement.content_fd);
    replacement = Replacement{};
}

} // namespace platform
