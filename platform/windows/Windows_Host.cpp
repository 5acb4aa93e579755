#include "platform/windows/Windows_Host.hpp"

#include <fcntl.h>
#include <io.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <cwctype>


namespace platform::windows {
namespace {

// Standard handles in binary mode from the very start, before any program of the kit writes a
// line: the C runtime's text mode would add a CR before every LF and stop reading at Ctrl-Z.
const bool binary_standard_handles = [] {
    for (const int fd : {0, 1, 2})
        ::_setmode(fd, _O_BINARY);
    return true;
}();

} // namespace

bool Wide(std::string_view utf8, std::wstring& wide) {
    wide.clear();
    if (utf8.empty()) return true;
    if (utf8.find('\0') != std::string_view::npos) return false;
    const int size = static_cast<int>(utf8.size());
    const int needed =
        ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, nullptr, 0);
    if (needed <= 0) return false;
    wide.resize(static_cast<std::size_t>(needed));
    return ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, wide.data(),
                                 needed) == needed;
}

std::string Narrow(std::wstring_view wide) {
    if (wide.empty()) return {};
    const int size = static_cast<int>(wide.size());
    const int needed =
        ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    if (needed <= 0) return {};
    std::string utf8(static_cast<std::size_t>(needed), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), needed, nullptr, nullptr);
    return utf8;
}

HANDLE Handle_Of(int fd) {
    if (fd < 0) return INVALID_HANDLE_VALUE;
    const intptr_t handle = ::_get_osfhandle(fd);
    return handle == -1 || handle == -2 ? INVALID_HANDLE_VALUE : reinterpret_cast<HANDLE>(handle);
}

int Descriptor_Of(HANDLE handle, bool read_only) {
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle),
                                     _O_BINARY | _O_NOINHERIT | (read_only ? _O_RDONLY : 0));
    if (fd < 0) ::CloseHandle(handle);
    return fd;
}

Fault Fault_Of_Error(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_DIRECTORY:
        return Fault::Name;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
    case ERROR_BUSY:
    case ERROR_CURRENT_DIRECTORY:
    case ERROR_NOT_SAME_DEVICE:
    case ERROR_PRIVILEGE_NOT_HELD:
        return Fault::Use;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
    case ERROR_PIPE_NOT_CONNECTED:
    case ERROR_HANDLE_EOF:
        return Fault::End;
    default:
        return Fault::Device;
    }
}

bool Names_Device(const std::wstring& name) {
    auto Is_Separator = [](wchar_t c) { return c == L'\\' || c == L'/'; };
    if (name.size() >= 4 && Is_Separator(name[0]) && Is_Separator(name[1]) && name[2] == L'.' &&
        Is_Separator(name[3]))
        return true;
    // A device name may end in a colon (COM9:, NUL:), which is no drive's here.
    std::size_t end = name.size();
    while (end > 0 && (name[end - 1] == L':' || name[end - 1] == L' '))
        --end;
    std::size_t start = end;
    while (start > 0 && !Is_Separator(name[start - 1]) && name[start - 1] != L':')
        --start;
    std::wstring base = name.substr(start, end - start);
    base = base.substr(0, base.find(L'.'));
    while (!base.empty() && (base.back() == L' ' || base.back() == L':'))
        base.pop_back();
    for (auto& c : base)
        c = static_cast<wchar_t>(std::towupper(c));
    static const wchar_t* const Devices[] = {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$",
                                             L"CONOUT$", L"CLOCK$"};
    for (const wchar_t* device : Devices)
        if (base == device) return true;
    if (base.size() == 4 && (base.starts_with(L"COM") || base.starts_with(L"LPT")) &&
        ((base[3] >= L'0' && base[3] <= L'9') || base[3] == L'\u00B9' || base[3] == L'\u00B2' ||
         base[3] == L'\u00B3'))
        return true;
    return false;
}

bool Is_Socket(HANDLE handle) {
    if (handle == INVALID_HANDLE_VALUE || handle == nullptr) return false;
    // A socket is a pipe to GetFileType; only Winsock can tell them apart.
    if (::GetFileType(handle) != FILE_TYPE_PIPE) return false;
    static const bool started = [] {
        WSADATA data;
        return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    if (!started) return false;
    const SOCKET socket = reinterpret_cast<SOCKET>(handle);
    int type = 0;
    int length = sizeof type;
    if (::getsockopt(socket, SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&type), &length) == 0)
        return true;
    // Wine answers only getsockname for a socket a process inherited; a door's is connected,
    // so it has a name.
    sockaddr_storage name{};
    length = sizeof name;
    return ::getsockname(socket, reinterpret_cast<sockaddr*>(&name), &length) == 0;
}

namespace {

// The console input to give back its mode, as the POSIX host's signal handlers do the terminal.
std::atomic<HANDLE> guarded_console{nullptr};
std::atomic<DWORD> guarded_mode{0};
// The console output likewise: its mode from before Initialize turned escape processing on.
std::atomic<HANDLE> guarded_output{nullptr};
std::atomic<DWORD> guarded_output_mode{0};
// A commit in progress: a control event waits for it, so no fresh copy is left beside the
// record and the record is never half rewritten when the console goes away.
CRITICAL_SECTION commit_lock;
std::atomic<bool> commit_lock_ready{false};

std::atomic<bool> hung_up{false};
HANDLE hang_up_event = nullptr; // made with the guard, before any event can come

BOOL WINAPI On_Console_Event(DWORD event) {
    if (commit_lock_ready) {
        ::EnterCriticalSection(&commit_lock);
        ::LeaveCriticalSection(&commit_lock);
    }
    if (const HANDLE console = guarded_console.load(); console != nullptr)
        ::SetConsoleMode(console, guarded_mode.load());
    Restore_Console_Output();
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
        // A hang-up, as SIGHUP is on POSIX: the read in progress ends as the end of input, and
        // the program ends through its own report (the gate with its log line). Windows ends the
        // process itself about five seconds after a close; it ends sooner once the program has.
        hung_up = true;
        if (hang_up_event != nullptr) ::SetEvent(hang_up_event);
        ::Sleep(4500);
    }
    return FALSE; // then the default action: the process ends
}

void Ready_Commit_Lock() {
    static const bool ready = [] {
        ::InitializeCriticalSection(&commit_lock);
        commit_lock_ready = true;
        return true;
    }();
    (void)ready;
}

} // namespace

void Install_Console_Guard() {
    static const bool installed = [] {
        Ready_Commit_Lock();
        hang_up_event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
        return ::SetConsoleCtrlHandler(On_Console_Event, TRUE) != 0;
    }();
    (void)installed;
}

void Guard_Console_Input(HANDLE console, DWORD saved_mode) {
    guarded_mode = saved_mode;
    guarded_console = console;
}

void Release_Console_Input() {
    guarded_console = nullptr;
}

bool Hung_Up() {
    return hung_up;
}

HANDLE Hang_Up_Event() {
    return hang_up_event;
}

void Guard_Console_Output(HANDLE console, DWORD saved_mode) {
    guarded_output_mode = saved_mode;
    guarded_output = console;
    static const bool at_exit = [] { return std::atexit(Restore_Console_Output) == 0; }();
    (void)at_exit;
}

void Restore_Console_Output() {
    if (const HANDLE console = guarded_output.exchange(nullptr); console != nullptr)
        ::SetConsoleMode(console, guarded_output_mode.load());
}

Commit_Held::Commit_Held() {
    Ready_Commit_Lock();
    ::EnterCriticalSection(&commit_lock);
}

Commit_Held::~Commit_Held() {
    ::LeaveCriticalSection(&commit_lock);
}

} // namespace platform::windows
