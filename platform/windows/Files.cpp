// Before any header: rand_s, the system's random source, is declared only with this.
#define _CRT_RAND_S
#include <stdlib.h>

#include "platform/Files.hpp"

#include <aclapi.h>
#include <io.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <cwctype>
#include <map>
#include <mutex>
#include <vector>

#include "platform/windows/Windows_Host.hpp"

namespace platform {

Fault Fault_Of(int error_number) {
    switch (error_number) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
        return Fault::Name;
    case ENXIO:
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case EEXIST:
    case EBUSY:
        return Fault::Use;
    default:
        return Fault::Device;
    }
}

namespace {

using windows::Descriptor_Of;
using windows::Fault_Of_Error;
using windows::Handle_Of;
using windows::Names_Device;
using windows::Wide;

constexpr DWORD Share_All = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

bool Is_Separator(wchar_t c) {
    return c == L'\\' || c == L'/';
}

// The name in UTF-16; false for one no file can have (empty, NUL inside, not UTF-8).
bool File_Name(const std::string& name, std::wstring& wide) {
    return !name.empty() && Wide(name, wide) && !wide.empty();
}

struct File_Info {
    DWORD attributes = 0;
    DWORD volume = 0;
    unsigned long long index = 0;
    DWORD links = 0;
    unsigned long long size = 0;
};

bool Info_Of(HANDLE handle, File_Info& info) {
    BY_HANDLE_FILE_INFORMATION data{};
    if (::GetFileInformationByHandle(handle, &data) == 0) return false;
    info.attributes = data.dwFileAttributes;
    info.volume = data.dwVolumeSerialNumber;
    info.index = (static_cast<unsigned long long>(data.nFileIndexHigh) << 32) | data.nFileIndexLow;
    info.links = data.nNumberOfLinks;
    info.size = (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return true;
}

bool Same_File(const File_Info& a, const File_Info& b) {
    return a.volume == b.volume && a.index == b.index;
}

// A handle closed with its scope.
class Handle {
  public:
    Handle() = default;
    explicit Handle(HANDLE handle) : handle_(handle) {}
    ~Handle() { Reset(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE Get() const { return handle_; }
    bool Valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    void Reset(HANDLE handle = INVALID_HANDLE_VALUE) {
        if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
        handle_ = handle;
    }
    HANDLE Release() {
        const HANDLE handle = handle_;
        handle_ = INVALID_HANDLE_VALUE;
        return handle;
    }

  private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
};

// Opens a file that must be a plain file on a disk: a device name is refused before any open
// (some would wait), and a directory, a pipe or a device found by the open is Use.
Fault Open_Plain(const std::wstring& name, DWORD access, DWORD share, DWORD disposition,
                 Handle& file, File_Info& info) {
    if (Names_Device(name)) return Fault::Use;
    file.Reset(::CreateFileW(name.c_str(), access, share, nullptr, disposition,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid()) {
        const DWORD error = ::GetLastError();
        // A folder of that name cannot be opened as a file at all.
        const DWORD attributes = ::GetFileAttributesW(name.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            return Fault::Use;
        return Fault_Of_Error(error);
    }
    if (::GetFileType(file.Get()) != FILE_TYPE_DISK || !Info_Of(file.Get(), info) ||
        (info.attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        file.Reset();
        return Fault::Use;
    }
    return Fault::None;
}

bool Write_Handle(HANDLE handle, const char* data, std::size_t size, DWORD& error) {
    while (size > 0) {
        DWORD written = 0;
        const DWORD piece = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
        // Every write is checked: under a file-size limit a write fails (ERROR_GEN_FAILURE)
        // while the file itself was made, and an unchecked one would put an empty file in place.
        if (::WriteFile(handle, data, piece, &written, nullptr) == 0) {
            error = ::GetLastError();
            return false;
        }
        if (written == 0) {
            error = ERROR_WRITE_FAULT;
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

bool Seek(HANDLE handle, unsigned long long at) {
    LARGE_INTEGER where{};
    where.QuadPart = static_cast<LONGLONG>(at);
    return ::SetFilePointerEx(handle, where, nullptr, FILE_BEGIN) != 0;
}

} // namespace

Fault Open_Input(const std::string& name, int& fd) {
    fd = -1;
    std::wstring wide;
    if (!File_Name(name, wide)) return Fault::Name;
    Handle file;
    File_Info info;
    // Others may read, write, rename and replace it meanwhile, as on POSIX.
    if (const Fault fault = Open_Plain(wide, GENERIC_READ, Share_All, OPEN_EXISTING, file, info);
        fault != Fault::None)
        return fault;
    fd = Descriptor_Of(file.Release(), true);
    return fd >= 0 ? Fault::None : Fault::Device;
}

Fault Create_Output(const std::string& name, int& fd) {
    fd = -1;
    std::wstring wide;
    if (!File_Name(name, wide)) return Fault::Name;
    Handle file;
    File_Info info;
    // Emptied only once it is known to be a plain file.
    if (const Fault fault = Open_Plain(wide, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                       OPEN_ALWAYS, file, info);
        fault != Fault::None)
        return fault;
    if (!Seek(file.Get(), 0) || ::SetEndOfFile(file.Get()) == 0)
        return Fault_Of_Error(::GetLastError());
    fd = Descriptor_Of(file.Release(), false);
    return fd >= 0 ? Fault::None : Fault::Device;
}

Fault Append_Output(const std::string& name, int& fd) {
    fd = -1;
    std::wstring wide;
    if (!File_Name(name, wide)) return Fault::Name;
    Handle file;
    File_Info info;
    // Append-only access: every write lands at the end, whoever else appends.
    if (const Fault fault = Open_Plain(wide, FILE_APPEND_DATA | SYNCHRONIZE,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       OPEN_ALWAYS, file, info);
        fault != Fault::None)
        return fault;
    fd = Descriptor_Of(file.Release(), false);
    return fd >= 0 ? Fault::None : Fault::Device;
}

Place_Mark Working_Directory_Mark() {
    // A folder opens only with backup semantics; its volume and index name it.
    Handle here(::CreateFileW(L".", FILE_READ_ATTRIBUTES, Share_All, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    File_Info info;
    if (!here.Valid() || !Info_Of(here.Get(), info)) return {};
    return {info.volume, info.index, true};
}

// Windows takes that hint only when a file is opened (FILE_FLAG_SEQUENTIAL_SCAN), and reads
// ahead on its own anyway.
void Advise_Sequential(int) {}

// Windows writes behind on its own.
void Start_Write_Back(int, long long, long long) {}

Fault Read_Fully(int fd, char* data, std::size_t size, std::size_t& got) {
    got = 0;
    const HANDLE handle = Handle_Of(fd);
    if (handle == INVALID_HANDLE_VALUE) return Fault::Device;
    while (got < size) {
        DWORD n = 0;
        const std::size_t left = size - got;
        const DWORD piece = left > (1u << 30) ? (1u << 30) : static_cast<DWORD>(left);
        if (::ReadFile(handle, data + got, piece, &n, nullptr) == 0) {
            const DWORD error = ::GetLastError();
            if (error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE) break;
            return Fault::Device;
        }
        if (n == 0) break;
        got += n;
    }
    return Fault::None;
}

Fault Read_Fully_At(int fd, long long offset, char* data, std::size_t size, std::size_t& got) {
    got = 0;
    const HANDLE handle = Handle_Of(fd);
    if (handle == INVALID_HANDLE_VALUE) return Fault::Device;
    while (got < size) {
        const std::size_t left = size - got;
        const DWORD piece = left > (1u << 30) ? (1u << 30) : static_cast<DWORD>(left);
        const unsigned long long at = static_cast<unsigned long long>(offset) + got;
        OVERLAPPED where{};
        where.Offset = static_cast<DWORD>(at);
        where.OffsetHigh = static_cast<DWORD>(at >> 32);
        DWORD n = 0;
        if (::ReadFile(handle, data + got, piece, &n, &where) == 0) {
            const DWORD error = ::GetLastError();
            if (error == ERROR_HANDLE_EOF) break;
            return Fault::Device;
        }
        if (n == 0) break;
        got += n;
    }
    return Fault::None;
}

Fault Size_Of(int fd, long long& size) {
    LARGE_INTEGER bytes{};
    const HANDLE handle = Handle_Of(fd);
    if (handle == INVALID_HANDLE_VALUE || ::GetFileSizeEx(handle, &bytes) == 0) return Fault::Device;
    size = bytes.QuadPart;
    return Fault::None;
}

namespace {

// A file read and then let go (Let_Go_Held): its ID, and when it was made, which tells it from a
// later file given that ID. Its descriptor is that of a handle of the folder it was read in,
// where it is looked for by its ID.
struct Let_Go_File {
    DWORD volume = 0;
    unsigned long long index = 0;
    FILETIME made{};
};

// The tables below are never destroyed: a record kept in a static object of the kit is closed
// at exit, after tables destroyed in their turn would be gone.
std::mutex& Let_Go_Lock() {
    static auto* const lock = new std::mutex;
    return *lock;
}

std::map<int, Let_Go_File>& Let_Go_Files() {
    static auto* const files = new std::map<int, Let_Go_File>;
    return *files;
}

// Takes the entry of a descriptor out of the table; false for a descriptor of a held file.
bool Take_Let_Go(int fd, Let_Go_File& file) {
    const std::lock_guard<std::mutex> hold(Let_Go_Lock());
    auto& files = Let_Go_Files();
    const auto found = files.find(fd);
    if (found == files.end()) return false;
    file = found->second;
    files.erase(found);
    return true;
}

} // namespace

Fault Close(int fd) {
    // The entry goes with its descriptor, whose number the runtime hands out again.
    Let_Go_File ignored;
    Take_Let_Go(fd, ignored);
    return ::_close(fd) == 0 ? Fault::None : Fault::Device;
}

// Windows has no such signal: a write past a size limit fails, and every write is checked.
void Ignore_File_Size_Signal() {}

namespace {

constexpr std::wstring_view Fresh_Mark = L".tollvane-"; // then twelve letters or digits
constexpr std::wstring_view Fresh_End = L".tmp";
constexpr std::size_t Suffix_Length = 12;

std::wstring Random_Suffix() {
    static constexpr wchar_t Alphabet[] =
        L"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::wstring suffix;
    static unsigned counter = 0;
    for (std::size_t i = 0; i < Suffix_Length; ++i) {
        unsigned value = 0;
        if (::rand_s(&value) != 0) // no random source: the clock and a counter still differ
            value = static_cast<unsigned>(::GetTickCount64() * 2654435761u) ^
                    (::GetCurrentProcessId() << 8) ^ (++counter * 40503u);
        suffix += Alphabet[value % (sizeof Alphabet / sizeof Alphabet[0] - 1)];
    }
    return suffix;
}

bool Is_Fresh_Name(std::wstring_view name) {
    if (name.size() != Fresh_Mark.size() + Suffix_Length + Fresh_End.size() ||
        !name.starts_with(Fresh_Mark) || !name.ends_with(Fresh_End))
        return false;
    const std::wstring_view suffix = name.substr(Fresh_Mark.size(), Suffix_Length);
    return std::all_of(suffix.begin(), suffix.end(), [](wchar_t c) {
        return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9');
    });
}

std::wstring Directory_Of(const std::wstring& path) {
    std::size_t slash = path.size();
    while (slash > 0 && !Is_Separator(path[slash - 1]))
        --slash;
    if (slash == 0) {
        // C:name is C:'s current folder; a bare name is ours.
        if (path.size() >= 2 && path[1] == L':') return path.substr(0, 2) + L".";
        return L".";
    }
    std::wstring directory = path.substr(0, slash); // with its separator: C:\ stays the root
    if (directory.size() > 1 && !(directory.size() == 3 && directory[1] == L':') &&
        !directory.ends_with(L"\\\\") && !directory.ends_with(L"//"))
        directory.pop_back();
    return directory;
}

std::wstring Join(const std::wstring& directory, std::wstring_view base) {
    std::wstring path = directory;
    if (!path.empty() && !Is_Separator(path.back())) path += L'\\';
    path += base;
    return path;
}

// Where the open file lives now, by the system's own name for it.
bool Final_Path(HANDLE handle, std::wstring& path) {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetFinalPathNameByHandleW(handle, buffer.data(),
                                                    static_cast<DWORD>(buffer.size()), 0);
        if (n == 0) return false;
        if (n < buffer.size()) {
            buffer.resize(n);
            path = buffer;
            return true;
        }
        buffer.resize(n + 1);
    }
}

// Whether name leads to that file now.
bool Leads_To(const std::wstring& name, const File_Info& file) {
    Handle there(::CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES, Share_All, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    File_Info info;
    return there.Valid() && ::GetFileType(there.Get()) == FILE_TYPE_DISK &&
           Info_Of(there.Get(), info) && Same_File(info, file);
}

// Named streams beside the data, which a new file would not carry. A host that cannot list
// streams (wine) has none to lose.
bool Has_Named_Streams(const std::wstring& path) {
    WIN32_FIND_STREAM_DATA stream{};
    const HANDLE found = ::FindFirstStreamW(path.c_str(), FindStreamInfoStandard, &stream, 0);
    if (found == INVALID_HANDLE_VALUE) return false;
    bool named = false;
    do {
        if (std::wcscmp(stream.cStreamName, L"::$DATA") != 0) named = true;
    } while (!named && ::FindNextStreamW(found, &stream));
    ::FindClose(found);
    return named;
}

// The owner and the access list of a file, as bytes to compare.
bool Security_Of(HANDLE handle, std::string& owner, std::string& access) {
    PSID owner_sid = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (::GetSecurityInfo(handle, SE_FILE_OBJECT,
                          OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner_sid,
                          nullptr, &dacl, nullptr, &descriptor) != ERROR_SUCCESS)
        return false;
    owner.clear();
    access.clear();
    if (owner_sid != nullptr && ::IsValidSid(owner_sid))
        owner.assign(static_cast<const char*>(owner_sid), ::GetLengthSid(owner_sid));
    if (dacl != nullptr) access.assign(reinterpret_cast<const char*>(dacl), dacl->AclSize);
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    if (::GetSecurityDescriptorControl(descriptor, &control, &revision) != 0 &&
        (control & SE_DACL_PROTECTED))
        access += "protected";
    ::LocalFree(descriptor);
    return true;
}

// Whether the fresh file is the old one's double: the same owner and the same access list. A
// record with an access list of its own, or another owner, is rewritten in place instead.
bool Same_Security(HANDLE fresh, HANDLE old) {
    std::string fresh_owner, fresh_access, old_owner, old_access;
    if (!Security_Of(old, old_owner, old_access)) return true; // nothing to keep that we can see
    return Security_Of(fresh, fresh_owner, fresh_access) && fresh_owner == old_owner &&
           fresh_access == old_access;
}

// What a new file would lose: other hard links (they would keep the old bytes), attributes
// that only the BBS sets, compression or encryption set on the file itself (a new file takes
// its folder's), named streams.
bool Needs_In_Place(const File_Info& info, const std::wstring& path) {
    return info.links > 1 ||
           (info.attributes & (FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_HIDDEN |
                               FILE_ATTRIBUTE_COMPRESSED | FILE_ATTRIBUTE_ENCRYPTED)) != 0 ||
           Has_Named_Streams(path);
}

// Removes fresh files of ours that a killed run left behind, older than an hour; a younger one
// may belong to a run still in progress. No other file is ever removed.
void Remove_Stale_Fresh_Files(const std::wstring& directory) {
    WIN32_FIND_DATAW found{};
    const HANDLE listing = ::FindFirstFileW(Join(directory, L".tollvane-*.tmp").c_str(), &found);
    if (listing == INVALID_HANDLE_VALUE) return;
    FILETIME now_file{};
    ::GetSystemTimeAsFileTime(&now_file);
    auto ticks = [](const FILETIME& time) {
        return (static_cast<unsigned long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    };
    const unsigned long long hour_ago = ticks(now_file) - 3600ULL * 10'000'000ULL;
    do {
        if (!Is_Fresh_Name(found.cFileName) ||
            (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
            continue;
        if (ticks(found.ftLastWriteTime) < hour_ago)
            ::DeleteFileW(Join(directory, found.cFileName).c_str());
    } while (::FindNextFileW(listing, &found));
    ::FindClose(listing);
}

// Whether the file goes when its last handle closes. A fresh file is marked so from its making
// until it is moved into place, so a process killed part-way leaves nothing behind.
bool Delete_On_Close(HANDLE file, bool doomed) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = doomed ? TRUE : FALSE;
    return ::SetFileInformationByHandle(file, FileDispositionInfo, &disposition,
                                        sizeof disposition) != 0;
}

// A fresh file of ours in the directory, shared with no one until it is in place, and gone
// with its last handle until Delete_On_Close(file, false).
DWORD Make_Fresh(const std::wstring& directory, Handle& fresh, std::wstring& path) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        path = Join(directory, std::wstring(Fresh_Mark) + Random_Suffix() + std::wstring(Fresh_End));
        fresh.Reset(::CreateFileW(path.c_str(),
                                  GENERIC_READ | GENERIC_WRITE | READ_CONTROL | DELETE, 0, nullptr,
                                  CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (fresh.Valid()) {
            Delete_On_Close(fresh.Get(), true); // where it cannot be, a stale copy goes later
            return ERROR_SUCCESS;
        }
        const DWORD error = ::GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return error;
    }
    return ERROR_FILE_EXISTS;
}

// Fresh files beside a target, by their descriptor, so Commit and Abandon know their names.
std::map<int, std::wstring>& Fresh_Names() {
    static auto* const names = new std::map<int, std::wstring>; // never destroyed, as above
    return *names;
}

// The new bytes: given whole, or in a content file from its start.
struct Content {
    std::string_view bytes;
    HANDLE file = INVALID_HANDLE_VALUE;
};

bool Length_Of(const Content& content, unsigned long long& length) {
    if (content.file == INVALID_HANDLE_VALUE) {
        length = content.bytes.size();
        return true;
    }
    LARGE_INTEGER size{};
    if (::GetFileSizeEx(content.file, &size) == 0) return false;
    length = static_cast<unsigned long long>(size.QuadPart);
    return true;
}

// The content into the file from its start.
bool Put_Content(HANDLE file, const Content& content, DWORD& error) {
    error = ERROR_SUCCESS;
    if (!Seek(file, 0)) {
        error = ::GetLastError();
        return false;
    }
    if (content.file == INVALID_HANDLE_VALUE)
        return Write_Handle(file, content.bytes.data(), content.bytes.size(), error);
    if (!Seek(content.file, 0)) {
        error = ::GetLastError();
        return false;
    }
    std::vector<char> buffer(1 << 20);
    for (;;) {
        DWORD n = 0;
        if (::ReadFile(content.file, buffer.data(), static_cast<DWORD>(buffer.size()), &n,
                       nullptr) == 0) {
            error = ::GetLastError();
            return false;
        }
        if (n == 0) return true;
        if (!Write_Handle(file, buffer.data(), n, error)) return false;
    }
}

// All the new bytes from the start of the file, then the file cut to their length, then
// flushed. A longer file is made that long first, so that a size limit or a full disk refuses
// the rewrite before a byte of it is written; other readers are kept out by a lock meanwhile.
Fault Rewrite_In_Place(HANDLE file, const Content& content) {
    unsigned long long needed = 0;
    File_Info info;
    if (!Length_Of(content, needed) || !Info_Of(file, info)) return Fault::Device;
    OVERLAPPED whole{};
    const bool locked = ::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0,
                                     MAXDWORD, MAXDWORD, &whole) != 0;
    auto unlock = [&](Fault fault) {
        if (locked) ::UnlockFileEx(file, 0, MAXDWORD, MAXDWORD, &whole);
        return fault;
    };
    if (needed > info.size) {
        if (!Seek(file, needed) || ::SetEndOfFile(file) == 0) {
            if (Seek(file, info.size)) ::SetEndOfFile(file);
            return unlock(Fault::Device);
        }
    }
    DWORD error = ERROR_SUCCESS;
    if (!Put_Content(file, content, error)) return unlock(Fault::Device);
    if (!Seek(file, needed) || ::SetEndOfFile(file) == 0) return unlock(Fault::Device);
    if (::FlushFileBuffers(file) == 0) return unlock(Fault::Device);
    return unlock(Fault::None);
}

// Errors that mean a second copy cannot be made here, while the file itself may still be
// written: the folder takes no new files, or there is no room or quota for one (at its making,
// its write or its flush). Any other failed write is the disk's fault, and it is reported.
constexpr DWORD Disk_Quota_Exceeded = 1295; // ERROR_DISK_QUOTA_EXCEEDED, not in every SDK

bool No_Room_For_A_Copy(DWORD error) {
    return error == ERROR_ACCESS_DENIED || error == ERROR_DISK_FULL ||
           error == ERROR_HANDLE_DISK_FULL || error == Disk_Quota_Exceeded ||
           error == ERROR_WRITE_PROTECT;
}

bool No_Room(DWORD error) {
    return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL ||
           error == Disk_Quota_Exceeded;
}

struct Attempt {
    Fault fault = Fault::None;
    bool no_copy = false; // nothing was changed, and only the second copy failed or was refused
};

// The fresh file (written, flushed) put in place of target: over the old file while the name
// still leads to it (old given), or as a new file where it names nothing. ready holds the new
// bytes already (a content file beside the target), fresh_path its name.
Attempt Replace_Atomically(const std::wstring& target, const File_Info* old, int& old_fd,
                           const Content& content, Handle& ready, std::wstring fresh_path) {
    Handle own;
    Handle& fresh = ready.Valid() ? ready : own;
    if (!ready.Valid()) {
        if (const DWORD error = Make_Fresh(Directory_Of(target), own, fresh_path);
            error != ERROR_SUCCESS)
            return {Fault_Of_Error(error), No_Room_For_A_Copy(error)};
    }
    // A fresh file of our own goes; the caller's (a content file) stays for a rewrite in place.
    const bool ours = &fresh == &own;
    auto fail = [&](Attempt attempt) {
        if (!ours) Delete_On_Close(fresh.Get(), false); // the caller's content, still needed
        fresh.Reset();
        if (ours) ::DeleteFileW(fresh_path.c_str());
        return attempt;
    };
    if (old && !Same_Security(fresh.Get(), Handle_Of(old_fd))) return fail({Fault::Use, true});
    DWORD error = ERROR_SUCCESS;
    if (ours) {
        // No room for the second copy: the record itself can still take the bytes.
        if (!Put_Content(fresh.Get(), content, error)) return fail({Fault::Device, No_Room(error)});
    }
    if (::FlushFileBuffers(fresh.Get()) == 0)
        return fail({Fault::Device, No_Room(::GetLastError())});
    // Kept from here: it is about to be moved into place (wine moves no file that is open).
    if (!Delete_On_Close(fresh.Get(), false)) return fail({Fault::Device, false});
    fresh.Reset();
    if (!old) {
        // A new file takes the name only while nothing else has.
        if (::MoveFileExW(fresh_path.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH) == 0)
            return fail({Fault_Of_Error(::GetLastError()), false});
        return {};
    }
    if (!Leads_To(target, *old)) return fail({Fault::Use, true});
    // Our own handle goes first: wine refuses to move a file over one that is open at all.
    ::_close(old_fd);
    old_fd = -1;
    if (::MoveFileExW(fresh_path.c_str(), target.c_str(),
                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0) {
        // Another handle holds the record (without delete sharing, or at all under wine): it
        // can still be rewritten, through a handle of that very file again.
        const DWORD move_error = ::GetLastError();
        Handle again;
        File_Info info;
        if (Open_Plain(target, GENERIC_READ | GENERIC_WRITE | READ_CONTROL, Share_All,
                       OPEN_EXISTING, again, info) == Fault::None &&
            Same_File(info, *old))
            old_fd = Descriptor_Of(again.Release(), false);
        return fail({Fault_Of_Error(move_error), old_fd >= 0 && (move_error == ERROR_ACCESS_DENIED ||
                                                                 move_error == ERROR_SHARING_VIOLATION)});
    }
    return {};
}

// Takes the content file's name out of the table; the handle stays with content_fd.
std::wstring Take_Fresh_Name(int fd) {
    auto& names = Fresh_Names();
    const auto found = names.find(fd);
    if (found == names.end()) return {};
    std::wstring name = found->second;
    names.erase(found);
    return name;
}

Fault Create_New(const Replacement& replacement, const Content& content, Handle& ready,
                 const std::wstring& fresh_path) {
    std::wstring target;
    if (!File_Name(replacement.name, target)) return Fault::Name;
    int no_file = -1;
    return Replace_Atomically(target, nullptr, no_file, content, ready, fresh_path).fault;
}

Fault Replace_Existing(Replacement& replacement, const Content& content, Handle& ready,
                       const std::wstring& fresh_path) {
    const HANDLE file = Handle_Of(replacement.fd);
    File_Info old;
    if (!Info_Of(file, old)) return Fault::Device;
    std::wstring given, path;
    bool in_place = replacement.in_place || !File_Name(replacement.name, given) ||
                    !Leads_To(given, old) || !Final_Path(file, path) || !Leads_To(path, old) ||
                    Needs_In_Place(old, path);
    if (!in_place) {
        Remove_Stale_Fresh_Files(Directory_Of(path));
        const Attempt attempt =
            Replace_Atomically(path, &old, replacement.fd, content, ready, fresh_path);
        if (!attempt.no_copy) return attempt.fault;
    }
    const HANDLE target = Handle_Of(replacement.fd); // maybe opened again
    if (!fresh_path.empty()) {
        // The content was written beside the target, but it must go into the target itself.
        if (!ready.Valid())
            ready.Reset(::CreateFileW(fresh_path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!ready.Valid()) return Fault::Device;
        return Rewrite_In_Place(target, {{}, ready.Get()});
    }
    return Rewrite_In_Place(target, content); // the file itself can still take it
}

// The target's write handle, with what the checks need, for an open file or a handle of one.
Fault Take_Target(HANDLE file, const std::string& name, Replacement& replacement) {
    File_Info info;
    if (!Info_Of(file, info)) {
        ::CloseHandle(file);
        return Fault::Device;
    }
    FILE_STANDARD_INFO standard{};
    if (::GetFileInformationByHandleEx(file, FileStandardInfo, &standard, sizeof standard) != 0 &&
        standard.DeletePending) {
        ::CloseHandle(file);
        replacement.why = "was removed while it was in use";
        return Fault::Use;
    }
    // The read-only attribute is Windows's own "may not be written" (wine shows it to root
    // without enforcing it, so it is looked at here).
    if (info.attributes & FILE_ATTRIBUTE_READONLY) {
        ::CloseHandle(file);
        replacement.why = "may not be written by this user";
        return Fault::Use;
    }
    std::wstring path;
    replacement.in_place = Final_Path(file, path) && Needs_In_Place(info, path);
    replacement.fd = Descriptor_Of(file, false);
    if (replacement.fd < 0) return Fault::Device;
    replacement.active = true;
    replacement.name = name;
    return Fault::None;
}

constexpr DWORD Target_Access = GENERIC_READ | GENERIC_WRITE | READ_CONTROL;

// A folder on the held file's volume, for opening a file there by its ID: the folder it was
// opened in where that is still there (wine looks for the ID from the folder given, and the
// whole volume is slow to search), else the volume's root where root_too.
void Volume_Hint(HANDLE held, Handle& hint, bool root_too = true) {
    std::wstring path;
    if (!Final_Path(held, path)) return;
    std::wstring root(path.size() + 1, L'\0');
    const std::wstring candidates[] = {
        Directory_Of(path),
        root_too && ::GetVolumePathNameW(path.c_str(), root.data(),
                                         static_cast<DWORD>(root.size())) != 0
            ? std::wstring(root.c_str())
            : std::wstring()};
    for (const std::wstring& folder : candidates) {
        if (folder.empty()) continue;
        hint.Reset(::CreateFileW(folder.c_str(), FILE_READ_ATTRIBUTES, Share_All, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        if (hint.Valid()) return;
    }
}

// When the file was made: it tells the file from a later one given the same ID (wine's IDs are
// inode numbers, which the next new file may get at once).
bool Made_At(HANDLE file, FILETIME& made) {
    BY_HANDLE_FILE_INFORMATION data{};
    if (::GetFileInformationByHandle(file, &data) == 0) return false;
    made = data.ftCreationTime;
    return true;
}

HANDLE Open_By_Id(HANDLE hint, unsigned long long index, DWORD access) {
    FILE_ID_DESCRIPTOR id{};
    id.dwSize = sizeof id;
    id.Type = FileIdType;
    id.FileId.QuadPart = static_cast<LONGLONG>(index);
    return ::OpenFileById(hint, &id, access, Share_All, nullptr, 0);
}

// Whether the file system opens that file by its ID from the hint, asked while the file is held
// open, so that no other file can have that ID meanwhile.
bool Opens_By_Id(HANDLE hint, const File_Info& wanted) {
    Handle probe(Open_By_Id(hint, wanted.index, FILE_READ_ATTRIBUTES));
    File_Info got;
    return probe.Valid() && Info_Of(probe.Get(), got) && Same_File(got, wanted);
}

// That very file for writing, or none (error set) where it is gone: no file has its ID, or a
// later file has it now.
HANDLE Open_Again_By_Id(HANDLE hint, const Let_Go_File& wanted, DWORD& error) {
    const HANDLE file = Open_By_Id(hint, wanted.index, Target_Access);
    if (file == INVALID_HANDLE_VALUE) {
        error = ::GetLastError();
        if (error == ERROR_INVALID_PARAMETER) error = ERROR_FILE_NOT_FOUND; // no such ID
        return file;
    }
    File_Info got;
    FILETIME made{};
    if (Info_Of(file, got) && got.volume == wanted.volume && got.index == wanted.index &&
        Made_At(file, made) && ::CompareFileTime(&made, &wanted.made) == 0)
        return file;
    ::CloseHandle(file);
    error = ERROR_FILE_NOT_FOUND; // another file has that ID now
    return INVALID_HANDLE_VALUE;
}

// The file read through read_fd (closed here) opened again for writing, whatever its names are
// now. Where the file system opens files by their ID, the read handle is let go first and the
// file opened by its ID: one removed meanwhile then goes with our last handle (Windows before
// POSIX delete semantics and wine keep it while a handle is open, and wine does not even tell
// that it is to go), so it is found gone rather than charged and put back under its name.
// Elsewhere (FAT has no IDs) ReOpenFile, whose file is checked to be the one read: wine opens
// the name again instead, which may lead to another file by now.
HANDLE Reopen_Very_File(int read_fd, DWORD& error) {
    const HANDLE held = Handle_Of(read_fd);
    File_Info wanted, got;
    FILETIME made{};
    auto give_up = [&](DWORD why) {
        ::_close(read_fd);
        error = why;
        return INVALID_HANDLE_VALUE;
    };
    if (!Info_Of(held, wanted) || !Made_At(held, made)) return give_up(::GetLastError());
    Handle hint;
    Volume_Hint(held, hint);
    if (hint.Valid() && Opens_By_Id(hint.Get(), wanted)) {
        ::_close(read_fd);
        return Open_Again_By_Id(hint.Get(), {wanted.volume, wanted.index, made}, error);
    }
    FILE_STANDARD_INFO standard{};
    if (::GetFileInformationByHandleEx(held, FileStandardInfo, &standard, sizeof standard) != 0 &&
        standard.DeletePending)
        return give_up(ERROR_FILE_NOT_FOUND);
    const HANDLE file = ::ReOpenFile(held, Target_Access, Share_All, 0);
    if (file == INVALID_HANDLE_VALUE) return give_up(::GetLastError());
    ::_close(read_fd);
    if (Info_Of(file, got) && Same_File(got, wanted)) return file;
    ::CloseHandle(file);
    error = ERROR_FILE_NOT_FOUND; // that file cannot be reached for writing
    return INVALID_HANDLE_VALUE;
}

} // namespace

Fault Begin_Replace(const std::string& name, Replacement& replacement) {
    Abandon_Replace(replacement);
    std::wstring wide;
    if (!File_Name(name, wide)) return Fault::Name;
    if (Names_Device(wide)) {
        replacement.why = "is not a plain file";
        return Fault::Use;
    }
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = ::GetLastError();
        if (error != ERROR_FILE_NOT_FOUND) return Fault_Of_Error(error);
        if (Is_Separator(wide.back())) return Fault::Name;
        // The new file's folder must be there and take new files from us: a fresh file made and
        // removed at once tells.
        const std::wstring directory = Directory_Of(wide);
        const DWORD where = ::GetFileAttributesW(directory.c_str());
        if (where == INVALID_FILE_ATTRIBUTES) return Fault_Of_Error(::GetLastError());
        if (!(where & FILE_ATTRIBUTE_DIRECTORY)) return Fault::Name;
        Handle probe;
        std::wstring probe_path;
        if (const DWORD made = Make_Fresh(directory, probe, probe_path); made != ERROR_SUCCESS) {
            if (made == ERROR_ACCESS_DENIED)
                replacement.why = "may not be created in its directory by this user";
            return Fault_Of_Error(made);
        }
        probe.Reset();
        ::DeleteFileW(probe_path.c_str());
        replacement.active = true;
        replacement.name = name;
        return Fault::None;
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        replacement.why = "is not a plain file";
        return Fault::Use;
    }
    Handle file;
    File_Info info;
    // The open is the write check; others may go on reading and replacing it meanwhile.
    if (const Fault fault = Open_Plain(wide, Target_Access, Share_All, OPEN_EXISTING, file, info);
        fault != Fault::None) {
        if (fault == Fault::Use) replacement.why = "may not be written by this user";
        return fault;
    }
    return Take_Target(file.Release(), name, replacement);
}

// Where the file can be found again by its ID, the read handle goes and a handle of its folder
// is kept instead: a BBS may then remove the record and make a new one of that name meanwhile
// (Windows before POSIX delete semantics, and wine, keep a removed file's name while any handle
// of it is open). Where it cannot (FAT has no IDs), the file stays held, as the write needs it.
int Let_Go_Held(int fd) {
    const HANDLE held = Handle_Of(fd);
    File_Info wanted;
    FILETIME made{};
    if (held == INVALID_HANDLE_VALUE || ::GetFileType(held) != FILE_TYPE_DISK ||
        !Info_Of(held, wanted) || !Made_At(held, made))
        return fd;
    // Its own folder only: under wine a file gone by the write would be looked for through the
    // whole volume from its root.
    Handle hint;
    Volume_Hint(held, hint, false);
    if (!hint.Valid() || !Opens_By_Id(hint.Get(), wanted)) return fd;
    const int folder = Descriptor_Of(hint.Release(), true);
    if (folder < 0) return fd;
    {
        const std::lock_guard<std::mutex> hold(Let_Go_Lock());
        Let_Go_Files()[folder] = {wanted.volume, wanted.index, made};
    }
    ::_close(fd);
    return folder;
}

namespace {

Fault Refused_Reopen(DWORD error, Replacement& replacement) {
    const Fault fault = Fault_Of_Error(error);
    if (fault == Fault::Use) replacement.why = "may not be written by this user";
    if (fault == Fault::Name) replacement.why = "was removed while it was in use";
    return fault == Fault::Name ? Fault::Use : fault;
}

} // namespace

Fault Begin_Replace_Held(const std::string& name, int read_fd, Replacement& replacement) {
    Abandon_Replace(replacement);
    if (Let_Go_File wanted; Take_Let_Go(read_fd, wanted)) {
        // Let go after its read: found again by its ID from its folder, whatever its names are.
        DWORD error = ERROR_SUCCESS;
        const HANDLE file = Open_Again_By_Id(Handle_Of(read_fd), wanted, error);
        ::_close(read_fd);
        if (file == INVALID_HANDLE_VALUE) return Refused_Reopen(error, replacement);
        return Take_Target(file, name, replacement);
    }
    const HANDLE held = Handle_Of(read_fd);
    if (held == INVALID_HANDLE_VALUE) {
        if (read_fd >= 0) ::_close(read_fd);
        return Fault::Device;
    }
    if (::GetFileType(held) != FILE_TYPE_DISK) {
        ::_close(read_fd);
        return Fault::Use;
    }
    // The very file read, opened again for writing, whatever its names are now.
    DWORD error = ERROR_SUCCESS;
    const HANDLE file = Reopen_Very_File(read_fd, error);
    if (file == INVALID_HANDLE_VALUE) return Refused_Reopen(error, replacement);
    return Take_Target(file, name, replacement);
}

Fault Open_Content(Replacement& replacement) {
    if (!replacement.active || replacement.content_fd >= 0) return Fault::Use;
    // Beside the target, so that it can be moved over it (and for a rewrite in place, so that
    // the copy stays on the target's own disk).
    std::wstring directory;
    if (replacement.fd >= 0) {
        std::wstring path;
        if (Final_Path(Handle_Of(replacement.fd), path)) directory = Directory_Of(path);
    } else if (replacement.fd < 0) {
        std::wstring wide;
        if (!File_Name(replacement.name, wide)) return Fault::Name;
        directory = Directory_Of(wide);
    }
    if (!directory.empty()) {
        Handle fresh;
        std::wstring path;
        const DWORD error = Make_Fresh(directory, fresh, path);
        if (error == ERROR_SUCCESS) {
            replacement.content_fd = Descriptor_Of(fresh.Release(), false);
            if (replacement.content_fd < 0) {
                ::DeleteFileW(path.c_str());
                return Fault::Device;
            }
            Fresh_Names()[replacement.content_fd] = path;
            replacement.content_beside = true;
            return Fault::None;
        }
        // A new file that its folder will not take cannot be made at all.
        if (replacement.fd < 0) return Fault_Of_Error(error);
    }
    // Elsewhere, to be copied into the target when complete; gone when closed.
    std::wstring scratch(MAX_PATH + 1, L'\0');
    const DWORD length = ::GetTempPathW(static_cast<DWORD>(scratch.size()), scratch.data());
    if (length == 0 || length > scratch.size()) return Fault::Device;
    scratch.resize(length);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::wstring path =
            Join(scratch, std::wstring(Fresh_Mark) + Random_Suffix() + std::wstring(Fresh_End));
        const HANDLE file = ::CreateFileW(
            path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
            FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            replacement.content_fd = Descriptor_Of(file, false);
            return replacement.content_fd >= 0 ? Fault::None : Fault::Device;
        }
        const DWORD error = ::GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
            return Fault_Of_Error(error);
    }
    return Fault::Device;
}

Fault Commit_Replace(Replacement& replacement, std::string_view bytes) {
    if (!replacement.active) return Fault::Use;
    // A console's Ctrl-C or close waits while a fresh copy exists or the record is rewritten.
    const windows::Commit_Held held;
    Content content{bytes, Handle_Of(replacement.content_fd)};
    Handle ready;
    std::wstring fresh_path;
    if (replacement.content_fd >= 0 && replacement.content_beside) {
        // The content file is the fresh copy itself: its own handle, for the move.
        fresh_path = Take_Fresh_Name(replacement.content_fd);
        HANDLE own = INVALID_HANDLE_VALUE;
        if (::DuplicateHandle(::GetCurrentProcess(), content.file, ::GetCurrentProcess(), &own, 0,
                              FALSE, DUPLICATE_SAME_ACCESS) == 0) {
            ::DeleteFileW(fresh_path.c_str());
            Abandon_Replace(replacement);
            return Fault::Device;
        }
        ::_close(replacement.content_fd);
        replacement.content_fd = -1;
        ready.Reset(own);
        content.file = INVALID_HANDLE_VALUE;
    }
    Fault fault = replacement.fd >= 0 ? Replace_Existing(replacement, content, ready, fresh_path)
                                      : Create_New(replacement, content, ready, fresh_path);
    ready.Reset();
    if (!fresh_path.empty()) ::DeleteFileW(fresh_path.c_str()); // moved away, or not used after all
    if (replacement.fd >= 0 && ::_close(replacement.fd) != 0 && fault == Fault::None)
        fault = Fault::Device;
    replacement.fd = -1;
    Abandon_Replace(replacement);
    return fault;
}

void Abandon_Replace(Replacement& replacement) {
    if (replacement.fd >= 0) ::_close(replacement.fd);
    if (replacement.content_fd >= 0) {
        const std::wstring fresh = Take_Fresh_Name(replacement.content_fd);
        ::_close(replacement.content_fd);
        if (!fresh.empty()) ::DeleteFileW(fresh.c_str());
    }
    replacement = Replacement{};
}

} // namespace platform
