/*
 * Runs the built gate with words that ask for help or its version, and with words that merely look
 * like it, and compares the screen, the exit status and the files left behind. The BBS form /?
 * answers with the banner and LF CR line ends, the shell forms with plain line feeds. Each run
 * starts in a temporary node directory with a user record, so a help request that touched the
 * record or made a file would show.
 */
#include <gtest/gtest.h>

#include "support/Test_Support.hpp"

namespace {

using test_support::Escaped;
using test_support::Run_Program;
using test_support::Temp_Dir;

TEST(Gate_Help, writes_banner_and_help_only) {
    Temp_Dir dir;
    // 733 bytes is the size of a whole record, so the gate could have used it; it must come back
    // unchanged.
    dir.Write("UserRec.Bin", std::string(733, '\0'));
    const auto run = Run_Program(TOLLVANE_BINARY, {"/?", "25"}, "", dir.Path());
    // The cost word 25 after /? leaves no trace in the text.
    const std::string expected =
        "Tollvane v1.10\n\r"
        "\n\r"
        "Tollvane [Cost...]\n\r"
        "\n\r"
        "If you enter more than one Cost, it will vary by day of the week.\n\r"
        "For days of the week not entered, the last Cost will be used.\n\r"
        "The following example makes the door free except Sunday:\n\r"
        "Tollvane 1 0.\n\r";
    EXPECT_EQ(Escaped(run.out), Escaped(expected));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(dir.Read("UserRec.Bin"), std::string(733, '\0'));
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"UserRec.Bin"});
}

// For someone at a shell: only these exact first words, which no BBS passes as a cost.
TEST(Gate_Shell_Help, help_and_version_go_to_standard_output_with_status_0) {
    Temp_Dir dir;
    dir.Write("UserRec.Bin", std::string(733, '\0'));
    // The first word decides: what follows --help or -h is ignored, even /?.
    for (const std::vector<std::string>& words : std::vector<std::vector<std::string>>{
             {"--help"}, {"-h"}, {"--help", "25"}, {"-h", "/?"}}) {
        SCOPED_TRACE(words.front());
        const auto run = Run_Program(TOLLVANE_BINARY, words, "", dir.Path());
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.out.rfind("Usage: tollvane [COST...]\n", 0), 0u) << Escaped(run.out);
        EXPECT_NE(run.out.find("TOLLVANE_ERROR_STATUS"), std::string::npos);
        EXPECT_EQ(run.out.find('\r'), std::string::npos) << "plain line ends for a shell";
    }
    const auto version = Run_Program(TOLLVANE_BINARY, {"--version"}, "", dir.Path());
    // TOLLVANE_VERSION is a string literal, joined with its neighbours at compile time.
    EXPECT_EQ(version.out, "tollvane " TOLLVANE_VERSION "\n") << "the form of the other programs";
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(dir.Read("UserRec.Bin"), std::string(733, '\0'));
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"UserRec.Bin"});
}

// Every other word keeps its meaning: a cost word, invalid here, so the door is free today.
TEST(Gate_Shell_Help, other_words_are_cost_words_as_before) {
    const std::string invalid_today = "is invalid.\n\r";
    // Near misses by case, length or a surrounding blank, which show that the comparison is exact.
    for (const char* word : {"--HELP", "-help", "--versions", "-H", "help", "--help ", " -h"}) {
        SCOPED_TRACE(word);
        Temp_Dir dir;
        dir.Write("UserRec.Bin", test_support::User_Record_Bytes(500));
        const auto run = Run_Program(TOLLVANE_BINARY, {word}, "n\r", dir.Path());
        // Status 2 is the refusal by "n", so the gate went on to its question although the cost is
        // $0.00.
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out.rfind("Tollvane v1.10\n\r\n\rError:  Cost for ", 0), 0u)
            << Escaped(run.out);
        EXPECT_NE(run.out.find(invalid_today), std::string::npos) << Escaped(run.out);
        EXPECT_NE(run.out.find("The cost to enter this door is $0.00."), std::string::npos);
    }
    // A later word is an ordinary cost word too: the first one is today's for every day.
    Temp_Dir dir;
    dir.Write("UserRec.Bin", test_support::User_Record_Bytes(500));
    const auto later = Run_Program(TOLLVANE_BINARY, {"25", "--help"}, "n\r", dir.Path());
    EXPECT_EQ(later.status, 2);
    // Only the first word can ask for help, so no usage text may appear here.
    EXPECT_EQ(later.out.find("Usage"), std::string::npos);
}

} // namespace
