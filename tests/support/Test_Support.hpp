// Test helpers: scratch directories, the built programs on real pipes and pseudo-terminals, and
// the process's own standard input and output redirected for in-process console tests.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#ifndef _WIN32
#include <termios.h>
#endif

namespace test_support {

// A fresh directory under the system's temporary directory, removed with everything in it.
class Temp_Dir {
  public:
    Temp_Dir();
    ~Temp_Dir();
    Temp_Dir(const Temp_Dir&) = delete;
    Temp_Dir& operator=(const Temp_Dir&) = delete;

    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }
    void Write(const std::string& name, const std::string& bytes) const;
    std::string Read(const std::string& name) const;
    bool Exists(const std::string& name) const;
    std::vector<std::string> Names() const; // sorted

  private:
    std::string path_;
};

// The bytes of a caller's UserRec.Bin: a name with old characters after its length, a pattern in
// the reserved tail, and the balance in cents (any 32-bit pattern, so damaged ones too).
std::string User_Record_Bytes(std::uint32_t balance_bits);
inline constexpr std::size_t Balance_Offset = 662;

std::string Read_File(const std::string& path); // names in UTF-8 on every host
void Write_File(const std::string& path, const std::string& bytes);

// Which file a name leads to, and how many names that file has, as the host itself tells it
// (on Windows the C runtime's stat, and so std::filesystem, knows neither). Throws for a name
// that leads to no file.
struct File_Identity {
    unsigned long long device = 0;
    unsigned long long file = 0;
    unsigned long long links = 0;
    bool Same_File(const File_Identity& other) const {
        return device == other.device && file == other.file;
    }
};
File_Identity Identity_Of(const std::string& path);

struct Run_Result {
    std::string out;
    std::string err;
    int status = -1;    // exit status, or -1 when a signal ended it
    int signal = 0;     // the signal that ended it, if any
    double seconds = 0; // wall time
    bool timed_out = false;
};

#ifndef _WIN32
// Whether the shell finds a command (a tool a test needs, such as strace).
bool Have_Command(const std::string& command);

// Waits for a child and gives its wait status; one still running after timeout seconds is
// killed (timed_out, when given, is then set), so a test cannot hang on it.
int Wait_Or_Kill(int pid, double timeout = 20, bool* timed_out = nullptr);
#endif

// Runs a program in cwd with input on a pipe (closed after the bytes, so its end follows) and
// standard output and error on pipes.
Run_Result Run_Program(const std::string& program, const std::vector<std::string>& args,
                       const std::string& input, const std::string& cwd, double timeout = 30);

// The environment a program is started with: ours, less the names in unset, with the NAME=VALUE
// settings put in (Windows has no env(1) to do it).
struct Environment_Change {
    std::vector<std::string> unset;
    std::vector<std::string> settings;
};

// A program that stays connected while the test types at it bit by bit, as a caller who is
// still there but slow: on pipes, or on_socket on a socket as its standard input, output and
// error, as a BBS hands a door its telnet connection (a TCP connection on the loopback on
// Windows, a socket pair on POSIX hosts).
// Killed when destroyed if it still runs.
class Live_Program {
  public:
    Live_Program(const Environment_Change& environment, const std::string& program,
                 const std::vector<std::string>& args, const std::string& cwd,
                 bool on_socket = false);
    ~Live_Program();
    Live_Program(const Live_Program&) = delete;
    Live_Program& operator=(const Live_Program&) = delete;

    // Waits until text has been written (true) or timeout passed (false).
    bool Expect(const std::string& text, double timeout = 10);
    void Send(const std::string& bytes);
    bool Running() const;
    // Its exit status once it has ended and its output is read; -1 after the timeout.
    int Wait(double timeout = 15);
    std::string Screen() const;

  private:
    struct State;
    std::unique_ptr<State> state_;
};

#ifdef _WIN32
// Windows: the program with the given handles as its standard input and output (a socket, say);
// standard error on a pipe, and input, when given, written to in_handle's other end by the
// caller. Null handles get pipes, as in Run_Program.
Run_Result Run_Program_With_Handles(const std::string& program,
                                    const std::vector<std::string>& args, const std::string& cwd,
                                    void* in_handle, void* out_handle, double timeout = 30);

// Windows has no env(1) to start a program with settings of its own: the environment it gets
// is ours, less the names in unset, with the NAME=VALUE settings put in.
Run_Result Run_Program_In(const Environment_Change& environment, const std::string& program,
                          const std::vector<std::string>& args, const std::string& input,
                          const std::string& cwd, double timeout = 30);

// Whether any handle, of this process or another, still holds the file open: one that nobody
// holds can be opened with no sharing at all.
bool Held_Open(const std::string& path);

// A connected TCP socket pair on the loopback (Windows SOCKETs): the caller's end, and the
// BBS's, which a child may inherit. Without WSA_FLAG_OVERLAPPED, so the handle serves as a
// program's standard handles.
void Connect_Loopback(std::uintptr_t& caller, std::uintptr_t& bbs);
#endif

#ifndef _WIN32
// A program on a pseudo-terminal, as a caller's session would be (POSIX only: Windows has no
// pseudo-terminals to hand a program, and wine puts its own console in between).
class Pty_Session {
  public:
    Pty_Session(const std::string& program, const std::vector<std::string>& args,
                const std::string& cwd);
    ~Pty_Session();

    // Reads the screen until text has appeared (true) or timeout passed (false).
    bool Expect(const std::string& text, double timeout = 10);
    void Send(const std::string& bytes);
    // Waits for the program to end; returns its exit status, or -1 for a signal / time-out.
    int Wait(double timeout = 10);
    // Hangs up: closes our side of the terminal.
    void Hang_Up();
    const std::string& Screen() const { return screen_; }
    // The terminal's settings as the program's side sees them.
    termios Settings() const;
    // Its settings before the program started (which may change them at once).
    const termios& Initial_Settings() const { return initial_; }
    // Waits until the program reads with the terminal in key mode, so typed bytes cannot meet
    // the terminal's own settings; false after the timeout.
    bool Wait_Key_Mode(double timeout = 10) const;
    // Waits until the terminal is in its own line mode again (canonical), as a standard-console
    // read puts it, so a typed line meets the settings it was meant for; false after the timeout.
    bool Wait_Line_Mode(double timeout = 10) const;
    int Pid() const { return pid_; }

  private:
    void Drain(double timeout);
    int master_ = -1;
    int slave_ = -1; // kept open so the settings can still be read after the program ends
    int pid_ = -1;
    int status_ = -2;
    std::string screen_;
    termios initial_{};
};

bool Same_Settings(const termios& a, const termios& b);

// Polls a terminal until a read has put it in key mode (not canonical); false after the timeout.
bool Wait_Key_Mode(int terminal_fd, double timeout = 10);
#endif

// Runs body with standard input reading the given bytes (then its end) and standard output
// captured; returns what was written. Failures from body are passed on after restoring.
std::string With_Console(const std::string& input, const std::function<void()>& body);

// Bytes as a C++ string literal would show them, for readable failure messages.
std::string Escaped(const std::string& bytes);

} // namespace test_support
