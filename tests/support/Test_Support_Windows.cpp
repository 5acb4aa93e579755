// The Windows build's test helpers: scratch folders, and the built programs on anonymous pipes
// (what a BBS on Windows hands a door), started with CreateProcess.
#include "support/Test_Support.hpp"

#include <winsock2.h> // before windows.h, which would bring in the old one

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cwctype>
#include <filesystem>
#include <mutex>
#include <random>
#include <stdexcept>
#include <thread>

#include "lang/Text_IO.hpp"

namespace test_support {
namespace {

using Clock = std::chrono::steady_clock;

// The input is read as UTF-8. The first call counts and the second fills; with an explicit length
// no terminator is counted. Empty text returns early, because the call fails for a length of 0.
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
    // An empty word must go on to be quoted, or it would vanish from the command line.
    if (!word.empty() && word.find_first_of(L" \t\n\v\"") == std::wstring::npos) return word;
    std::wstring quoted = L"\"";
    // The loop ends by the break at the end of the word. Backslashes are counted in runs, because
    // what they mean depends on what follows the run.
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
            // Two for each backslash and one more for the quote itself: one backslash before a
            // quote becomes three.
            quoted.append(backslashes * 2 + 1, L'\\');
        } else {
            quoted.append(backslashes, L'\\');
        }
        quoted.push_back(*at);
    }
    quoted.push_back(L'"');
    return quoted;
}

// Both ends are created inheritable and ours is then taken back. If the child inherited our write
// end of its input, that input would not end when we close ours.
void Pipe(HANDLE& read_end, HANDLE& write_end, bool child_reads) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    if (::CreatePipe(&read_end, &write_end, &inherit, 0) == 0)
        throw std::runtime_error("CreatePipe failed");
    // Only the child's end is inherited.
    ::SetHandleInformation(child_reads ? write_end : read_end, HANDLE_FLAG_INHERIT, 0);
}

// Blocks until the write ends are closed and ReadFile fails, so our own copy of the child's end
// must be closed for this to return.
void Drain(HANDLE from, std::string& into) {
    char buffer[4096];
    DWORD n = 0;
    while (::ReadFile(from, buffer, sizeof buffer, &n, nullptr) && n > 0)
        into.append(buffer, n);
}

// Names of the environment compare without regard to case on Windows.
bool Same_Name(std::wstring_view a, std::wstring_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](wchar_t x, wchar_t y) { return std::towupper(x) == std::towupper(y); });
}

// For PATH=C:\x this gives PATH, and for =C:=C:\x it gives =C:. The result is a view into entry
// and must not outlive it.
std::wstring_view Name_Of(std::wstring_view entry) {
    // An entry such as "=C:=C:\x" keeps its leading '=' in its name.
    return entry.substr(0, entry.find(L'=', 1));
}

// Our environment with the change made, as CreateProcess takes it: entries ended by NULs,
// then one more.
std::wstring Environment_Block(const Environment_Change& change) {
    // Collects the names to drop, whether unset or about to be set anew, so a new setting takes
    // the old one's place instead of standing beside it.
    std::vector<std::wstring> taken_out;
    for (const auto& name : change.unset)
        taken_out.push_back(Wide(name));
    std::vector<std::wstring> put_in;
    for (const auto& setting : change.settings) {
        put_in.push_back(Wide(setting));
        // emplace_back makes a string of its own from the view, because put_in may move its
        // strings as it grows.
        taken_out.emplace_back(Name_Of(put_in.back()));
    }
    std::wstring block;
    wchar_t* const ours = ::GetEnvironmentStringsW();
    for (const wchar_t* entry = ours; entry != nullptr && *entry != L'\0';
         entry += std::wcslen(entry) + 1) {
        const std::wstring_view name = Name_Of(entry);
        if (std::none_of(taken_out.begin(), taken_out.end(),
                         [&](const std::wstring& out) { return Same_Name(name, out); }))
            block.append(entry).push_back(L'\0');
    }
    if (ours != nullptr) ::FreeEnvironmentStringsW(ours);
    for (const auto& entry : put_in)
        block.append(entry).push_back(L'\0');
    block.push_back(L'\0');
    return block;
}

std::wstring Command_Line(const std::string& program, const std::vector<std::string>& args) {
    std::wstring command = Quoted(Wide(program));
    for (const auto& word : args)
        command += L" " + Quoted(Wide(word));
    return command;
}

