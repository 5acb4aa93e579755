// The standard-console dialogue in the built programs, over a real pipe and pseudo-terminal.
#include <gtest/gtest.h>

#include <string>

#include "support/Test_Support.hpp"

namespace {

using test_support::Escaped;
#ifndef _WIN32
using test_support::Pty_Session;
#endif
using test_support::Run_Program;
using test_support::Temp_Dir;
using namespace std::string_literals;

TEST(ConsMV_Demonstration, on_a_pipe_shows_the_unit_and_waits_for_enter) {
    Temp_Dir dir;
    const auto run = Run_Program(MORVEL_DEMO_BINARY, {"ConsMV"}, "\r\n", dir.Path());
    EXPECT_EQ(run.status, 0);
    // Nothing follows the pause prompt, because the standard console does not echo the ENTER that
    // it reads from a pipe.
    const std::string tail = "\r\n\r\nNo demonstration is currently available.\r\n"
                             "Please press ENTER to continue...";
    // This must stop the test, since the subtraction in substr below would wrap round if the
    // output were shorter than the tail.
    ASSERT_GE(run.out.size(), 64u + tail.size());
    EXPECT_EQ(run.out.rfind("ConsMV v1.01", 0), 0u) << Escaped(run.out);
    EXPECT_EQ(Escaped(run.out.substr(run.out.size() - tail.size())), Escaped(tail));
    EXPECT_NE(run.out.find("\r\n\r\nText input/output via the standard console.\r\n"),
              std::string::npos)
        << Escaped(run.out);
}

// With empty input the pause's read meets the end of input at once, so the report starts on the
// prompt's own line and the status is 1 instead of 0.
TEST(ConsMV_Demonstration, end_of_input_at_the_pause_ends_through_the_report) {
    Temp_Dir dir;
    const auto run = Run_Program(MORVEL_DEMO_BINARY, {"ConsMV"}, "", dir.Path());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("Please press ENTER to continue...Exception never handled: end_error"),
              std::string::npos)
        << Escaped(run.out);
}

// Direct console: prompt, echo, the ENTER echoed as CR, then LF CR. Standard console: the prompt
// only (the terminal, if any, echoes), lines ending CR LF.
TEST(Mixed_Consoles, over_a_pipe_every_reply_goes_to_its_own_question) {
    // The input is a std::string because some cases hold NUL bytes, which would end a plain C
    // string early.
    struct Case {
        const char* name;
        std::string input;
    };
    // The same four replies come with different line ends, blanks and a blank line before the
    // number, and each case must give the same output. The s suffix keeps the bytes after a NUL.
    // In \0002.5 the octal escape stops after three digits, so a NUL is followed by 2.5. The last
    // case splits its literal before the 5 because a hex escape would take that digit in as well.
    // Its command bytes fall between a CR and its LF and inside Alice and 2.5, and must leave no
    // trace in the replies.
    const Case cases[] = {
        {"cr_lf", "y\r\nAlice\r\n 2.5\r\nn\r\n"},
        {"lone_cr", "y\rAlice\r2.5\rn\r"},
        {"lone_lf", "y\nAlice\n\n2.5 \nn\n"},
        {"cr_nul", "y\r\0Alice\r\0002.5\r\0n\r\0"s},
        {"telnet_commands_between", "y\r\xff\xfb\x01\nAl\xff\xfd\x03ice\r\n2.\xff\xf1"
                                    "5\r\n\xff\xfa\x18x\xff\xf0n\r\n"s},
    };
    for (const auto& c : cases) {
        Temp_Dir dir;
        const auto run = Run_Program(MIXED_CONSOLE_BINARY, {}, c.input, dir.Path());
        EXPECT_EQ(run.status, 0) << c.name;
        // The four closing lines are the values the program took, so a reply that reached the
        // wrong question would show here even if the prompts were right.
        EXPECT_EQ(Escaped(run.out), Escaped("First? (Y/N) [N]: y\r\n\r"
                                            "Name [GUEST]:  Amount "
                                            "Last? (Y/N) [Y]: n\r\n\r"
                                            "TRUE\r\nAlice\r\n2.50\r\nFALSE\r\n"))
            << c.name;
    }
}

