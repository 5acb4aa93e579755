// How the kit's programs end and what they say: a program run through Morvel::Run, morvel-demo
// and tollvane-record, as built, over real pipes and a pseudo-terminal, in scratch directories.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/Test_Support.hpp"

namespace {

using test_support::Escaped;
using test_support::Run_Program;
using test_support::Temp_Dir;

// Each case runs the same program, whose first word picks how its body ends: by returning a
// number, by a kit failure or by an exception the kit doesn't know. Both kinds of failure must
// give status 1 and put their report on standard output, leaving standard error empty.
TEST(Kit_Run, the_body_gives_the_status_and_a_failure_gives_the_report_and_1) {
    struct Case {
        std::vector<std::string> words;
        int status;
        std::string out;
    };
    // The expected output is only a beginning, which lets the "fail" case stop before a line
    // number that moves with the source. An empty one therefore checks the status alone. The
    // "words" case shows that "a b" stays one word and that "/?" reaches the body like any other.
    const Case cases[] = {
        {{"status", "0"}, 0, ""},
        {{"status", "3"}, 3, ""},
        {{"words", "a b", "/?"}, 0, "words\r\na b\r\n/?\r\n"},
        {{"fail"}, 1, "Exception never handled: name_error\r\nConfDesc.Dat in Kit_Run, line "},
        {{"foreign"}, 1, "Exception never handled: program_error\r\noutside the kit.\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words[0]);
        Temp_Dir dir;
        const auto run = Run_Program(KIT_RUN_BINARY, c.words, "", dir.Path());
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(Escaped(run.out.substr(0, c.out.size())), Escaped(c.out));
        EXPECT_EQ(run.err, "");
    }
}

// A program's own lines through std::cout and stdout come before the question that follows
// them, on a pipe too, where those streams would otherwise hold them until exit.
TEST(Kit_Run, the_programs_own_output_comes_before_the_next_question) {
    Temp_Dir dir;
    const auto run = Run_Program(KIT_RUN_BINARY, {"streams"}, "y\r", dir.Path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.rfind("found at 1\nand by printf\nGo on? (Y/N) [N]: ", 0), 0u)
        << Escaped(run.out);
}

// What a standard-console reply leaves of its line (past the three characters it takes and the
// fourth that is dropped) answers the next direct-console question.
TEST(Kit_Run, the_rest_of_a_standard_console_reply_answers_the_next_question) {
    Temp_Dir dir;
    const auto run = Run_Program(KIT_RUN_BINARY, {"mixed"}, "abcdy\r", dir.Path());
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("[abc] YES"), std::string::npos) << Escaped(run.out);
}

// The host is set up before the body: a failure after a question on a terminal still puts the
// terminal back as it found it, and the report follows the question. So does anything else the
// body throws (an int, say), and an abort() gives the terminal back as it ends the program.
TEST(Kit_Run, a_failure_after_a_question_on_a_terminal_restores_it) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows hands a program no pseudo-terminal (wine puts its own console in between)";
#else
    const struct {
        const char* how;
        int status; // -1: ended by a signal
        const char* report;
    } cases[] = {{"ask", 1, "Exception never handled: use_error"},
                 {"throw", 1, "Exception never handled: program_error"},
                 {"abort", -1, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        Temp_Dir dir;
        test_support::Pty_Session session(KIT_RUN_BINARY, {c.how}, dir.Path());
        const auto before = session.Initial_Settings();
        ASSERT_TRUE(session.Expect("Go on? (Y/N) [N]: ")) << Escaped(session.Screen());
        ASSERT_TRUE(session.Wait_Key_Mode());
        session.Send("y\r");
        EXPECT_EQ(session.Wait(), c.status) << Escaped(session.Screen());
        EXPECT_NE(session.Screen().find(c.report), std::string::npos) << Escaped(session.Screen());
        EXPECT_TRUE(test_support::Same_Settings(session.Settings(), before));
    }
#endif
}

// Ctrl-C at a question ends the program by its signal, and the terminal is put back first.
TEST(Kit_Run, an_interrupt_at_a_question_on_a_terminal_restores_it) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows hands a program no pseudo-terminal (wine puts its own console in between)";
#else
    Temp_Dir dir;
    test_support::Pty_Session session(KIT_RUN_BINARY, {"ask"}, dir.Path());
    const auto before = session.Initial_Settings();
    ASSERT_TRUE(session.Expect("Go on? (Y/N) [N]: ")) << Escaped(session.Screen());
    ASSERT_TRUE(session.Wait_Key_Mode());
    // The byte that Ctrl-C types, sent through the terminal rather than as a signal to the
    // process.
    session.Send("\x03");
    // -1 stands for a program ended by a signal, so a program that caught Ctrl-C and exited with a
    // status of its own would fail here.
    EXPECT_EQ(session.Wait(), -1) << Escaped(session.Screen());
    EXPECT_TRUE(test_support::Same_Settings(session.Settings(), before));
#endif
}

