/*
 * Checks the text, exceptions and console dialogue of ErroMV. The fixture starts the units once,
 * before the first test. The console tests pass scripted input and an action to With_Console, then
 * compare the output it returns, so prompts and line ends must match exactly.
 */
#include "support/ErroMV.hpp"

#include <gtest/gtest.h>

#include <string>

#include "kit/Morvel.hpp"
#include "lang/Failures.hpp"
#include "lang/Text_IO.hpp"
#include "support/Test_Support.hpp"

namespace {

using test_support::Escaped;
using test_support::With_Console;
using Kind = ErroMV::Error_Kind;

class Error_Reporting : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { Morvel::Start_Units(); }
};

TEST_F(Error_Reporting, identification) {
    EXPECT_EQ(ErroMV::Identification.size(), 58u);
    // Searching backwards from position 0 can match only at the start, so this is a prefix check.
    EXPECT_EQ(ErroMV::Identification.rfind("ErroMV", 0), 0u);
}

TEST_F(Error_Reporting, kinds_in_order_with_their_names) {
    // Order matters here: each row's index is the numeric value its kind must have.
    const std::pair<Kind, const char*> kinds[] = {
        {Kind::OK, "OK"},
        {Kind::ERROR, "ERROR"},
        {Kind::ERROR_CONSTRAINT, "ERROR_CONSTRAINT"},
        {Kind::ERROR_FILE_CLOSE, "ERROR_FILE_CLOSE"},
        {Kind::ERROR_FILE_GET_LINE, "ERROR_FILE_GET_LINE"},
        {Kind::ERROR_FILE_OPEN, "ERROR_FILE_OPEN"},
        {Kind::ERROR_UNKNOWN_COMMAND, "ERROR_UNKNOWN_COMMAND"},
    };
    static_assert(sizeof(Kind) == 1);
    for (std::size_t position = 0; position < std::size(kinds); ++position) {
        const auto [kind, name] = kinds[position];
        EXPECT_EQ(static_cast<std::size_t>(kind), position);
        EXPECT_EQ(ErroMV::Image(kind), name);
        EXPECT_EQ(With_Console("", [kind] { ErroMV::Put_Line(kind); }), std::string(name) + "\r\n");
    }
    // The last kind is 6, so 7 is the first value without a name.
    EXPECT_THROW(ErroMV::Image(static_cast<Kind>(7)), lang::Constraint_Error);
}

TEST_F(Error_Reporting, report_writes_its_line_pauses_and_ends_with_an_empty_line) {
    struct Case {
        std::string location, message, line;
    } const cases[] = {
        {"StriMV.Copy", "Unknown error", "Unknown error in StriMV.Copy!"},
        {"", "", " in !"},
    };
    for (const auto& c : cases) {
        // Reading after Report shows what the pause consumed: of "typed" only the "t" is gone, so
        // the next read returns "yped".
        std::string next;
        const auto out = With_Console("typed\rnext\r", [&] {
            ErroMV::Report(c.location, c.message);
            next = lang::Get_Standard_Line(20);
        });
        EXPECT_EQ(Escaped(out), Escaped(c.line + "\r\nPlease press ENTER to continue...\r\n"));
        // The pause took one line; a typed character's rest stays, as Pause leaves it.
        EXPECT_EQ(next, "yped");
    }
}

TEST_F(Error_Reporting, an_end_of_input_at_the_pause_leaves_report) {
    // The exception is caught inside the action, so With_Console still returns the output. That
    // output stops at the prompt, because Report's closing line end comes after the pause.
    const auto out =
        With_Console("", [] { EXPECT_THROW(ErroMV::Report("X", "Y"), lang::End_Error); });
    EXPECT_EQ(Escaped(out), Escaped("Y in X!\r\nPlease press ENTER to continue..."));
}

TEST_F(Error_Reporting, demonstration) {
    const auto out = With_Console("\r", [] { ErroMV::Demonstrate(); });
    // Unlike Report, Demonstrate writes no line end after its pause.
    EXPECT_EQ(Escaped(out), Escaped(ErroMV::Identification +
                                    "\r\n\r\nReports errors and exceptions.\r\n\r\nNo "
                                    "demonstration is currently available.\r\nPlease press "
                                    "ENTER to continue..."));
}

} // namespace
