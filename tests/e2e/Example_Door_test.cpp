// The door authors' example door, High-Low, as callers meet it: through a real telnet client
// against a listener of the door's own, on a pseudo-terminal in local mode, behind the gate in
// the operators' door script, and on Windows with the caller's socket handed over in
// DOOR32.SYS. Its number for --seed=7 is 98: a guess of 50 is "Higher...", then 98 wins with
// six guesses left, 60 points.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>
#ifndef _WIN32
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#else
#include <winsock2.h>
#endif

#include "support/Test_Support.hpp"

namespace {

namespace fs = std::filesystem;
using test_support::Escaped;
using test_support::Temp_Dir;

const std::string Door32_Stdio = "2\r\n-1\r\n38400\r\nSome BBS\r\n17\r\nJos\x82 Mu\xa4oz\r\n"
                                 "Jos\x82\r\n90\r\n45\r\n1\r\n3\r\n";

// Plays one winning game on a live terminal of either kind, answering the terminal queries as
// a terminal of UTF-8 would.
template <class Terminal> void Win_A_Game(Terminal& terminal, const std::string& welcome) {
    ASSERT_TRUE(terminal.Expect("\x1b[6n\x1b[u\xef\xbb\xbf\x1b[6n")) << Escaped(terminal.Screen());
    terminal.Send("\x1b[24;80R\x1b[5;1R");
    ASSERT_TRUE(terminal.Expect(welcome)) << Escaped(terminal.Screen());
    EXPECT_NE(terminal.Screen().find("\xe2\x95\x94\xe2\x95\x90"), std::string::npos)
        << "the title box in UTF-8";
    ASSERT_TRUE(terminal.Expect("[ 50]: "));
    terminal.Send("50\r");
    ASSERT_TRUE(terminal.Expect("Higher...")) << Escaped(terminal.Screen());
    ASSERT_TRUE(terminal.Expect("Higher...\r\n\rYour guess ( 1.. 100) [ 50]: "));
    terminal.Send("98\r");
    ASSERT_TRUE(terminal.Expect("That's it! 60 points.")) << Escaped(terminal.Screen());
    ASSERT_TRUE(terminal.Expect("Play again? (Y/N) [N]: "));
    terminal.Send("n\r");
    ASSERT_TRUE(terminal.Expect("Thanks for playing")) << Escaped(terminal.Screen());
    EXPECT_EQ(terminal.Wait(), 0) << Escaped(terminal.Screen());
}

#ifndef _WIN32
TEST(Example_Door, in_local_mode_on_a_terminal) {
    Temp_Dir dir;
    test_support::Pty_Session terminal(HIGH_LOW_BINARY, {"-L", "--seed=7"}, dir.Path());
    Win_A_Game(terminal, "Welcome, Sysop!");
    EXPECT_EQ(test_support::Read_File(dir.File("HISCORES.TXT")), "60 Sysop\r\n");
}

// The door listens itself (as a door started by inetd would be) and the caller comes in with a
// telnet client. The door asks the client for character mode, so every answer shows once.
TEST(Example_Door, over_a_telnet_client) {
    if (!test_support::Have_Command("telnet")) GTEST_SKIP() << "no telnet client installed";
    Temp_Dir dir;
    dir.Write("DOOR32.SYS", Door32_Stdio);
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const std::string port = std::to_string(ntohs(address.sin_port));
    test_support::Pty_Session caller("/usr/bin/telnet", {"127.0.0.1", port}, dir.Path());
    pollfd ready{listener, POLLIN, 0};
    ASSERT_EQ(::poll(&ready, 1, 10'000), 1) << Escaped(caller.Screen());
    const int connection = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    ASSERT_GE(connection, 0);
    const pid_t door = ::fork();
    if (door == 0) {
        ::dup2(connection, 0);
        ::dup2(connection, 1);
        ::dup2(connection, 2);
        if (::chdir(dir.Path().c_str()) != 0) ::_exit(126);
        ::execl(HIGH_LOW_BINARY, HIGH_LOW_BINARY, "-D", "DOOR32.SYS", "--seed=7", "--telnet",
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(connection);
    ::close(listener);
    ASSERT_TRUE(caller.Expect("\x1b[6n\x1b[u\xef\xbb\xbf\x1b[6n")) << Escaped(caller.Screen());
    caller.Send("\x1b[24;80R\x1b[5;1R");
    ASSERT_TRUE(caller.Expect("Welcome, Jos\xc3\xa9!")) << Escaped(caller.Screen());
    ASSERT_TRUE(caller.Expect("[ 50]: "));
    caller.Send("50\r");
    ASSERT_TRUE(caller.Expect("Higher...")) << Escaped(caller.Screen());
    EXPECT_NE(caller.Screen().find("[ 50]: 50\r\n\rHigher..."), std::string::npos)
        << "the answer shown once, by the door\n" << Escaped(caller.Screen());
    // The client's terminal is raw now: the door's own line end, LF CR, reaches it as it is.
    ASSERT_TRUE(caller.Expect("Higher...\n\rYour guess ( 1.. 100) [ 50]: "))
        << Escaped(caller.Screen());
    caller.Send("98\r");
    ASSERT_TRUE(caller.Expect("That's it! 60 points.")) << Escaped(caller.Screen());
    ASSERT_TRUE(caller.Expect("Play again? (Y/N) [N]: "));
    caller.Send("n\r");
    ASSERT_TRUE(caller.Expect("Thanks for playing, Jos\xc3\xa9!")) << Escaped(caller.Screen());
    ASSERT_EQ(test_support::Wait_Or_Kill(door, 20), 0) << Escaped(caller.Screen());
    EXPECT_EQ(test_support::Read_File(dir.File("HISCORES.TXT")), "60 Jos\x82\r\n")
        << "the name as the BBS wrote it";
}

// examples/door.sh NODE_DIR high-low ...: the caller pays 25 cents, then plays.
TEST(Example_Door, behind_the_gate_in_the_door_script) {
    Temp_Dir node;
    node.Write("UserRec.Bin", test_support::User_Record_Bytes(500)); // 5.00
    node.Write("DOOR32.SYS", Door32_Stdio);
    const std::string bin = fs::path(TOLLVANE_BINARY).parent_path().string();
    const auto run = test_support::Run_Program(
        "/usr/bin/env",
        {"-u", "TOLLVANE_ERROR_STATUS", "-u", "TOLLVANE_IDLE", "TOLLVANE_LOG=" + node.File("charges.log"),
         "PATH=" + bin + ":/usr/bin:/bin", "sh", std::string(EXAMPLES_DIR) + "/door.sh", node.Path(),
         HIGH_LOW_BINARY, "-D", node.Path(), "--seed=7"},
        "y\r50\r98\rn\r", node.Path());
    EXPECT_EQ(run.status, 0) << Escaped(run.out) << run.err;
    EXPECT_NE(run.out.find("Welcome, Jos\x82!"), std::string::npos) << Escaped(run.out);
    EXPECT_NE(run.out.find("That's it! 60 points."), std::string::npos) << Escaped(run.out);
    EXPECT_NE(test_support::Read_File(node.File("charges.log")).find("cost=25"), std::string::npos);
}
#else
// A Windows BBS hands the door the caller's socket by its handle in DOOR32.SYS.
TEST(Example_Door, with_a_socket_handle_in_door32_sys) {
    Temp_Dir dir;
    std::uintptr_t caller = 0, bbs = 0;
    test_support::Connect_Loopback(caller, bbs);
    std::string door32 = Door32_Stdio;
    door32.replace(0, 5, "2\r\n" + std::to_string(bbs));
    dir.Write("DOOR32.SYS", door32);
    const std::string keys = "\x1b[24;80R\x1b[5;1R" "50\r\n98\r\nn\r\n";
    ASSERT_EQ(::send(caller, keys.data(), static_cast<int>(keys.size()), 0),
              static_cast<int>(keys.size()));
    const auto run = test_support::Run_Program(HIGH_LOW_BINARY, {"-D", dir.Path(), "--seed=7"}, "",
                                               dir.Path());
    ::closesocket(bbs);
    std::string screen;
    for (;;) {
        char buffer[4096];
        u_long waiting = 0;
        if (::ioctlsocket(caller, FIONREAD, &waiting) != 0 || waiting == 0) break;
        const int n = ::recv(caller, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        screen.append(buffer, static_cast<std::size_t>(n));
    }
    ::closesocket(caller);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(screen.find("\xe2\x95\x94\xe2\x95\x90"), std::string::npos) << Escaped(screen);
    EXPECT_NE(screen.find("Welcome, Jos\xc3\xa9!"), std::string::npos) << Escaped(screen);
    EXPECT_NE(screen.find("That's it! 60 points."), std::string::npos) << Escaped(screen);
    EXPECT_EQ(test_support::Read_File(dir.File("HISCORES.TXT")), "60 Jos\x82\r\n");
}
#endif

} // namespace
