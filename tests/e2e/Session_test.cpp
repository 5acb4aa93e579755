// morvel-demo Session, the quickest way to see what a BBS hands a door: over a pipe, and over
// the connections a BBS hands a door (a TCP connection handed over by descriptor, a loop-back
// port the BBS listens on).
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <string>
#include <vector>
#ifndef _WIN32
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "support/Test_Support.hpp"

namespace {

using namespace std::string_literals;
using test_support::Escaped;
using test_support::Run_Program;
using test_support::Temp_Dir;

std::string Door32_Of(const std::vector<std::string>& lines) {
    std::string bytes;
    for (const std::string& line : lines)
        bytes += line + "\r\n";
    return bytes;
}

std::string Door32(const std::string& type, const std::string& handle) {
    return Door32_Of({type, handle, "38400", "Synchronet 3.21", "17", "Jos\x82 Mu\xa4oz", "Jose",
                      "90", "45", "1", "3"});
}

TEST(Session_Demonstration, shows_every_value_with_its_origin_then_asks) {
    Temp_Dir dir;
    dir.Write("DOOR32.SYS", Door32("2", "-1"));
    const auto run = Run_Program(MORVEL_DEMO_BINARY, {"Session", "-D", dir.Path(), "-N", "5"},
                                 "y\r", dir.Path());
    EXPECT_EQ(run.status, 0) << Escaped(run.out);
    for (const std::string& line : std::vector<std::string>{
             "alias=Jose  # DOOR32.SYS line 7",
             "real_name=\"Jos\\x82 Mu\\xa4oz\"  # DOOR32.SYS line 6", "location=-  # -",
             "user=17  # DOOR32.SYS line 5", "level=90  # DOOR32.SYS line 8",
             "node=5  # command line", "connection=stdio  # DOOR32.SYS line 2", "handle=-  # -",
             "baud=38400  # DOOR32.SYS line 3", "ansi=yes  # DOOR32.SYS line 10",
             "minutes_left=45  # DOOR32.SYS line 9", "bbs=\"Synchronet 3.21\"  # DOOR32.SYS line 4",
             "sysop=-  # -"})
        EXPECT_NE(run.out.find(line + "\n\r"), std::string::npos) << line << "\n"
                                                                  << Escaped(run.out);
    EXPECT_NE(run.out.find("Is this what the BBS meant? (Y/N) [Y]: y"), std::string::npos);
}

TEST(Session_Demonstration, a_file_it_cannot_read_ends_with_a_report_and_1) {
    Temp_Dir dir;
    dir.Write("DOOR32.SYS", "MZ\x90\x00\x03"s);
    const auto run =
        Run_Program(MORVEL_DEMO_BINARY, {"Session", "-D", dir.File("DOOR32.SYS")}, "", dir.Path());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("Exception never handled: data_error\r\n"), std::string::npos)
        << Escaped(run.out);
    EXPECT_NE(run.out.find("DOOR32.SYS line 1: "), std::string::npos) << Escaped(run.out);
}