// The one runner behind Run_Program, Run_Program_With_Handles and Run_Program_In. A null given
// handle gets a pipe, and a null environment passes ours on. Standard error goes to a pipe in
// either case.
Run_Result Run(const std::string& program, const std::vector<std::string>& args,
               const std::string& input, const std::string& cwd, double timeout, HANDLE given_in,
               HANDLE given_out, const Environment_Change* environment = nullptr) {
    // Kept in a local string because CreateProcessW may write into the command line it is given.
    std::wstring command = Command_Line(program, args);
    std::wstring block;
    if (environment != nullptr) block = Environment_Block(*environment);
    HANDLE in_read = nullptr, in_write = nullptr, out_read = nullptr, out_write = nullptr,
           err_read = nullptr, err_write = nullptr;
    if (given_in == nullptr) Pipe(in_read, in_write, true);
    if (given_out == nullptr) Pipe(out_read, out_write, false);
    Pipe(err_read, err_write, false);
    // A caller's handle may not be inheritable yet, and without that the child could not use it.
    // It stays the caller's to close.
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
                         CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT,
                         environment != nullptr ? block.data() : nullptr,
                         folder.empty() ? nullptr : folder.c_str(), &startup, &process);
    // Our copies of the child's ends go once it has its own; while we held a write end, the
    // readers below would wait without end. Given handles are not in the list.
    for (HANDLE child_end : {in_read, out_write, err_write})
        if (child_end != nullptr) ::CloseHandle(child_end);
    if (!started) {
        for (HANDLE ours : {in_write, out_read, err_read})
            if (ours != nullptr) ::CloseHandle(ours);
        throw std::runtime_error("CreateProcess failed for " + program);
    }
    ::CloseHandle(process.hThread);
    Run_Result result;
    // A thread for each pipe, so that a full one cannot hold up the others: a program that writes
    // much before it reads would otherwise block, and we with it.
    std::thread feeder([&] {
        if (in_write == nullptr) return;
        std::size_t fed = 0;
        while (fed < input.size()) {
            DWORD n = 0;
            // Fails once the program has ended or closed its input; the rest of the input is then
            // dropped.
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
    // TerminateProcess may return before the process is gone, hence the second wait.
    if (waited != WAIT_OBJECT_0) {
        result.timed_out = true;
        ::TerminateProcess(process.hProcess, 255);
        ::WaitForSingleObject(process.hProcess, INFINITE);
    }
    DWORD code = 0;
    ::GetExitCodeProcess(process.hProcess, &code);
    ::CloseHandle(process.hProcess);
    // The program's end closes its pipe ends, which lets the threads finish. They must be joined
    // before result is returned and before the handles they read are closed.
    feeder.join();
    out_reader.join();
    err_reader.join();
    if (out_read != nullptr) ::CloseHandle(out_read);
    ::CloseHandle(err_read);
    // The 255 given to TerminateProcess is not reported. A crash shows as its exception code made
    // an int: 0xC0000005 reads as -1073741819. Nothing here sets result.signal, which stays 0.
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
        // This is false for a name that already exists as well as on an error, so either leads to
        // another random name, up to 100 tries.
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
    // With a null in_handle the empty input means a pipe that ends at once; with a given one the
    // input is not used. The result's out stays empty when out_handle is given.
    return Run(program, args, {}, cwd, timeout, static_cast<HANDLE>(in_handle),
               static_cast<HANDLE>(out_handle));
}

Run_Result Run_Program_In(const Environment_Change& environment, const std::string& program,
                          const std::vector<std::string>& args, const std::string& input,
                          const std::string& cwd, double timeout) {
    return Run(program, args, input, cwd, timeout, nullptr, nullptr, &environment);
}

// Lives on the heap at a fixed address, because the reader thread keeps a pointer to it. caller
// tells the two forms apart: INVALID_SOCKET means pipes. lock guards screen and output_ended,
// which the reader writes and the test's thread reads.
struct Live_Program::State {
    HANDLE process = nullptr;
    HANDLE send = nullptr;          // the program's standard input, our end
    HANDLE receive = nullptr;       // its standard output (and error), our end
    SOCKET caller = INVALID_SOCKET; // or both at once: the caller's end of the connection
    std::thread reader;
    mutable std::mutex lock;
    std::string screen;
    bool output_ended = false;
};

void Connect_Loopback(std::uintptr_t& caller, std::uintptr_t& bbs) {
    WSADATA data;
    // Winsock counts these calls, and a WSACleanup belongs to each; ~Live_Program makes the one
    // for its own connection.
    if (::WSAStartup(MAKEWORD(2, 2), &data) != 0) throw std::runtime_error("WSAStartup failed");
    const SOCKET listener = ::WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, 0);
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // where starts with port 0, so bind picks a free one and getsockname writes it back for the
    // connect below.
    int length = sizeof where;
    if (listener == INVALID_SOCKET ||
        ::bind(listener, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0 ||
        ::listen(listener, 1) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&where), &length) != 0)
        throw std::runtime_error("cannot listen on the loopback");
    // connect can finish before accept is called, as the listener's queue holds the connection;
    // that lets one thread make both ends.
    caller = ::WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, 0);
    if (caller == INVALID_SOCKET ||
        ::connect(caller, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0)
        throw std::runtime_error("cannot connect on the loopback");
    bbs = ::accept(listener, nullptr, nullptr);
    ::closesocket(listener);
    if (bbs == INVALID_SOCKET) throw std::runtime_error("accept failed");
}