TEST(Kit_Programs, help_and_version_on_standard_output_with_status_0) {
    struct Case {
        const char* program;
        const char* word;
        std::string starts;
    };
    const Case cases[] = {
        {MORVEL_DEMO_BINARY, "--help", "usage: morvel-demo UNIT\n"},
        {MORVEL_DEMO_BINARY, "-h", "usage: morvel-demo UNIT\n"},
        {MORVEL_DEMO_BINARY, "--version", std::string("morvel-demo ") + TOLLVANE_VERSION + "\n"},
        {TOLLVANE_RECORD_BINARY, "--help", "usage: tollvane-record make FILE CENTS\n"},
        {TOLLVANE_RECORD_BINARY, "-h", "usage: tollvane-record make FILE CENTS\n"},
        {TOLLVANE_RECORD_BINARY, "--version",
         std::string("tollvane-record ") + TOLLVANE_VERSION + "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.program) + " " + c.word);
        Temp_Dir dir;
        const auto run = Run_Program(c.program, {c.word}, "", dir.Path());
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out.substr(0, c.starts.size()), c.starts);
        EXPECT_EQ(run.err, "");
        EXPECT_TRUE(dir.Names().empty());
    }
    // The help names every unit the demonstration knows.
    const auto help = Run_Program(MORVEL_DEMO_BINARY, {"--help"}, "", "/");
    EXPECT_NE(help.out.find("units: ConsMV ConsMVD ErroMV FileMV ScreMVD SessMV WC_Type\n"),
              std::string::npos)
        << help.out;
}

TEST(Morvel_Demo, an_unknown_unit_names_the_units_with_status_64) {
    for (const std::vector<std::string>& words : {std::vector<std::string>{"Nothing"}, {}, {"-x"}}) {
        const auto run = Run_Program(MORVEL_DEMO_BINARY, words, "", "/");
        EXPECT_EQ(run.status, 64);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("units: ConsMV ConsMVD ErroMV FileMV ScreMVD SessMV WC_Type\n"),
                  std::string::npos)
            << run.err;
    }
}

// Status 64 marks a command that is wrong as typed, and 1 a sound command that the files on disk
// don't allow. All cases share one directory and none may change it, so their order doesn't
// matter.
TEST(Tollvane_Record, each_wrong_use_says_what_is_wrong) {
    Temp_Dir dir;
    std::filesystem::create_directory(dir.File("kept")); // a node with one of its files already
    dir.Write("kept/UserRec.Bin", "x");
    struct Case {
        std::vector<std::string> words;
        int status;
        std::string err;
    };
    // A number too large to hold gets the same message as text that is no number, while "-5" is
    // read and then refused for its sign. Other.Bin doesn't exist either, yet gives 64 and not 1:
    // the name is judged before the file is looked for. Each case needs at least two words,
    // because the trace below reads words[1].
    const Case cases[] = {
        {{"make", "UserRec.Bin", "1.50"}, 64, "CENTS \"1.50\" is not a whole number of cents"},
        {{"make", "UserRec.Bin", "abc"}, 64, "CENTS \"abc\" is not a whole number of cents"},
        {{"make", "UserRec.Bin", "99999999999"}, 64, "CENTS \"99999999999\" is not a whole"},
        {{"make", "UserRec.Bin", "-5"}, 64, "CENTS \"-5\" is negative"},
        {{"make", "UserRec.Bin"}, 64, "make needs CENTS after FILE"},
        {{"make", "no/such/UserRec.Bin", "500"}, 1, "directory no/such does not exist"},
        {{"show", "UserRec.Bin"}, 1, "UserRec.Bin is missing"},
        {{"show", "no/such/UserRec.Bin"}, 1, "no/such/UserRec.Bin is missing"},
        {{"show", "Other.Bin"}, 64, "only a file named UserRec.Bin can be shown"},
#ifdef _WIN32 // the tool joins a folder and a name with the host's own separator
        {{"node", "kept"}, 1, "kept\\UserRec.Bin exists already; nothing was written"},
#else
        {{"node", "kept"}, 1, "kept/UserRec.Bin exists already; nothing was written"},
#endif
        {{"node", "fresh", "-1"}, 64, "CENTS \"-1\" is negative"},
        {{"take", "UserRec.Bin"}, 64, "usage: tollvane-record make FILE CENTS"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words[0] + " " + c.words[1]);
        const auto run = Run_Program(TOLLVANE_RECORD_BINARY, c.words, "", dir.Path());
        EXPECT_EQ(run.status, c.status);
        // Only a part of the message is looked for, so the tool may put its name before it or more
        // text after it.
        EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
    // Nothing was made by any of them.
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"kept"});
    // Names lists only the top of the directory, so the file inside the existing node is checked
    // on its own.
    EXPECT_EQ(dir.Read("kept/UserRec.Bin"), "x");
}