#ifndef _WIN32
// A connected pair over TCP on the loop-back: the caller's end and the one a BBS accepted.
struct Tcp_Pair {
    int caller = -1, bbs = -1, listener = -1;
    int port = 0;
    Tcp_Pair() {
        listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in where{};
        where.sin_family = AF_INET;
        where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof where;
        if (::bind(listener, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0 ||
            ::listen(listener, 1) != 0 ||
            ::getsockname(listener, reinterpret_cast<sockaddr*>(&where), &size) != 0)
            return;
        port = ntohs(where.sin_port);
    }
    void Connect() {
        sockaddr_in where{};
        where.sin_family = AF_INET;
        where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        where.sin_port = htons(static_cast<std::uint16_t>(port));
        caller = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ::connect(caller, reinterpret_cast<sockaddr*>(&where), sizeof where);
    }
    int Accept() const { return ::accept(listener, nullptr, nullptr); } // inheritable
    ~Tcp_Pair() {
        for (const int fd : {caller, bbs, listener})
            if (fd >= 0) ::close(fd);
    }
};

// Reads from fd until text has arrived or the time is up.
std::string Read_Until(int fd, const std::string& text, double seconds = 10) {
    std::string got;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (got.find(text) == std::string::npos && std::chrono::steady_clock::now() < give_up) {
        pollfd ready{fd, POLLIN, 0};
        if (::poll(&ready, 1, 100) <= 0) continue;
        char buffer[4096];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
}

// The demonstration with the given words, its standard input and output on a pipe of the test's
// that nothing is written to: whatever it shows must go over the caller's connection.
pid_t Start_Program(const char* program, const Temp_Dir& dir, const std::vector<std::string>& words,
                    int& out, int* keep_input = nullptr) {
    int in[2], to[2];
    if (::pipe(in) != 0 || ::pipe(to) != 0) return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(in[0], 0);
        ::dup2(to[1], 1);
        ::close(in[1]);
        ::close(to[0]);
        if (::chdir(dir.Path().c_str()) != 0) ::_exit(126);
        std::vector<char*> argv = {const_cast<char*>(program)};
        for (const auto& word : words)
            argv.push_back(const_cast<char*>(word.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(to[1]);
    out = to[0];
    if (keep_input != nullptr)
        *keep_input = in[1]; // held open: a caller on the pipe who types nothing
    else
        ::close(in[1]); // the caller's keys come over the connection only
    return child;
}

// A BBS that accepts the caller itself and hands the door the connection by descriptor, as
// DOOR32.SYS line 2 names it; both consoles then read and write that connection.
TEST(Session_Connection, an_inherited_socket_named_in_door32_sys) {
    Tcp_Pair pair;
    ASSERT_GT(pair.port, 0);
    pair.Connect();
    pair.bbs = pair.Accept();
    ASSERT_GE(pair.bbs, 0);
    Temp_Dir dir;
    dir.Write("DOOR32.SYS", Door32("2", std::to_string(pair.bbs)));
    int out = -1;
    const pid_t demo = Start_Program(MORVEL_DEMO_BINARY, dir, {"Session", "-D", dir.Path()}, out);
    ASSERT_GT(demo, 0);
    ::close(pair.bbs); // the door has its own now
    pair.bbs = -1;
    const std::string shown = Read_Until(pair.caller, "(Y/N) [Y]: ");
    EXPECT_NE(shown.find("connection=socket  # DOOR32.SYS line 1"), std::string::npos)
        << Escaped(shown);
    ASSERT_EQ(::write(pair.caller, "n\r\n", 3), 3);
    EXPECT_EQ(test_support::Wait_Or_Kill(demo), 0);
    EXPECT_EQ(Read_Until(out, "anything", 0.2), "") << "nothing on the door's own standard output";
    ::close(out);
}

TEST(Session_Connection, a_handle_that_is_no_socket_is_refused_at_the_start) {
    Temp_Dir dir;
    dir.Write("DOOR32.SYS", Door32("2", "2")); // standard error: a pipe, no socket
    const auto run = Run_Program(MORVEL_DEMO_BINARY, {"Session", "-D", dir.Path()}, "", dir.Path());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("Exception never handled: use_error\r\nhandle 2 is no socket"),
              std::string::npos)
        << Escaped(run.out);
}

// A BBS that listens on a loop-back port for its door to connect back to.
TEST(Session_Connection, a_loop_back_port_the_bbs_listens_on) {
    Tcp_Pair pair;
    ASSERT_GT(pair.port, 0);
    Temp_Dir dir;
    int out = -1;
    const pid_t demo = Start_Program(MORVEL_DEMO_BINARY, dir,
                                     {"Session", "-L", "-P", std::to_string(pair.port)}, out);
    ASSERT_GT(demo, 0);
    pollfd ready{pair.listener, POLLIN, 0};
    ASSERT_EQ(::poll(&ready, 1, 10000), 1) << "the door never connected";
    pair.caller = pair.Accept();
    const std::string shown = Read_Until(pair.caller, "(Y/N) [Y]: ");
    EXPECT_NE(shown.find("connection=loopback  # command line"), std::string::npos)
        << Escaped(shown);
    EXPECT_NE(shown.find("real_name=\"Local Sysop\"  # default"), std::string::npos)
        << Escaped(shown);
    ASSERT_EQ(::write(pair.caller, "y\r", 2), 2);
    EXPECT_EQ(test_support::Wait_Or_Kill(demo), 0);
    ::close(out);
}

// The time the BBS gives the caller (three seconds, in DOOR.SYS's seconds line): the warning
// before the question, then the read ends at the deadline with a report that says so.
TEST(Session_Time, the_caller_is_warned_and_the_read_ends_at_the_deadline) {
    Temp_Dir dir;
    std::string door;
    for (int line = 1; line <= 52; ++line)
        door += (line == 1    ? "COM1:"
                 : line == 18 ? "3"
                 : line == 19 ? "1"
                 : line == 10 ? "ADA"
                              : "") +
                std::string("\r\n");
    dir.Write("DOOR.SYS", door);
    test_support::Pty_Session session(MORVEL_DEMO_BINARY, {"Session", "-D", dir.Path()},
                                      dir.Path());
    ASSERT_TRUE(session.Expect(
        "sysop=-  # -\r\n\rYou have 1 minute left.\r\n\rIs this what the BBS meant? (Y/N) [Y]: "))
        << Escaped(session.Screen());
    ASSERT_TRUE(session.Expect("time limit.", 10)) << Escaped(session.Screen());
    EXPECT_EQ(session.Wait(), 1);
}

// Under an idle limit the caller is asked whether they are still there, once, ten seconds before
// the limit ends the wait.
TEST(Session_Time, the_idle_limit_asks_before_it_ends) {
    Temp_Dir dir;
    test_support::Pty_Session session(KIT_RUN_BINARY, {"session-idle"}, dir.Path());
    ASSERT_TRUE(session.Expect("Go on? (Y/N) [N]: ")) << Escaped(session.Screen());
    ASSERT_TRUE(session.Expect("Are you still there?", 5)) << Escaped(session.Screen());
    ASSERT_TRUE(session.Expect("Exception never handled: end_error", 15))
        << Escaped(session.Screen());
    EXPECT_EQ(session.Wait(), 1);
    const std::string screen = session.Screen();
    EXPECT_EQ(screen.find("Are you still there?"), screen.rfind("Are you still there?")) << "once";
}

// The time limit over every connection a BBS hands a door: three seconds (DOOR32.SYS of WWIV,
// in seconds; BBSDEV.DRP's logoff time), the warning before the question and the end at the
// deadline, on the caller's side of that connection.
// The caller's side of a door started on a connection of the given kind ("pipe", "socket",
// "loopback") with a drop file whose time runs out after seconds; program and its first words
// as given. Checks what the caller sees, in order, and the door's status.
void Run_Over(const std::string& how, int seconds, const char* program,
              const std::vector<std::string>& first, const std::vector<std::string>& expected) {
    SCOPED_TRACE(how);
    Temp_Dir dir;
    Tcp_Pair pair;
    ASSERT_GT(pair.port, 0);
    if (how == "loopback") {
        const std::time_t logoff = std::time(nullptr) + seconds + 1;
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", std::gmtime(&logoff));
        std::string drp;
        for (const std::string& line : std::vector<std::string>{
                 "1.0", "socket", "127.0.0.1:" + std::to_string(pair.port), "Ada", "u1", "80", "24",
                 "Y", "N", "", stamp, "IBM437", "en", "BBS", "Board", "Pat", "10", "1", "N"})
            drp += line + "\r\n";
        dir.Write("BBSDEV.DRP", drp);
    } else {
        if (how == "socket") {
            pair.Connect();
            pair.bbs = pair.Accept();
        }
        dir.Write("DOOR32.SYS",
                  Door32_Of({how == "socket" ? "2" : "0",
                             how == "socket" ? std::to_string(pair.bbs) : "0", "38400", "WWIV 5.9",
                             "17", "Ada", "Ada", "90", std::to_string(seconds), "1", "1"}));
    }
    std::vector<std::string> words = first;
    words.insert(words.end(), {"-D", dir.Path()});
    int out = -1;
    int in_write = -1;
    const pid_t door = Start_Program(program, dir, words, out, how == "pipe" ? &in_write : nullptr);
    ASSERT_GT(door, 0);
    int caller = out;
    if (how == "socket") {
        ::close(pair.bbs);
        pair.bbs = -1;
        caller = pair.caller;
    } else if (how == "loopback") {
        pollfd ready{pair.listener, POLLIN, 0};
        ASSERT_EQ(::poll(&ready, 1, 10000), 1) << "the door never connected";
        pair.caller = pair.Accept();
        caller = pair.caller;
    }
    const std::string shown = Read_Until(caller, expected.back(), seconds + 15);
    std::size_t at = 0;
    for (const auto& text : expected) {
        const std::size_t found = shown.find(text, at);
        EXPECT_NE(found, std::string::npos) << text << "\n" << Escaped(shown);
        if (found != std::string::npos) at = found + text.size();
    }
    EXPECT_EQ(test_support::Wait_Or_Kill(door), 1 << 8);
    if (in_write >= 0) ::close(in_write);
    ::close(out);
}

// The time limit over every connection a BBS hands a door: three seconds (DOOR32.SYS of WWIV,
// in seconds; BBSDEV.DRP's logoff time), the warning before the question and the end at the
// deadline, on the caller's side of that connection.
TEST(Session_Time, the_time_limit_holds_over_every_connection) {
    for (const char* kind : {"pipe", "socket", "loopback"})
        Run_Over(kind, 3, MORVEL_DEMO_BINARY, {"Session"},
                 {"You have 1 minute left.\n\rIs this what the BBS meant? (Y/N) [Y]: ",
                  "Exception never handled: end_error\r\ntime limit."});
}

// The idle limit (eleven seconds) over every connection: the question once ten seconds before
// it, then the end of input; the caller's time (an hour) is far off.
TEST(Session_Time, the_idle_limit_holds_over_every_connection) {
    for (const char* kind : {"pipe", "socket", "loopback"})
        Run_Over(kind, 3600, KIT_RUN_BINARY, {"session-idle"},
                 {"Go on? (Y/N) [N]: ", "\r\nAre you still there?\r\n",
                  "Exception never handled: end_error\r\nstandard input."});
}

#endif

} // namespace