Live_Program::Live_Program(const Environment_Change& environment, const std::string& program,
                           const std::vector<std::string>& args, const std::string& cwd,
                           bool on_socket)
    : state_(std::make_unique<State>()) {
    HANDLE in_read = nullptr, out_write = nullptr;
    SOCKET bbs = INVALID_SOCKET;
    if (on_socket) {
        Connect_Loopback(state_->caller, bbs);
        // One socket serves for input, output and error, so in_read and out_write are the same
        // handle, closed once with closesocket.
        in_read = out_write = reinterpret_cast<HANDLE>(bbs);
        ::SetHandleInformation(in_read, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    } else {
        Pipe(in_read, state_->send, true);
        Pipe(state_->receive, out_write, false);
    }
    std::wstring command = Command_Line(program, args);
    std::wstring block = Environment_Block(environment);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in_read;
    startup.hStdOutput = out_write;
    startup.hStdError = out_write;
    PROCESS_INFORMATION process{};
    const std::wstring folder = Wide(cwd);
    const BOOL started =
        ::CreateProcessW(Wide(program).c_str(), command.data(), nullptr, nullptr, TRUE,
                         CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT, block.data(),
                         folder.empty() ? nullptr : folder.c_str(), &startup, &process);
    // Only the child keeps its ends, so its output ends when it does.
    if (on_socket) {
        ::closesocket(bbs);
    } else {
        ::CloseHandle(in_read);
        ::CloseHandle(out_write);
    }
    // The destructor does not run for a constructor that throws, so our ends are closed here. The
    // reader starts after this point, so there is no thread to join.
    if (!started) {
        if (on_socket) {
            ::closesocket(state_->caller);
        } else {
            ::CloseHandle(state_->send);
            ::CloseHandle(state_->receive);
        }
        throw std::runtime_error("CreateProcess failed for " + program);
    }
    ::CloseHandle(process.hThread);
    state_->process = process.hProcess;
    State* const state = state_.get();
    state_->reader = std::thread([state] {
        char buffer[4096];
        for (;;) {
            DWORD n = 0;
            if (state->caller != INVALID_SOCKET) {
                // recv gives 0 for an orderly close and a negative value for a reset; both end the
                // output, as a failed ReadFile does for a pipe.
                const int got = ::recv(state->caller, buffer, sizeof buffer, 0);
                if (got <= 0) break;
                n = static_cast<DWORD>(got);
            } else if (!::ReadFile(state->receive, buffer, sizeof buffer, &n, nullptr) || n == 0) {
                break;
            }
            // Locked for the append alone: holding it through the blocking read would stall Screen
            // and Expect until the program wrote again.
            const std::lock_guard<std::mutex> hold(state->lock);
            state->screen.append(buffer, n);
        }
        const std::lock_guard<std::mutex> hold(state->lock);
        state->output_ended = true;
    });
}

Live_Program::~Live_Program() {
    // The order matters: the program must be gone before the join, or the reader could wait on,
    // and the reader must be done before the handle it reads is closed.
    if (Running()) ::TerminateProcess(state_->process, 255);
    ::WaitForSingleObject(state_->process, INFINITE);
    if (state_->send != nullptr) ::CloseHandle(state_->send);
    state_->reader.join(); // its output ends with the program
    if (state_->caller != INVALID_SOCKET) {
        ::closesocket(state_->caller);
        ::WSACleanup();
    } else {
        ::CloseHandle(state_->receive);
    }
    ::CloseHandle(state_->process);
}

bool Live_Program::Expect(const std::string& text, double timeout) {
    const auto start = Clock::now();
    // Each round searches a copy of the whole screen so far, so earlier text matches at once. A
    // program that has ended is not noticed: the timeout still runs out.
    while (Screen().find(text) == std::string::npos) {
        if (std::chrono::duration<double>(Clock::now() - start).count() > timeout) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

void Live_Program::Send(const std::string& bytes) {
    if (state_->caller != INVALID_SOCKET) {
        if (::send(state_->caller, bytes.data(), static_cast<int>(bytes.size()), 0) !=
            static_cast<int>(bytes.size()))
            throw std::runtime_error("send failed");
        return;
    }
    DWORD n = 0;
    if (!::WriteFile(state_->send, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr) ||
        n != bytes.size())
        throw std::runtime_error("write failed");
}

bool Live_Program::Running() const {
    return ::WaitForSingleObject(state_->process, 0) == WAIT_TIMEOUT;
}

int Live_Program::Wait(double timeout) {
    // -1 leaves the program running, so Wait can be called again.
    if (::WaitForSingleObject(state_->process, static_cast<DWORD>(timeout * 1000)) != WAIT_OBJECT_0)
        return -1;
    // The output a program wrote before it ended is all in once the pipe reports its end.
    const auto start = Clock::now();
    for (;;) {
        {
            // The inner block frees the lock before the sleep, as the reader needs it to set
            // output_ended.
            const std::lock_guard<std::mutex> hold(state_->lock);
            if (state_->output_ended) break;
        }
        // A child of the program may hold the output open after it, so the wait stops after 5 s
        // and the exit code is given all the same.
        if (std::chrono::duration<double>(Clock::now() - start).count() > 5) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    DWORD code = 0;
    ::GetExitCodeProcess(state_->process, &code);
    return static_cast<int>(code);
}

std::string Live_Program::Screen() const {
    // Returns a copy, because the reader may append as soon as the lock is free.
    const std::lock_guard<std::mutex> hold(state_->lock);
    return state_->screen;
}

File_Identity Identity_Of(const std::string& path) {
    // Asking for attributes alone, with full sharing, works while others have the file open; the
    // backup flag lets folders be opened too.
    const HANDLE file = ::CreateFileW(Wide(path).c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("no file " + path);
    BY_HANDLE_FILE_INFORMATION info{};
    const BOOL known = ::GetFileInformationByHandle(file, &info);
    ::CloseHandle(file);
    if (!known) throw std::runtime_error("no file information for " + path);
    // The cast comes before the shift, as shifting a 32-bit value by 32 is undefined: high 1 and
    // low 2 give 0x100000002.
    return {info.dwVolumeSerialNumber,
            (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow,
            info.nNumberOfLinks};
}

bool Held_Open(const std::string& path) {
    const HANDLE file = ::CreateFileW(Wide(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    // Only a sharing violation counts as held; a missing file gives false.
    if (file == INVALID_HANDLE_VALUE) return ::GetLastError() == ERROR_SHARING_VIOLATION;
    ::CloseHandle(file);
    return false;
}

std::string With_Console(const std::string& input, const std::function<void()>& body) {
    lang::Flush_Standard_Output();
    std::fflush(stdout);
    // Two scratch files as standard input and output, gone when closed.
    const Temp_Dir scratch;
    // The descriptor takes over the handle, so _close closes both and the file is then deleted.
    // Binary mode keeps line ends as written.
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
    // The flush comes while descriptor 1 still leads to the scratch file, so text held back is
    // captured. Its failure is swallowed so that the descriptors are put back and body's own
    // exception gets through.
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
    // Its flush may add the last bytes, so it comes before reading. The seek is needed because
    // out_fd shares its position with the descriptor body wrote through.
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
