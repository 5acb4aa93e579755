// The Windows build's test helpers: scratch folders, and the built programs on anonymous pipes
// (what a BBS on Windows hands a door), started with CreateProcess.
#include "support/Test_Support.hpp"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <thread>

#include "lang/Text_IO.hpp"

namespace test_support {
namespace {

using Clock = std::chrono::steady_clock;

std::wstring Wide(const std::string& text) {
    if (text.empty()) return {};
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                        nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
    return wide;
}

// One word of a command line, quoted so that the C runtime's split gives it back exactly.
std::wstring Quoted(const std::wstring& word) {
    if (!word.empty() && word.find_first_of(L" \t\n\v\"") == std::wstring::npos) return word;
    std::wstring quoted = L"\"";
    for (auto at = word.begin();; ++at) {
        std::size_t backslashes = 0;
        while (at != word.end() && *at == L'\\') {
            ++at;
            ++backslashes;
        }
        if (at == word.end()) {
            quoted.append(backslashes * 2, L'\\');
            break;
        }
        if (*at == L'"') {
            quoted.append(backslashes * 2 + 1, L'\\');
        } else {
            quoted.append(backslashes, L'\\');
        }
        quoted.push_back(*at);
    }
    quoted.push_back(L'"');
    return quoted;
}

void Pipe(HANDLE& read_end, HANDLE& write_end, bool child_reads) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    if (::CreatePipe(&read_end, &write_end, &inherit, 0) == 0)
        throw std::runtime_error("CreatePipe failed");
    // Only the child's end is inherited.
    ::SetHandleInformation(child_reads ? write_end : read_end, HANDLE_FLAG_INHERIT, 0);
}

void Drain(HANDLE from, std::string& into) {
    char buffer[4096];
    DWORD n = 0;
    while (::ReadFile(from, buffer, sizeof buffer, &n, nullptr) && n > 0)
        into.append(buffer, n);
}

Run_Result Run(const std::string& program, const std::vector<std::string>& args,
               const std::string& input, const std::string& cwd, double timeout,
               HANDLE given_in, HANDLE given_out) {
    std::wstring command = Quoted(Wide(program));
    for (const auto& word : args)
        command += L" " + Quoted(Wide(word));
    HANDLE in_read = nullptr, in_write = nullptr, out_read = nullptr, out_write = nullptr,
           err_read = nullptr, err_write = nullptr;
    if (given_in == nullptr) Pipe(in_read, in_write, true);
    if (given_out == nullptr) Pipe(out_read, out_write, false);
    Pipe(err_read, err_write, false);
    if (given_in != nullptr) ::SetHandleInformation(given_in, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    if (given_out != nullptr)
        ::SetHandleInformation(given_out, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = given_in != nullptr ? given_in : in_read;
    startup.hStdOutput = given_out != nullptr ? given_out : out_write;
    startup.hStdError = err_write;
    PROCESS_INFORMATION process{};
    const std::wstring folder = Wide(cwd);
    const auto start = Clock::now();
    const BOOL started =
        ::CreateProcessW(Wide(program).c_str(), command.data(), nullptr, nullptr, TRUE,
                         CREATE_NO_WINDOW, nullptr, folder.empty() ? nullptr : folder.c_str(),
                         &startup, &process);
    for (HANDLE child_end : {in_read, out_write, err_write})
        if (child_end != nullptr) ::CloseHandle(child_end);
    if (!started) {
        for (HANDLE ours : {in_write, out_read, err_read})
            if (ours != nullptr) ::CloseHandle(ours);
        throw std::runtime_error("CreateProcess failed for " + program);
    }
    ::CloseHandle(process.hThread);
    Run_Result result;
    std::thread feeder([&] {
        if (in_write == nullptr) return;
        std::size_t fed = 0;
        while (fed < input.size()) {
            DWORD n = 0;
            if (!::WriteFile(in_write, input.data() + fed, static_cast<DWORD>(input.size() - fed),
                             &n, nullptr))
                break;
            fed += n;
        }
        ::CloseHandle(in_write); // then the end of input follows
    });
    std::thread out_reader([&] {
        if (out_read != nullptr) Drain(out_read, result.out);
    });
    std::thread err_reader([&] { Drain(err_read, result.err); });
    const DWORD waited = ::WaitForSingleObject(process.hProcess, static_cast<DWORD>(timeout * 1000));
    if (waited != WAIT_OBJECT_0) {
        result.timed_out = true;
        ::TerminateProcess(process.hProcess, 255);
        ::WaitForSingleObject(process.hProcess, INFINITE);
    }
    DWORD code = 0;
    ::GetExitCodeProcess(process.hProcess, &code);
    ::CloseHandle(process.hProcess);
    feeder.join();
    out_reader.join();
    err_reader.join();
    if (out_read != nullptr) ::CloseHandle(out_read);
    ::CloseHandle(err_read);
    result.status = result.timed_out ? -1 : static_cast<int>(code);
    result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return result;
}

} // namespace

Temp_Dir::Temp_Dir() {
    std::random_device noise;
    const auto base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[32];
        std::snprintf(name, sizeof name, "tollvane-test-%08x", static_cast<unsigned>(noise()));
        std::error_code error;
        const auto path = base / name;
        if (std::filesystem::create_directory(path, error)) {
            path_ = path.string();
            return;
        }
    }
    throw std::runtime_error("cannot make a scratch folder");
}

Temp_Dir::~Temp_Dir() {
    std::error_code ignored;
    // Tests may mark files read-only; that would keep them from going.
    for (auto& entry : std::filesystem::recursive_directory_iterator(path_, ignored))
        ::SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
    std::filesystem::remove_all(path_, ignored);
}

void Temp_Dir::Write(const std::string& name, const std::string& bytes) const {
    Write_File(File(name), bytes);
}
std::string Temp_Dir::Read(const std::string& name) const {
    return Read_File(File(name));
}
bool Temp_Dir::Exists(const std::string& name) const {
    return std::filesystem::exists(Wide(File(name)));
}
std::vector<std::string> Temp_Dir::Names() const {
    std::vector<std::string> names;
    for (auto& entry : std::filesystem::directory_iterator(path_)) {
        const auto name = entry.path().filename().u8string();
        names.emplace_back(name.begin(), name.end());
    }
    std::sort(names.begin(), names.end());
    return names;
}

Run_Result Run_Program(const std::string& program, const std::vector<std::string>& args,
                       const std::string& input, const std::string& cwd, double timeout) {
    return Run(program, args, input, cwd, timeout, nullptr, nullptr);
}

Run_Result Run_Program_With_Handles(const std::string& program,
                                    const std::vector<std::string>& args, const std::string& cwd,
                                    void* in_handle, void* out_handle, double timeout) {
    return Run(program, args, {}, cwd, timeout, static_cast<HANDLE>(in_handle),
               static_cast<HANDLE>(out_handle));
}

std::string With_Console(const std::string& input, const std::function<void()>& body) {
    lang::Flush_Standard_Output();
    std::fflush(stdout);
    // Two scratch files as standard input and output, gone when closed.
    const Temp_Dir scratch;
    auto open = [](const std::string& path) {
        const HANDLE file = ::CreateFileW(Wide(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                          nullptr, CREATE_ALWAYS,
                                          FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE,
                                          nullptr);
        if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot stage " + path);
        return ::_open_osfhandle(reinterpret_cast<intptr_t>(file), _O_BINARY);
    };
    const int in_fd = open(scratch.File("in"));
    const int out_fd = open(scratch.File("out"));
    const HANDLE in_handle = reinterpret_cast<HANDLE>(::_get_osfhandle(in_fd));
    const HANDLE out_handle = reinterpret_cast<HANDLE>(::_get_osfhandle(out_fd));
    DWORD n = 0;
    if (!input.empty() &&
        (!::WriteFile(in_handle, input.data(), static_cast<DWORD>(input.size()), &n, nullptr) ||
         n != input.size()))
        throw std::runtime_error("cannot stage input");
    ::SetFilePointer(in_handle, 0, nullptr, FILE_BEGIN);
    const int saved_in = ::_dup(0), saved_out = ::_dup(1);
    ::_dup2(in_fd, 0);
    ::_dup2(out_fd, 1);
    auto restore = [&] {
        try {
            lang::Flush_Standard_Output();
        } catch (...) {
        }
        ::_dup2(saved_in, 0);
        ::_dup2(saved_out, 1);
        ::_close(saved_in);
        ::_close(saved_out);
        ::_close(in_fd);
    };
    try {
        body();
    } catch (...) {
        restore();
        ::_close(out_fd);
        throw;
    }
    restore();
    std::string output;
    ::SetFilePointer(out_handle, 0, nullptr, FILE_BEGIN);
    char buffer[4096];
    while (::ReadFile(out_handle, buffer, sizeof buffer, &n, nullptr) && n > 0)
        output.append(buffer, n);
    ::_close(out_fd);
    return output;
}

} // namespace test_support
