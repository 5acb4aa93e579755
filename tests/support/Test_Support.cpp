/*
 * Starts programs for tests and talks to them over pipes, a socket pair or a pseudo-terminal, and
 * supplies scratch directories, byte-exact file access and capture of the test process's own
 * console. Each launcher builds its argument array before fork, then the child redirects
 * descriptors 0 to 2, changes directory, resets signals and calls execv. The parent gathers output
 * in short polls against a deadline, so a silent or stuck program ends in a timeout, not a hang.
 * In the two interactive classes a stored status of -2 means the child has not been reaped yet;
 * their destructors kill and reap it in that case.
 */
#include "support/Test_Support.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#ifndef _WIN32
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "lang/Text_IO.hpp"

namespace test_support {
#ifndef _WIN32
namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The returned pointers point into storage, so storage must outlive their use. It is filled
// completely before the first pointer is taken, because a later push_back could move the strings.
// The closing null pointer is what execv needs to find the end.
std::vector<char*> Argv(const std::string& program, const std::vector<std::string>& args,
                        std::vector<std::string>& storage) {
    storage.clear();
    storage.push_back(program);
    storage.insert(storage.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& s : storage)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    return argv;
}

// Packs three outcomes into one int: an exit code of 0 to 255, -1 for a timeout, and for death by
// a signal its number negated, less 1000. Signal 11 gives -11 - 1000 = -1011, which Run_Program
// turns back into 11.
int Wait_Pid(int pid, double timeout, bool& timed_out) {
    const int status = Wait_Or_Kill(pid, timeout, &timed_out);
    if (timed_out) return -1;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return -WTERMSIG(status) - 1000;
}

// In a child before exec: the test process may ignore SIGPIPE (Run_Program does) or hold
// signals blocked, and both would pass to the program and hide how it behaves on its own.
void Default_Signals() {
    for (int signal_number : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP})
        std::signal(signal_number, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

} // namespace

// Polls every 2 ms without blocking. Past the timeout the child is killed and then reaped by a
// blocking wait, so no zombie stays behind. The status returned in that case is that of the kill,
// and only the flag tells it from a program that died by itself; the flag is written only on a
// timeout, so it must start out false.
int Wait_Or_Kill(int pid, double timeout, bool* timed_out) {
    const auto start = Clock::now();
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) != pid) {
        if (Since(start) > timeout) {
            if (timed_out) *timed_out = true;
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            break;
        }
        ::usleep(2000);
    }
    return status;
}