TEST(Mixed_Consoles, over_a_pipe_a_cut_reply_is_the_next_reply) {
    Temp_Dir dir;
    // Seventeen characters for a twelve-character item: the thirteenth is dropped and the
    // number after it is the amount.
    const auto run =
        Run_Program(MIXED_CONSOLE_BINARY, {}, "n\r\nABCDEFGHIJKLM75.0\r\n\r\n", dir.Path());
    EXPECT_EQ(run.status, 0);
    // The name keeps A to L, M is dropped and 75.0 is read as the amount without a new line being
    // typed. The last reply is a bare ENTER, which takes the default Y, so nothing is echoed
    // before the line end and the result is TRUE.
    EXPECT_EQ(Escaped(run.out), Escaped("First? (Y/N) [N]: n\r\n\r"
                                        "Name [GUEST]:  Amount "
                                        "Last? (Y/N) [Y]: \r\n\r"
                                        "FALSE\r\nABCDEFGHIJKL\r\n75.00\r\nTRUE\r\n"));
}

// The input answers only the first question, so the name's read finds the end. The search from
// position 0 makes this a prefix check, and the status expected from this program is 0, where the
// demonstration ends with 1.
TEST(Mixed_Consoles, end_of_input_at_the_standard_question_ends_through_the_report) {
    Temp_Dir dir;
    const auto run = Run_Program(MIXED_CONSOLE_BINARY, {}, "y\r", dir.Path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.rfind("First? (Y/N) [N]: y\r\n\rName [GUEST]:  Exception never handled: "
                            "end_error\r\n",
                            0),
              0u)
        << Escaped(run.out);
}

TEST(Mixed_Consoles, over_a_pseudo_terminal) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows hands a program no pseudo-terminal (wine puts its own console in between)";
#else
    Temp_Dir dir;
    Pty_Session session(MIXED_CONSOLE_BINARY, {}, dir.Path());
    // Kept from before the first question, to be compared with the terminal's settings once the
    // program has ended.
    const auto settings_before = session.Initial_Settings();
    ASSERT_TRUE(session.Expect("First? (Y/N) [N]: ")) << Escaped(session.Screen());
    // Each reply waits for both its prompt and the terminal mode that its console reads in. A key
    // sent before the switch would be handled by the terminal under the settings of the previous
    // mode.
    ASSERT_TRUE(session.Wait_Key_Mode());
    session.Send("y\r");
    // The standard console's prompt is on the screen before its read waits.
    ASSERT_TRUE(session.Expect("Name [GUEST]:  ")) << Escaped(session.Screen());
    // The standard console leaves echo and line editing to the terminal, so the mode has to change
    // between the first and second questions, and back again for the last.
    ASSERT_TRUE(session.Wait_Line_Mode());
    session.Send("Alice\r");
    ASSERT_TRUE(session.Expect("Amount ")) << Escaped(session.Screen());
    ASSERT_TRUE(session.Wait_Line_Mode());
    session.Send("2.5\r");
    ASSERT_TRUE(session.Expect("Last? (Y/N) [Y]: ")) << Escaped(session.Screen());
    ASSERT_TRUE(session.Wait_Key_Mode());
    session.Send("n\r");
    EXPECT_EQ(session.Wait(), 0) << Escaped(session.Screen());
    const std::string& screen = session.Screen();
    // In order: each answer where its question put it, then the three results.
    const auto first = screen.find("First? (Y/N) [N]: y");
    const auto name = screen.find("Name [GUEST]:  Alice");
    const auto amount = screen.find("Amount 2.5");
    const auto last = screen.find("Last? (Y/N) [Y]: n");
    // The program ends its lines with CR LF and the terminal turns the LF into CR LF, which gives
    // CR CR LF on the screen.
    const auto results = screen.find("TRUE\r\r\nAlice\r\r\n2.50\r\r\nFALSE\r\r\n");
    // These must stop the test, because npos is the largest value and a missing text could
    // otherwise pass as the later one in the comparisons below.
    ASSERT_NE(first, std::string::npos) << Escaped(screen);
    ASSERT_NE(name, std::string::npos) << Escaped(screen);
    ASSERT_NE(amount, std::string::npos) << Escaped(screen);
    ASSERT_NE(last, std::string::npos) << Escaped(screen);
    ASSERT_NE(results, std::string::npos) << Escaped(screen);
    EXPECT_LT(first, name);
    EXPECT_LT(name, amount);
    EXPECT_LT(amount, last);
    EXPECT_LT(last, results);
    // The program has to give the terminal back as it found it, after all its changes of mode.
    EXPECT_TRUE(test_support::Same_Settings(session.Settings(), settings_before));
#endif
}

} // namespace
