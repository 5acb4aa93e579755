#include "platform/Operator_Log.hpp"

#include <cstdio>

#include "platform/windows/Windows_Host.hpp"

namespace platform {

using windows::Narrow;
using windows::Wide;

std::optional<std::string> Environment_Value(const char* name) {
    std::wstring wide_name;
    if (!Wide(name, wide_name)) return std::nullopt;
    // In UTF-16, so a value in any script arrives whole rather than in the ANSI code page.
    std::wstring value(256, L'\0');
    for (;;) {
        ::SetLastError(ERROR_SUCCESS);
        const DWORD n = ::GetEnvironmentVariableW(wide_name.c_str(), value.data(),
                                                  static_cast<DWORD>(value.size()));
        if (n == 0) {
            if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
            return std::string();
        }
        if (n < value.size()) {
            value.resize(n);
            return Narrow(value);
        }
        value.resize(n);
    }
}

std::string Local_Time_Stamp() {
    // The offset is what separates local time from UTC now, so it follows whatever zone Windows
    // (or TZ, under wine) says, daylight saving included.
    FILETIME utc_file{};
    ::GetSystemTimeAsFileTime(&utc_file);
    SYSTEMTIME utc{};
    SYSTEMTIME local{};
    ::FileTimeToSystemTime(&utc_file, &utc);
    ::GetLocalTime(&local);
    FILETIME local_file{};
    FILETIME utc_again{};
    if (::SystemTimeToFileTime(&local, &local_file) == 0 ||
        ::SystemTimeToFileTime(&utc, &utc_again) == 0)
        return "-";
    auto ticks = [](const FILETIME& time) {
        return static_cast<long long>((static_cast<unsigned long long>(time.dwHighDateTime) << 32) |
                                      time.dwLowDateTime);
    };
    const long long seconds = (ticks(local_file) - ticks(utc_again)) / 10'000'000;
    long long minutes = (seconds >= 0 ? seconds + 30 : seconds - 30) / 60;
    const char sign = minutes < 0 ? '-' : '+';
    if (minutes < 0) minutes = -minutes;
    char text[64];
    std::snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02u%c%02lld:%02lld", local.wYear,
                  local.wMonth, local.wDay, local.wHour, local.wMinute, local.wSecond, sign,
                  minutes / 60, minutes % 60);
    return text;
}

long Process_Id() {
    return static_cast<long>(::GetCurrentProcessId());
}

std::string User_Name() {
    wchar_t name[257];
    DWORD size = 257;
    if (::GetUserNameW(name, &size) == 0 || size == 0) return {};
    return Narrow(std::wstring_view(name, size - 1));
}

std::string Working_Directory() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetCurrentDirectoryW(static_cast<DWORD>(path.size()), path.data());
        if (n == 0) return {};
        if (n < path.size()) {
            path.resize(n);
            return Narrow(path);
        }
        path.resize(n);
    }
}

std::string Append_Line(const std::string& path, std::string_view line) {
    std::wstring name;
    if (!Wide(path, name)) return "cannot open " + path + ": not a valid name";
    // Append access alone: every write then goes to the end as one piece, whoever else appends.
    // The file takes its folder's permissions, as every new file on Windows does.
    const HANDLE file = ::CreateFileW(name.c_str(), FILE_APPEND_DATA | SYNCHRONIZE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return "cannot open " + path + ": error " + std::to_string(::GetLastError());
    if (::GetFileType(file) != FILE_TYPE_DISK) {
        ::CloseHandle(file);
        return "cannot open " + path + ": not a plain file";
    }
    // A read-only log is refused as Windows refuses it (wine lets root write it anyway).
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileInformationByHandle(file, &info) != 0 &&
        (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY)) {
        ::CloseHandle(file);
        return "cannot open " + path + ": error " + std::to_string(ERROR_ACCESS_DENIED);
    }
    DWORD written = 0;
    const BOOL ok =
        ::WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    const DWORD error = ::GetLastError();
    ::CloseHandle(file);
    if (ok == 0) return "cannot write " + path + ": error " + std::to_string(error);
    if (written != line.size()) return "short write to " + path;
    return {};
}

bool Warn_System_Log(std::string_view message) {
    // The Windows event log is where an operator looks for a service's trouble, as syslog on
    // POSIX: the Application log, source "tollvane". A debugger or DebugView sees the same line
    // through OutputDebugString. Neither goes near the process's own handles.
    std::wstring text;
    if (!Wide(message, text)) text = L"(a message that was not valid UTF-8)";
    bool reported = false;
    if (const HANDLE source = ::RegisterEventSourceW(nullptr, L"tollvane"); source != nullptr) {
        LPCWSTR strings[] = {text.c_str()};
        reported = ::ReportEventW(source, EVENTLOG_WARNING_TYPE, 0, 0, nullptr, 1, 0, strings,
                                  nullptr) != 0;
        ::DeregisterEventSource(source);
    }
    ::OutputDebugStringW((L"tollvane: " + text).c_str());
    return reported;
}

} // namespace platform
