// morvel-demo Screen against scripted terminals: one that answers, one that answers too late,
// one that never answers, one whose caller types while it is asked; on a pseudo-terminal and on
// a TCP connection as the standard handles (the latter on every host). And a session that says
// the terminal is plain: not one escape reaches it.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/Test_Support.hpp"

namespace {

using test_support::Escaped;
using test_support::Temp_Dir;

constexpr std::string_view Query = "\x1b[6n";

struct Script {
    std::string name;
    std::string first, second; // the two reports, or empty for none
    double delay;              // seconds after the queries before the terminal answers
    std::string typed_before, typed_between;
    std::string shown; // the line the demonstration writes
    std::string origins;
};

const std::vector<Script> Scripts = {
    {"answers, UTF-8", "\x1b[50;132R", "\x1b[7;1R", 0, "", "", "ansi=yes utf8=yes width=132 height=50",
     "ansi: terminal's report  utf8: terminal's report  width: terminal's report"},
    {"answers, CP437", "\x1b[25;80R", "\x1b[7;4R", 0.3, "", "", "ansi=yes utf8=no width=80 height=25",
     "utf8: terminal's report"},
    {"types while asked", "\x1b[30;100R", "\x1b[7;4R", 0, "n", "\r",
     "ansi=yes utf8=no width=100 height=30", "width: terminal's report"},
    {"answers too late", "\x1b[50;132R", "\x1b[7;1R", 2.5, "", "", "ansi=no utf8=no width=80 height=25",
     "ansi: no answer  utf8: no answer  width: default  height: default"},
    {"never answers", "", "", 0, "", "", "ansi=no utf8=no width=80 height=25",
     "ansi: no answer  utf8: no answer"},
};

// Plays one script against the demonstration on a terminal or connection, and checks what it
// found, that the question then gets the caller's own keys, and what a plain terminal was sent.
template <class Terminal> void Play(Terminal& terminal, const Script& script) {
    ASSERT_TRUE(terminal.Expect(std::string(Query) + "\x1b[u")) << Escaped(terminal.Screen());
    ASSERT_TRUE(terminal.Expect(std::string(Query) + "\x1b[u\xef\xbb\xbf" + std::string(Query)));
    terminal.Send(script.typed_before);
    std::this_thread::sleep_for(std::chrono::duration<double>(script.delay));
    terminal.Send(script.first);
    terminal.Send(script.typed_between);
    terminal.Send(script.second);
    ASSERT_TRUE(terminal.Expect(script.shown)) << script.name << "\n" << Escaped(terminal.Screen());
    EXPECT_TRUE(terminal.Expect(script.origins)) << script.name << "\n"
                                                 << Escaped(terminal.Screen());
    if (script.typed_before.empty()) {
        ASSERT_TRUE(terminal.Expect("[Y]: ")) << Escaped(terminal.Screen());
        terminal.Send("n\r");
    }
    ASSERT_TRUE(terminal.Expect("[Y]: n")) << script.name << "\n" << Escaped(terminal.Screen());
    EXPECT_EQ(terminal.Wait(), 0) << Escaped(terminal.Screen());
    const std::string& screen = terminal.Screen();
    EXPECT_EQ(screen.find("Please enter"), std::string::npos)
        << script.name << ": a report or a lost key reached the question\n" << Escaped(screen);
    const bool ansi = script.shown.find("ansi=yes") != std::string::npos;
    const std::size_t after = screen.find("ansi=");
    if (ansi) {
        // The box in colour, the question inside it.
        EXPECT_NE(screen.find("\x1b[33;44m"), std::string::npos) << Escaped(screen);
        EXPECT_NE(screen.find("\x1b[2A\x1b[2CDoes the box look right?"), std::string::npos);
    } else {
        // The queries wiped with blanks, and nothing but text from then on.
        EXPECT_NE(screen.find("\r" + std::string(29, ' ') + "\r"), std::string::npos);
        EXPECT_EQ(screen.find('\x1b', after), std::string::npos) << Escaped(screen.substr(after));
    }
}

#ifndef _WIN32
TEST(Screen_Detection, on_a_pseudo_terminal) {
    for (const Script& script : Scripts) {
        SCOPED_TRACE(script.name);
        Temp_Dir dir;
        test_support::Pty_Session terminal(MORVEL_DEMO_BINARY, {"Screen", "-L"}, dir.Path());
        Play(terminal, script);
    }
}
#endif

TEST(Screen_Detection, on_a_connection) {
    for (const Script& script : Scripts) {
        SCOPED_TRACE(script.name);
        Temp_Dir dir;
        test_support::Live_Program terminal({}, MORVEL_DEMO_BINARY, {"Screen", "-L"}, dir.Path(),
                                            true);
        Play(terminal, script);
    }
}

TEST(Screen_Detection, a_session_that_says_plain_gets_no_escape_at_all) {
    Temp_Dir dir;
    dir.Write("DOOR32.SYS", "0\r\n0\r\n38400\r\nSome BBS\r\n7\r\nA Caller\r\nCaller\r\n10\r\n"
                            "30\r\n0\r\n1\r\n");
    const auto run =
        test_support::Run_Program(MORVEL_DEMO_BINARY, {"Screen", "-D", dir.Path()}, "y\r", dir.Path());
    EXPECT_EQ(run.status, 0) << Escaped(run.out);
    EXPECT_NE(run.out.find("ansi=no utf8=no width=80 height=25\n\r"
                           "ansi: DOOR32.SYS line 10  utf8: default"),
              std::string::npos)
        << Escaped(run.out);
    EXPECT_EQ(run.out.find('\x1b'), std::string::npos) << Escaped(run.out);
    EXPECT_NE(run.out.find("\xc9\xcd\xcd"), std::string::npos) << "the box, in CP437";
}

} // namespace
