// The built gate and the keys around its question: keys typed before the question appears on a
// terminal, and the rest of the caller's last ENTER, which must not reach the door after it.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

#include "support/Test_Support.hpp"

namespace {

using test_support::Escaped;
using test_support::Same_Settings;
using test_support::Temp_Dir;

const std::string Question = "Are you willing to pay the cost to enter this door? (Y/N) [N]: ";
constexpr std::uint32_t Balance = 500;

// Everything readable on fd until its end, or until the timeout.
std::string Read_To_End(int fd, int timeout_ms = 10000) {
    std::string all;
    char buffer[4096];
    pollfd ready{fd, POLLIN, 0};
    while (::poll(&ready, 1, timeout_ms) > 0) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        all.append(buffer, static_cast<std::size_t>(n));
    }
    return all;
}

// Reads fd until text has arrived; false after the timeout.
bool Read_Until(int fd, std::string& seen, const std::string& text, int timeout_ms = 10000) {
    char buffer[4096];
    pollfd ready{fd, POLLIN, 0};
    while (seen.find(text) == std::string::npos) {
        if (::poll(&ready, 1, timeout_ms) <= 0) return false;
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) return false;
        seen.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
}

struct Type_Ahead_Case {
    const char* name;
    tcflag_t extra_input_flags; // set on the terminal before the gate starts
    std::string ahead;          // typed while the gate cannot have reached its question
    std::string seen_first;     // what must appear before the caller types again
};

void PrintTo(const Type_Ahead_Case& c, std::ostream* os) {
    *os << c.name;
}

class Gate_Type_Ahead : public ::testing::TestWithParam<Type_Ahead_Case> {};

// The gate's standard input is a terminal with its default settings; its output goes to a pipe
// that is full, so the gate stops at its first write, after start-up and before its question.
// Keys typed then must be judged as the same bytes on a pipe would be.
TEST_P(Gate_Type_Ahead, keys_typed_before_the_question_are_judged_as_on_a_pipe) {
    const auto& c = GetParam();
    Temp_Dir dir;
    dir.Write("UserRec.Bin", test_support::User_Record_Bytes(Balance));
    int master = -1, slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    termios before{};
    ASSERT_EQ(::tcgetattr(slave, &before), 0);
    before.c_iflag |= c.extra_input_flags;
    ASSERT_EQ(::tcsetattr(slave, TCSANOW, &before), 0);
    ASSERT_EQ(::tcgetattr(slave, &before), 0);
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    ::fcntl(out[1], F_SETPIPE_SZ, 4096);
    ::fcntl(out[1], F_SETFL, O_NONBLOCK);
    const std::string filler(4096, '.');
    std::size_t filled = 0;
    for (ssize_t n; (n = ::write(out[1], filler.data(), filler.size())) > 0;)
        filled += static_cast<std::size_t>(n);
    ::fcntl(out[1], F_SETFL, 0);

    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setsid();
        ::dup2(slave, 0);
        ::dup2(out[1], 1);
        ::close(out[0]);
        ::close(out[1]);
        ::close(master);
        if (::chdir(dir.Path().c_str()) != 0) ::_exit(126);
        for (const int s : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE})
            ::signal(s, SIG_DFL);
        ::execl(TOLLVANE_BINARY, TOLLVANE_BINARY, "25", nullptr);
        ::_exit(127);
    }
    ::close(out[1]);
    // Blocked at its banner, the gate has already started: key mode must be on by now.
    EXPECT_TRUE(test_support::Wait_Key_Mode(slave, 5)) << "not in key mode before the question";
    ASSERT_EQ(::write(master, c.ahead.data(), c.ahead.size()),
              static_cast<ssize_t>(c.ahead.size()));

    std::string seen;
    EXPECT_TRUE(Read_Until(out[0], seen, c.seen_first)) << Escaped(seen);
    ASSERT_EQ(::write(master, "y\r", 2), 2);
    seen += Read_To_End(out[0]);
    const int status = test_support::Wait_Or_Kill(pid);
    ::close(out[0]);

    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << Escaped(seen);
    EXPECT_EQ(seen.find('\a'), std::string::npos) << "nothing typed was refused";
    EXPECT_EQ(Escaped(dir.Read("UserRec.Bin")),
              Escaped(test_support::User_Record_Bytes(Balance - 25)));
    termios after{};
    ASSERT_EQ(::tcgetattr(slave, &after), 0);
    EXPECT_TRUE(Same_Settings(after, before)) << "the terminal's settings come back at exit";
    ::close(master);
    ::close(slave);
}

const Type_Ahead_Case Type_Ahead_Cases[] = {
    // A caller's CR LF is one ENTER: one wrong answer, then the question again.
    {"cr_lf_after_a_wrong_key_is_one_enter", 0, "q\r\n",
     "Please enter 'Y' or 'N'.\n\r" + Question},
    // A telnet client's first command, on a terminal that strips the eighth bit.
    {"telnet_command_at_connect_on_a_stripping_terminal", ISTRIP, "\xff\xfb\x01", Question},
};

INSTANTIATE_TEST_SUITE_P(Cases, Gate_Type_Ahead, ::testing::ValuesIn(Type_Ahead_Cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The LF or NUL that a telnet client sends after the CR of its ENTER belongs to that ENTER: the
// door started after the gate must not get it as its first key. What follows it is the door's.
TEST(Gate_Rest_Of_Enter, stays_with_the_gate_and_what_follows_goes_to_the_door) {
    struct Case {
        const char* name;
        std::string typed;
        std::string door_gets;
    };
    const Case cases[] = {
        {"cr_lf", "y\r\nREST", "REST"},
        {"cr_nul", std::string("y\r\0REST", 7), "REST"},
        {"lone_cr", "y\rREST", "REST"},
        {"cr_then_a_key", "y\r\rREST", "\rREST"},
        {"cr_lf_at_the_end", "y\r\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Temp_Dir dir;
        dir.Write("UserRec.Bin", test_support::User_Record_Bytes(Balance));
        // On a pipe: the door is the shell's next command, reading what the gate left.
        const auto piped = test_support::Run_Program(
            "/bin/sh", {"-c", "\"$0\" 25 >/dev/null; cat", TOLLVANE_BINARY}, c.typed, dir.Path());
        EXPECT_EQ(piped.status, 0);
        EXPECT_EQ(Escaped(piped.out), Escaped(c.door_gets));
        EXPECT_EQ(Escaped(dir.Read("UserRec.Bin")),
                  Escaped(test_support::User_Record_Bytes(Balance - 25)));

        // On a socket, as a BBS hands over a telnet connection.
        dir.Write("UserRec.Bin", test_support::User_Record_Bytes(Balance));
        int pair[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
        ASSERT_EQ(::write(pair[0], c.typed.data(), c.typed.size()),
                  static_cast<ssize_t>(c.typed.size()));
        ::shutdown(pair[0], SHUT_WR);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::dup2(pair[1], 0);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            ::close(pair[0]);
            ::close(pair[1]);
            if (::chdir(dir.Path().c_str()) != 0) ::_exit(126);
            ::execl(TOLLVANE_BINARY, TOLLVANE_BINARY, "25", nullptr);
            ::_exit(127);
        }
        const int status = test_support::Wait_Or_Kill(pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        ::close(pair[0]);
        EXPECT_EQ(Escaped(Read_To_End(pair[1], 100)), Escaped(c.door_gets));
        ::close(pair[1]);
        EXPECT_EQ(Escaped(dir.Read("UserRec.Bin")),
                  Escaped(test_support::User_Record_Bytes(Balance - 25)));
    }
}

} // namespace