Temp_Dir::Temp_Dir() {
    // mkdtemp replaces the six X characters in this very buffer, so after the call pattern holds
    // the real directory name.
    std::string pattern =
        (std::filesystem::temp_directory_path() / "tollvane-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

Temp_Dir::~Temp_Dir() {
    std::error_code ignored;
    // Tests may take permissions away; give them back so everything can go.
    for (auto& entry : std::filesystem::recursive_directory_iterator(path_, ignored))
        ::chmod(entry.path().c_str(), 0700);
    ::chmod(path_.c_str(), 0700);
    // The overload with an error code reports a failed removal there instead of throwing from the
    // destructor.
    std::filesystem::remove_all(path_, ignored);
}

void Temp_Dir::Write(const std::string& name, const std::string& bytes) const {
    Write_File(File(name), bytes);
}
std::string Temp_Dir::Read(const std::string& name) const {
    return Read_File(File(name));
}
bool Temp_Dir::Exists(const std::string& name) const {
    return std::filesystem::exists(File(name));
}
// Lists the top level only, subdirectories included. Directory order is unspecified, so the names
// are sorted to let tests compare them with a fixed list.
std::vector<std::string> Temp_Dir::Names() const {
    std::vector<std::string> names;
    for (auto& entry : std::filesystem::directory_iterator(path_))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

#endif

std::string User_Record_Bytes(std::uint32_t balance_bits) {
    std::string bytes(733, '\0');
    // The literal is split after \x05 because a hex escape takes in every hex digit that follows,
    // and the A of ALICE is one. The byte 5 equals the number of letters in ALICE; the characters
    // after them are further filler in the record.
    const std::string name = "\x05"
                             "ALICEold-chars";
    bytes.replace(4, name.size(), name);
    // Fills the last 54 bytes with a changing pattern, cut to eight bits: byte 679 gets 4753 mod
    // 256 = 145. A shifted or zeroed tail therefore shows up in a comparison.
    for (std::size_t i = 679; i < 733; ++i)
        bytes[i] = static_cast<char>(i * 7);
    // Stores the lowest byte first whatever the host's byte order: 0x12345678 becomes 78 56 34 12.
    for (std::size_t k = 0; k < 4; ++k)
        bytes[Balance_Offset + k] = static_cast<char>((balance_bits >> (8 * k)) & 0xFF);
    return bytes;
}

// Names are UTF-8, on every host.
std::filesystem::path Path_Of(const std::string& name) {
    return std::filesystem::path(std::u8string(name.begin(), name.end()));
}

std::string Read_File(const std::string& path) {
    // Binary mode keeps CR LF pairs and Ctrl-Z as they are on hosts whose text mode would
    // translate them.
    std::ifstream in(Path_Of(path), std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

void Write_File(const std::string& path, const std::string& bytes) {
    std::ofstream out(Path_Of(path), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

#ifndef _WIN32 // the Windows build has its own, in Test_Support_Windows.cpp
// Device and inode number together identify a file, so two names with equal pairs are hard links
// to one file. stat follows symbolic links, so a link yields its target's identity.
File_Identity Identity_Of(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) throw std::runtime_error("no file " + path);
    return {static_cast<unsigned long long>(info.st_dev),
            static_cast<unsigned long long>(info.st_ino),
            static_cast<unsigned long long>(info.st_nlink)};
}

bool Have_Command(const std::string& command) {
    return std::system(("command -v " + command + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs a program to its end with input on its standard input, and collects both output streams
// separately. The loop ends when both streams have closed or the time is up; whatever was read
// until then stays in the result.
Run_Result Run_Program(const std::string& program, const std::vector<std::string>& args,
                       const std::string& input, const std::string& cwd, double timeout) {
    int in_pipe[2], out_pipe[2], err_pipe[2];
    if (::pipe(in_pipe) || ::pipe(out_pipe) || ::pipe(err_pipe))
        throw std::runtime_error("pipe failed");
    std::vector<std::string> storage;
    auto argv = Argv(program, args, storage);
    const auto start = Clock::now();
    const int pid = ::fork();
    if (pid == 0) {
        ::dup2(in_pipe[0], 0);
        ::dup2(out_pipe[1], 1);
        ::dup2(err_pipe[1], 2);
        // The child must drop its copy of the input pipe's write end too: while that stayed open,
        // its standard input would never reach end of file.
        for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]})
            ::close(fd);
        // A failed chdir shows up as exit status 126 and a failed execv as 127. _exit skips the
        // exit handlers and buffered output inherited from the test process.
        if (::chdir(cwd.c_str()) != 0) ::_exit(126);
        Default_Signals();
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(in_pipe[0]);
    ::close(out_pipe[1]);
    ::close(err_pipe[1]);
    // Feed input and read output together, so neither side can block the other.
    std::signal(SIGPIPE, SIG_IGN);
    std::size_t fed = 0;
    // With nothing to send, the write end is closed at once so that the program sees end of file.
    // Otherwise it is made non-blocking, because a write larger than the pipe's free space would
    // stall the loop while the program waits for its output to be read.
    if (input.empty())
        ::close(in_pipe[1]), in_pipe[1] = -1;
    else
        ::fcntl(in_pipe[1], F_SETFL, O_NONBLOCK);
    Run_Result result;
    bool out_open = true, err_open = true;
    while (out_open || err_open) {
        pollfd fds[3] = {
            {out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}, {in_pipe[1], POLLOUT, 0}};
        // poll skips entries with a negative descriptor, so a finished stream no longer wakes the
        // loop. The input entry relies on the same rule once in_pipe[1] is -1.
        if (!out_open) fds[0].fd = -1;
        if (!err_open) fds[1].fd = -1;
        // Each poll lasts at most about 0.2 s. The extra millisecond in its argument keeps a tiny
        // remainder from becoming a zero wait: 0.0004 s left gives 0 + 1 = 1 ms.
        const double left = timeout - Since(start);
        if (left <= 0) break;
        ::poll(fds, 3, static_cast<int>(std::min(left, 0.2) * 1000) + 1);
        char buffer[4096];
        for (int i = 0; i < 2; ++i) {
            // A hang-up counts as readable as well: once the writer has closed and the pipe is
            // empty, poll may report only POLLHUP, and the read returning 0 is what marks the
            // stream as finished.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n <= 0)
                (i == 0 ? out_open : err_open) = false;
            else
                (i == 0 ? result.out : result.err).append(buffer, static_cast<std::size_t>(n));
        }
        // An error event means the program closed its input. The write then fails, with SIGPIPE
        // ignored, and the pipe is closed while reading goes on, so a program that does not read
        // all its input still gets its output collected.
        if (in_pipe[1] >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
            const ssize_t n = ::write(in_pipe[1], input.data() + fed, input.size() - fed);
            if (n > 0) fed += static_cast<std::size_t>(n);
            if (n < 0 || fed == input.size()) ::close(in_pipe[1]), in_pipe[1] = -1;
        }
    }
    if (in_pipe[1] >= 0) ::close(in_pipe[1]);
    ::close(out_pipe[0]);
    ::close(err_pipe[0]);
    // Closed outputs do not prove that the program has exited, so it is still waited for, with at
    // least 0.1 s even when the loop used up the whole timeout.
    const int code = Wait_Pid(pid, std::max(0.1, timeout - Since(start)), result.timed_out);
    result.seconds = Since(start);
    if (code <= -1000) {
        result.signal = -(code + 1000);
        result.status = -1;
    } else {
        result.status = code;
    }
    return result;
}

struct Live_Program::State {
    int fd = -1;     // our end: the program's input and output
    int out_fd = -1; // its output, when on pipes
    int pid = -1;
    // -2 until the child is reaped, then its exit code, or -1 if a signal ended it.
    int status = -2;
    // Everything received so far, standard output and standard error merged. It is never trimmed,
    // so Expect also finds text that arrived before the call.
    std::string screen;
    // Waits up to timeout for output and does a single read of at most 4096 bytes; callers loop
    // for more.
    void Drain(double timeout) {
        pollfd ready{out_fd, POLLIN, 0};
        if (::poll(&ready, 1, static_cast<int>(timeout * 1000)) <= 0) return;
        char buffer[4096];
        const ssize_t n = ::read(out_fd, buffer, sizeof buffer);
        if (n > 0) screen.append(buffer, static_cast<std::size_t>(n));
        if (n == 0) ::usleep(static_cast<useconds_t>(timeout * 1e6)); // ended: callers wait on us
    }
};

Live_Program::Live_Program(const Environment_Change& environment, const std::string& program,
                           const std::vector<std::string>& args, const std::string& cwd,
                           bool on_socket)
    : state_(std::make_unique<State>()) {
    // All ends are opened close-on-exec, so the child needs no close calls: exec drops them, while
    // the copies that dup2 makes on 0, 1 and 2 do not inherit the flag.
    int in[2], out[2];
    if (on_socket) {
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, in) != 0)
            throw std::runtime_error("socketpair failed");
        out[0] = in[0];
        out[1] = in[1];
    } else if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    std::vector<std::string> storage;
    auto argv = Argv(program, args, storage);
    state_->pid = ::fork();
    if (state_->pid == 0) {
        // The program's ends: the socket's second end, or the pipes' ends it reads and writes.
        const int program_in = on_socket ? in[1] : in[0];
        const int program_out = on_socket ? in[1] : out[1];
        ::dup2(program_in, 0);
        ::dup2(program_out, 1);
        ::dup2(program_out, 2);
        if (::chdir(cwd.c_str()) != 0) ::_exit(126);
        // Removals come first, so a name that is both unset and set ends up set.
        for (const std::string& name : environment.unset)
            ::unsetenv(name.c_str());
        for (const std::string& setting : environment.settings) {
            // Splits at the first equals sign, so the value may contain others: A=b=c sets A to
            // b=c.
            const std::size_t equals = setting.find('=');
            ::setenv(setting.substr(0, equals).c_str(), setting.substr(equals + 1).c_str(), 1);
        }
        Default_Signals();
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    // The parent gives up the program's ends. If it kept them, reading would never report end of
    // file after the program has gone.
    if (on_socket) {
        ::close(in[1]);
        state_->fd = state_->out_fd = in[0];
    } else {
        ::close(in[0]);
        ::close(out[1]);
        state_->fd = in[1];
        state_->out_fd = out[0];
    }
}

Live_Program::~Live_Program() {
    if (state_->status == -2 && state_->pid > 0) {
        ::kill(state_->pid, SIGKILL);
        ::waitpid(state_->pid, nullptr, 0);
    }
    ::close(state_->fd);
    // On a socket both fields hold the same descriptor, which must be closed only once.
    if (state_->out_fd != state_->fd) ::close(state_->out_fd);
}

bool Live_Program::Expect(const std::string& text, double timeout) {
    const auto start = Clock::now();
    while (state_->screen.find(text) == std::string::npos) {
        if (Since(start) > timeout) return false;
        state_->Drain(0.05);
    }
    return true;
}

void Live_Program::Send(const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::write(state_->fd, bytes.data() + sent, bytes.size() - sent);
        if (n <= 0) throw std::runtime_error("write to the program failed");
        sent += static_cast<std::size_t>(n);
    }
}

// Not a pure query: the first call after the program ends reaps it and stores its status, which is
// possible in a const method because the state sits behind a pointer. Later calls answer from that
// status, since a child can be reaped only once.
bool Live_Program::Running() const {
    if (state_->status != -2) return false;
    int status = 0;
    if (::waitpid(state_->pid, &status, WNOHANG) != state_->pid) return true;
    state_->status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return false;
}

// Keeps reading while it waits, so the program cannot block on a full pipe. After the exit, five
// more reads pick up what was still in transit. A result of -1 means either a timeout or death by
// a signal; Running tells the two apart.
int Live_Program::Wait(double timeout) {
    const auto start = Clock::now();
    while (Running()) {
        if (Since(start) > timeout) return -1;
        state_->Drain(0.01);
    }
    for (int i = 0; i < 5; ++i)
        state_->Drain(0.01);
    return state_->status;
}

std::string Live_Program::Screen() const {
    return state_->screen;
}

Pty_Session::Pty_Session(const std::string& program, const std::vector<std::string>& args,
                         const std::string& cwd) {
    // The parent keeps the program's side open too. Through it the terminal's settings can be read
    // at any time, even after the program has ended. initial_ is taken before the fork, so it
    // holds the settings the program starts with.
    if (::openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0)
        throw std::runtime_error("openpty failed");
    ::tcgetattr(slave_, &initial_);
    std::vector<std::string> storage;
    auto argv = Argv(program, args, storage);
    pid_ = ::fork();
    // setsid must come before TIOCSCTTY, since only a session leader without a terminal can take
    // one as its controlling terminal. With that in place, an interrupt key sent through master_
    // can reach the program as a signal.
    if (pid_ == 0) {
        ::setsid();
        ::ioctl(slave_, TIOCSCTTY, 0);
        ::dup2(slave_, 0);
        ::dup2(slave_, 1);
        ::dup2(slave_, 2);
        ::close(master_);
        // If the descriptor is itself one of 0 to 2, closing it would take away a standard stream
        // just set up.
        if (slave_ > 2) ::close(slave_);
        if (::chdir(cwd.c_str()) != 0) ::_exit(126);
        Default_Signals();
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
}

Pty_Session::~Pty_Session() {
    if (status_ == -2 && pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) ::close(master_);
    if (slave_ >= 0) ::close(slave_);
}

void Pty_Session::Drain(double timeout) {
    if (master_ < 0) { // hung up: nothing to read, but callers loop on us to wait
        ::usleep(static_cast<useconds_t>(timeout * 1e6));
        return;
    }
    pollfd ready{master_, POLLIN, 0};
    if (::poll(&ready, 1, static_cast<int>(timeout * 1000)) <= 0) return;
    char buffer[4096];
    const ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n > 0) screen_.append(buffer, static_cast<std::size_t>(n));
}

bool Pty_Session::Expect(const std::string& text, double timeout) {
    const auto start = Clock::now();
    while (screen_.find(text) == std::string::npos) {
        if (Since(start) > timeout) return false;
        Drain(0.05);
    }
    return true;
}

void Pty_Session::Send(const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::write(master_, bytes.data() + sent, bytes.size() - sent);
        if (n <= 0) throw std::runtime_error("pty write failed");
        sent += static_cast<std::size_t>(n);
    }
}

int Pty_Session::Wait(double timeout) {
    if (status_ != -2) return status_;
    const auto start = Clock::now();
    for (;;) {
        Drain(0.01);
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            // Output written just before the exit may still be waiting in the terminal, so one
            // more read follows the reaping.
            Drain(0.05);
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            return status_;
        }
        if (Since(start) > timeout) return -1;
    }
}

// Closes both sides so that the program experiences a lost terminal. The -1 values keep the
// destructor from closing them again and make Drain just sleep, so Wait can still be used
// afterwards.
void Pty_Session::Hang_Up() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
    // Our copy of the program's side would keep the line up: let it go as well.
    if (slave_ >= 0) ::close(slave_);
    slave_ = -1;
}

// After Hang_Up there is no terminal to ask, and the result is all zeros.
termios Pty_Session::Settings() const {
    termios settings{};
    if (slave_ >= 0) ::tcgetattr(slave_, &settings);
    return settings;
}

bool Pty_Session::Wait_Key_Mode(double timeout) const {
    // The namespace must be named here, because inside the class the plain name finds this member
    // and not the free function.
    return slave_ >= 0 && test_support::Wait_Key_Mode(slave_, timeout);
}

namespace {

// Checks the terminal's ICANON flag every 2 ms until it has the wanted value. The check comes
// before the deadline test, so a mode already in place succeeds even with a timeout of 0.
bool Wait_Canonical(int terminal_fd, bool canonical, double timeout) {
    const auto start = Clock::now();
    for (;;) {
        termios settings{};
        if (::tcgetattr(terminal_fd, &settings) == 0 &&
            ((settings.c_lflag & ICANON) != 0) == canonical)
            return true;
        if (Since(start) > timeout) return false;
        ::usleep(2000);
    }
}

} // namespace

bool Wait_Key_Mode(int terminal_fd, double timeout) {
    return Wait_Canonical(terminal_fd, false, timeout);
}

bool Pty_Session::Wait_Line_Mode(double timeout) const {
    return slave_ >= 0 && Wait_Canonical(slave_, true, timeout);
}

// Compares field by field, which leaves out padding bytes and the separate speed fields.
bool Same_Settings(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// Runs body inside this process with descriptors 0 and 1 pointing to temporary files, and returns
// what it wrote. A file, unlike a pipe, takes output of any length without a reader at the other
// end.
std::string With_Console(const std::string& input, const std::function<void()>& body) {
    // Text buffered before the switch would otherwise be flushed into the captured output.
    lang::Flush_Standard_Output();
    std::fflush(stdout);
    char in_name[] = "/tmp/tollvane-in-XXXXXX";
    char out_name[] = "/tmp/tollvane-out-XXXXXX";
    const int in_fd = ::mkstemp(in_name);
    const int out_fd = ::mkstemp(out_name);
    ::unlink(in_name);
    ::unlink(out_name);
    // Writing leaves the file offset at the end, and descriptor 0 will share that offset, so the
    // rewind that follows is needed for body to read from the start.
    if (::write(in_fd, input.data(), input.size()) != static_cast<ssize_t>(input.size()))
        throw std::runtime_error("cannot stage input");
    ::lseek(in_fd, 0, SEEK_SET);
    const int saved_in = ::dup(0), saved_out = ::dup(1);
    ::dup2(in_fd, 0);
    ::dup2(out_fd, 1);
    // Flushes while descriptor 1 still points to the capture file, so the last buffered text lands
    // there. A failing flush is swallowed because the real descriptors must come back in any case.
    auto restore = [&] {
        try {
            lang::Flush_Standard_Output();
        } catch (...) {
        }
        ::dup2(saved_in, 0);
        ::dup2(saved_out, 1);
        ::close(saved_in);
        ::close(saved_out);
        ::close(in_fd);
    };
    try {
        body();
    } catch (...) {
        restore();
        ::close(out_fd);
        throw;
    }
    restore();
    // Descriptor 1 shared its offset with out_fd, which therefore stands after the last byte
    // written and has to be rewound before reading.
    std::string output;
    ::lseek(out_fd, 0, SEEK_SET);
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(out_fd, buffer, sizeof buffer)) > 0)
        output.append(buffer, static_cast<std::size_t>(n));
    ::close(out_fd);
    return output;
}

#endif

// Makes bytes readable in failure messages and keeps the mapping unambiguous: a backslash is
// doubled, so a typed \n differs from a line feed. The bytes a, LF, 0xE9 become a\n\xe9. The loop
// variable is unsigned so that bytes from 128 up print as two hex digits and not as negative
// numbers.
std::string Escaped(const std::string& bytes) {
    std::string shown;
    for (unsigned char c : bytes) {
        if (c == '\n')
            shown += "\\n";
        else if (c == '\r')
            shown += "\\r";
        else if (c == '\\')
            shown += "\\\\";
        else if (c >= 32 && c < 127)
            shown += static_cast<char>(c);
        else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            shown += hex;
        }
    }
    return shown;
}

} // namespace test_support
