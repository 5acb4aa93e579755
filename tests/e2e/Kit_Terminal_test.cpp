// The terminal given back by every program of the kit, and Ctrl-Z with fg in a job-control
// session: real pseudo-terminals, the built programs.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <string>
#include <termios.h>

#include "support/Test_Support.hpp"

namespace {

using test_support::Escaped;
using test_support::Pty_Session;
using test_support::Same_Settings;
using test_support::Temp_Dir;

const std::string Question = "Are you willing to pay the cost to enter this door? (Y/N) [N]: ";

// A program that never calls the host set-up: key mode comes from its first question, and so
// must the guards that undo it.
TEST(Kit_Terminal, a_signal_at_a_kit_programs_question_gives_the_terminal_back) {
    struct Way_Out {
        const char* name;
        void (*act)(Pty_Session&);
    };
    const Way_Out ways[] = {
        {"ctrl_c_typed", [](Pty_Session& s) { s.Send("\x03"); }},
        {"sigterm", [](Pty_Session& s) { ::kill(s.Pid(), SIGTERM); }},
        {"sigint", [](Pty_Session& s) { ::kill(s.Pid(), SIGINT); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        Temp_Dir dir;
        Pty_Session session(KIT_QUESTION_BINARY, {}, dir.Path());
        ASSERT_TRUE(session.Expect("Go on? (Y/N) [N]: ")) << Escaped(session.Screen());
        ASSERT_TRUE(session.Wait_Key_Mode());
        way.act(session);
        EXPECT_EQ(session.Wait(), -1) << "ended by the signal";
        EXPECT_TRUE(Same_Settings(session.Settings(), session.Initial_Settings()));
    }
}

TEST(Kit_Terminal, a_kit_program_answered_normally_gives_the_terminal_back) {
    Temp_Dir dir;
    Pty_Session session(KIT_QUESTION_BINARY, {}, dir.Path());
    ASSERT_TRUE(session.Expect("Go on? (Y/N) [N]: ")) << Escaped(session.Screen());
    ASSERT_TRUE(session.Wait_Key_Mode());
    session.Send("y\r");
    EXPECT_EQ(session.Wait(), 0) << Escaped(session.Screen());
    EXPECT_TRUE(Same_Settings(session.Settings(), session.Initial_Settings()));
}

struct Stopped_Program {
    const char* name;
    std::string program;
    std::vector<std::string> args;
    std::string question;
};

// Ctrl-Z at the question: stopped with the terminal as it was before; after fg, key mode again
// (no echo of the terminal's own, so every key shows once) and the question still answers.
TEST(Job_Control, ctrl_z_gives_the_terminal_back_and_fg_puts_key_mode_back) {
    const Stopped_Program programs[] = {
        {"gate", TOLLVANE_BINARY, {}, Question},
        {"kit_program", KIT_QUESTION_BINARY, {}, "Go on? (Y/N) [N]: "},
    };
    for (const auto& p : programs) {
        SCOPED_TRACE(p.name);
        Temp_Dir dir;
        dir.Write("UserRec.Bin", test_support::User_Record_Bytes(500));
        std::vector<std::string> args{p.program};
        args.insert(args.end(), p.args.begin(), p.args.end());
        Pty_Session session(JOB_SHELL_BINARY, args, dir.Path());
        ASSERT_TRUE(session.Expect(p.question)) << Escaped(session.Screen());
        ASSERT_TRUE(session.Wait_Key_Mode());
        session.Send("\x1a"); // Ctrl-Z
        ASSERT_TRUE(session.Expect("[stopped]\r\n")) << Escaped(session.Screen());
        EXPECT_TRUE(Same_Settings(session.Settings(), session.Initial_Settings()))
            << "stopped in key mode";
        const std::size_t stopped_at = session.Screen().size();
        ::kill(session.Pid(), SIGUSR1); // fg
        ASSERT_TRUE(session.Wait_Key_Mode()) << "key mode again after fg";
        session.Send("y\r");
        EXPECT_EQ(session.Wait(), 0) << Escaped(session.Screen());
        // The program's own echo only: the key once, its CR, then the line end LF CR shown as
        // CR LF CR by the terminal (the kit program ends without one).
        const std::string after = session.Screen().substr(stopped_at);
        EXPECT_EQ(after.rfind("y\r", 0), 0u) << Escaped(after);
        EXPECT_EQ(after.find("yy"), std::string::npos) << Escaped(after);
        EXPECT_EQ(after.find("y\r\n"), std::string::npos) << "the terminal echoed too";
        EXPECT_TRUE(Same_Settings(session.Settings(), session.Initial_Settings()));
    }
}

TEST(Job_Control, the_gate_charges_after_fg) {
    Temp_Dir dir;
    dir.Write("UserRec.Bin", test_support::User_Record_Bytes(500));
    Pty_Session session(JOB_SHELL_BINARY, {TOLLVANE_BINARY, "25"}, dir.Path());
    ASSERT_TRUE(session.Expect(Question)) << Escaped(session.Screen());
    ASSERT_TRUE(session.Wait_Key_Mode());
    session.Send("\x1a");
    ASSERT_TRUE(session.Expect("[stopped]\r\n")) << Escaped(session.Screen());
    ::kill(session.Pid(), SIGUSR1);
    ASSERT_TRUE(session.Wait_Key_Mode());
    session.Send("y\r");
    EXPECT_EQ(session.Wait(), 0) << Escaped(session.Screen());
    EXPECT_EQ(dir.Read("UserRec.Bin"), test_support::User_Record_Bytes(475));
}

} // namespace
