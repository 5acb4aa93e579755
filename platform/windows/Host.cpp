#include "platform/Host.hpp"

#include "platform/windows/Windows_Host.hpp"

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>
#include <stdlib.h>

#include "platform/Files.hpp"
#include "platform/Keyboard.hpp"

namespace platform {
namespace {

using windows::Handle_Of;

// A console without escape sequences (before Windows 10, or with them turned off) gets the one
// sequence the programs send, the clear screen, through the console API instead.
bool Console_Without_Escapes(HANDLE handle) {
    DWORD mode = 0;
    if (::GetConsoleMode(handle, &mode) == 0) return false;
    return (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) == 0;
}

void Clear_Console(HANDLE console, bool erase, bool home, bool attributes) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (::GetConsoleScreenBufferInfo(console, &info) == 0) return;
    const WORD grey = FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE;
    if (attributes) ::SetConsoleTextAttribute(console, grey);
    if (erase) {
        const DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
        DWORD done = 0;
        ::FillConsoleOutputCharacterA(console, ' ', cells, COORD{0, 0}, &done);
        ::FillConsoleOutputAttribute(console, grey, cells, COORD{0, 0}, &done);
    }
    if (home) ::SetConsoleCursorPosition(console, COORD{0, 0});
}

bool Write_Handle(HANDLE handle, std::string_view bytes) {
    while (!bytes.empty()) {
        DWORD written = 0;
        const DWORD size = bytes.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(bytes.size());
        if (::WriteFile(handle, bytes.data(), size, &written, nullptr) == 0 || written == 0)
            return false; // a broken pipe among them: the caller has gone
        bytes.remove_prefix(written);
    }
    return true;
}

bool Write_Console_Without_Escapes(HANDLE console, std::string_view bytes) {
    while (!bytes.empty()) {
        const std::size_t escape = bytes.find("\x1b[");
        if (!Write_Handle(console, bytes.substr(0, escape))) return false;
        if (escape == std::string_view::npos) return true;
        bytes.remove_prefix(escape + 2);
        std::size_t end = 0;
        while (end < bytes.size() && static_cast<unsigned char>(bytes[end]) >= 0x20 &&
               static_cast<unsigned char>(bytes[end]) <= 0x3F)
            ++end;
        if (end == bytes.size()) return true;
        const char final_byte = bytes[end];
        Clear_Console(console, final_byte == 'J', final_byte == 'H', final_byte == 'm');
        bytes.remove_prefix(end + 1);
    }
    return true;
}

} // namespace

void Initialize() {
    // Standard handles in binary mode: the C runtime would add a CR before every LF and stop
    // reading at Ctrl-Z.
    for (const int fd : {0, 1, 2})
        ::_setmode(fd, _O_BINARY);
    // No dialog box may ever wait for a click on a server without anyone at it.
    ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (::GetConsoleMode(out, &mode) != 0) {
        const DWORD wanted = mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING;
        if (wanted != mode) {
            windows::Guard_Console_Output(out, mode);
            ::SetConsoleMode(out, wanted);
        }
    }
    Ignore_File_Size_Signal();
    Install_Terminal_Guards();
    // From the start, so that keys typed before the first question meet key mode too.
    Standard_Keyboard().Enter_Key_Mode();
}

Ending_Signals_Held::Ending_Signals_Held() : outside_{} {}
Ending_Signals_Held::~Ending_Signals_Held() = default;
bool Ending_Signals_Held::Waiting() {
    return false;
}

namespace {

Fault As_Standard(HANDLE handle) {
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY);
    if (fd < 0) return Fault::Device;
    if (::_dup2(fd, 0) != 0 || ::_dup2(fd, 1) != 0) return Fault::Device;
    ::SetStdHandle(STD_INPUT_HANDLE, reinterpret_cast<HANDLE>(::_get_osfhandle(0)));
    ::SetStdHandle(STD_OUTPUT_HANDLE, reinterpret_cast<HANDLE>(::_get_osfhandle(1)));
    return Fault::None;
}

} // namespace

Fault Use_Handle_As_Standard(long long handle, bool serial) {
    if (handle <= 0) return Fault::Use;
    // A SOCKET is as wide as a pointer: kept whole, never cut to 32 bits.
    const HANDLE given = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(handle));
    const bool fits = serial ? ::GetFileType(given) == FILE_TYPE_CHAR : windows::Is_Socket(given);
    if (!fits) return Fault::Use;
    return As_Standard(given);
}