TEST(Tollvane_Record, a_short_record_is_reported_with_its_kind) {
    Temp_Dir dir;
    dir.Write("UserRec.Bin", std::string(100, '\0'));
    const auto run = Run_Program(TOLLVANE_RECORD_BINARY, {"show", "UserRec.Bin"}, "", dir.Path());
    EXPECT_EQ(run.status, 1);
    // A search backwards from position 0 can match only there, so the message must begin with the
    // tool's name and the kind of failure.
    EXPECT_EQ(run.err.rfind("tollvane-record: end_error: ", 0), 0u) << run.err;
}

TEST(Tollvane_Record, make_then_show_gives_the_balance) {
    Temp_Dir dir;
    // Made by full path from another directory, then shown by bare name from its own, so both ways
    // of naming the file are tried. The underscore only groups digits: "2_50" is 250 cents.
    const auto made =
        Run_Program(TOLLVANE_RECORD_BINARY, {"make", dir.File("UserRec.Bin"), "2_50"}, "", "/");
    ASSERT_EQ(made.status, 0) << made.err;
    // The exact size of one record; a file a single byte shorter makes the gate report end_error.
    EXPECT_EQ(dir.Read("UserRec.Bin").size(), 733u);
    const auto shown = Run_Program(TOLLVANE_RECORD_BINARY, {"show", "UserRec.Bin"}, "", dir.Path());
    EXPECT_EQ(shown.status, 0) << shown.err;
    EXPECT_EQ(shown.out, "balance 250 cents ($2.50)\n");
}

// A node made by the tool is a complete set for the WC_Type demonstration: every conference,
// the configuration and the caller, and the gate can charge the caller there.
TEST(Tollvane_Record, a_sample_node_lists_whole_in_the_demonstration) {
    Temp_Dir dir;
    const auto made = Run_Program(TOLLVANE_RECORD_BINARY, {"node", "node1", "750"}, "", dir.Path());
    ASSERT_EQ(made.status, 0) << made.err;
    // Making a node succeeds silently, with nothing on either stream.
    EXPECT_EQ(Escaped(made.out + made.err), "");
    const std::string node = dir.File("node1");
    EXPECT_EQ(test_support::Read_File(node + "/MakeWild.Dat").size(), 4561u);
    // Conference records are 730 bytes each, so a remainder would mean that one was cut short. The
    // number of conferences is left open.
    EXPECT_EQ(test_support::Read_File(node + "/ConfDesc.Dat").size() % 730, 0u);

    // The demonstration runs inside the node, because it finds the data files in its working
    // directory.
    const auto run = Run_Program(MORVEL_DEMO_BINARY, {"WC_Type"}, "", node);
    EXPECT_EQ(run.status, 0) << Escaped(run.out);
    EXPECT_EQ(run.out.find("Exception"), std::string::npos) << Escaped(run.out);
    // Each line is searched for separately, so their order is free. The passwords must appear as
    // asterisks, and the balance as the 750 cents given when the node was made.
    for (const char* line :
         {"Name..........Main Board\r\n", "Name..........Programming\r\n",
          "MaxMessages... 500\r\n", "BBSName...............:  Sample Node BBS\r\n",
          "ConsolePassword.......:  *******\r\n", "Name...........:  Sample Caller\r\n",
          "Password.......:  ******\r\n", "SubscriptionBalance:          750\r\n"})
        EXPECT_NE(run.out.find(line), std::string::npos) << line << Escaped(run.out);

    // Status 0 would also follow a failure report, so the proof of payment is the balance read
    // back below: 750 - 25 = 725.
    const auto gate = Run_Program(TOLLVANE_BINARY, {"25"}, "y\r", node);
    EXPECT_EQ(gate.status, 0) << Escaped(gate.out);
    const auto shown = Run_Program(TOLLVANE_RECORD_BINARY, {"show", "node1/UserRec.Bin"}, "",
                                   dir.Path());
    EXPECT_EQ(shown.out, "balance 725 cents ($7.25)\n");
}

} // namespace