Fault Connect_Loopback_As_Standard(int port) {
    if (port <= 0 || port > 65535) return Fault::Use;
    WSADATA data;
    if (::WSAStartup(MAKEWORD(2, 2), &data) != 0) return Fault::Device;
    // Without WSA_FLAG_OVERLAPPED, so that it serves as a standard handle.
    const SOCKET socket = ::WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, 0);
    if (socket == INVALID_SOCKET) return Fault::Device;
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(static_cast<u_short>(port));
    where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(socket, reinterpret_cast<const sockaddr*>(&where), sizeof where) != 0) {
        ::closesocket(socket);
        return Fault::Use;
    }
    return As_Standard(reinterpret_cast<HANDLE>(socket));
}

bool Input_Is_Terminal() {
    DWORD mode = 0;
    return ::GetConsoleMode(::GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}

Set_Id Drop_Set_Id_Rights() {
    return Set_Id::None; // no program on Windows runs with rights its starter lacks
}

Fault Write_All(int fd, std::string_view bytes) {
    const HANDLE handle = Handle_Of(fd);
    if (handle == INVALID_HANDLE_VALUE) return Fault::Device;
    if (windows::Is_Socket(handle)) {
        const SOCKET socket = reinterpret_cast<SOCKET>(handle);
        while (!bytes.empty()) {
            const int size = bytes.size() > (1u << 30) ? (1 << 30) : static_cast<int>(bytes.size());
            const int sent = ::send(socket, bytes.data(), size, 0);
            const int error = sent == SOCKET_ERROR ? ::WSAGetLastError() : 0;
            // Wine's send refuses a socket the process inherited, which takes WriteFile.
            if (error == WSAENOTSOCK)
                return Write_Handle(handle, bytes) ? Fault::None : Fault::Device;
            if (error == WSAEWOULDBLOCK) {
                // A non-blocking socket whose send buffer is full: a slow caller, not a fault.
                fd_set ready;
                FD_ZERO(&ready);
                FD_SET(socket, &ready);
                if (::select(0, nullptr, &ready, nullptr, nullptr) == SOCKET_ERROR)
                    return Fault::Device;
                continue;
            }
            if (error == WSAEINTR) continue;
            if (sent <= 0) return Fault::Device;
            bytes.remove_prefix(static_cast<std::size_t>(sent));
        }
        return Fault::None;
    }
    if (Console_Without_Escapes(handle))
        return Write_Console_Without_Escapes(handle, bytes) ? Fault::None : Fault::Device;
    return Write_Handle(handle, bytes) ? Fault::None : Fault::Device;
}

std::string Clear_Screen_Sequence(bool home) {
    // SGR 0;37;40 is light grey on black; ED 2 erases the whole display; CUP 1;1 is home.
    std::string sequence = "\x1b[0;37;40m\x1b[2J";
    if (home) sequence += "\x1b[1;1H";
    return sequence;
}

int Today_Weekday() {
    // The local time of Windows itself (under wine it follows TZ in its POSIX form, which the C
    // runtime's localtime misreads).
    SYSTEMTIME now{};
    ::GetLocalTime(&now);
    return now.wDayOfWeek;
}

void Delay(double seconds) {
    if (seconds <= 0) return;
    ::Sleep(static_cast<DWORD>(seconds * 1000 + 0.5));
}

std::vector<std::string> Command_Words(int argc, const char* const* argv) {
    std::vector<std::string> words;
    // The runtime's argv is in the ANSI code page, which cannot hold every name: the same
    // split of the UTF-16 command line gives the words in UTF-8. Words that are not the
    // runtime's own argv (a caller that built them itself) are taken as they are: the command
    // line's words are taken only where each one in the ANSI code page is argv's word.
    int count = 0;
    LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    bool from_command_line = wide != nullptr && count == argc;
    for (int i = 1; from_command_line && i < argc; ++i) {
        const int size =
            ::WideCharToMultiByte(CP_ACP, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
        std::string ansi(size > 0 ? static_cast<std::size_t>(size) : 0, '\0');
        if (size > 0)
            ::WideCharToMultiByte(CP_ACP, 0, wide[i], -1, ansi.data(), size, nullptr, nullptr);
        if (!ansi.empty()) ansi.pop_back(); // its NUL
        from_command_line = argv[i] != nullptr && ansi == argv[i];
    }
    for (int i = 1; i < argc && words.size() < 30; ++i)
        words.push_back(from_command_line ? windows::Narrow(wide[i]) : std::string(argv[i]));
    if (wide != nullptr) ::LocalFree(wide);
    return words;
}

} // namespace platform
