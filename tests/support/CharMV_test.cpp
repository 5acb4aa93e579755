/*
 * Compares the character helpers with their rules restated over all 256 codes, then shows that one
 * operation from each of five units fails before start-up. The first suite starts the units once
 * for all its tests. The second needs them unstarted, so each operation runs in a child process
 * that answers through its exit code and stderr.
 */
#include "support/CharMV.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "kit/Morvel.hpp"
#include "lang/Failures.hpp"
#include "support/ErroMV.hpp"
#include "support/FileMV.hpp"
#include "support/StriMV.hpp"
#include "support/TypeMV.hpp"

namespace {

class Characters : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { Morvel::Start_Units(); }
};

TEST_F(Characters, to_string_is_one_character_indexed_from_one) {
    const lang::Text t = CharMV::To_String('q');
    EXPECT_EQ(t.First(), 1);
    EXPECT_EQ(t.Last(), 1);
    EXPECT_EQ(t(1), 'q');
    // A NUL counts as a character here, not as the end of an empty string.
    EXPECT_EQ(CharMV::To_String('\0').Length(), 1);
}

TEST_F(Characters, every_code_through_printable_digit_and_upper) {
    for (int code = 0; code < 256; ++code) {
        // Where char is signed, codes from 128 turn negative, so the expected values test code,
        // not c.
        const char c = static_cast<char>(code);
        SCOPED_TRACE(code);
        EXPECT_EQ(CharMV::Printable(c), code >= 32 && code <= 126 ? c : '\0');
        EXPECT_EQ(CharMV::Is_Digit(c), code >= '0' && code <= '9');
        if (code >= 128) {
            EXPECT_THROW(CharMV::To_Upper(c), lang::Constraint_Error);
        } else {
            EXPECT_EQ(CharMV::To_Upper(c), code >= 'a' && code <= 'z' ? code - 32 : code);
        }
    }
}

TEST_F(Characters, named_edge_cases) {
    EXPECT_EQ(CharMV::Printable(' '), ' ');
    EXPECT_EQ(CharMV::Printable('~'), '~');
    EXPECT_EQ(CharMV::Printable('\x7f'), '\0');
    EXPECT_EQ(CharMV::Printable('\n'), '\0');
    EXPECT_EQ(CharMV::To_Upper('a'), 'A');
    EXPECT_EQ(CharMV::To_Upper('z'), 'Z');
    EXPECT_EQ(CharMV::To_Upper('A'), 'A');
    // '{' (123) and '`' (96) sit just outside 'a' to 'z' (97 to 122), so a range wrong by one at
    // either end fails.
    EXPECT_EQ(CharMV::To_Upper('{'), '{');
    EXPECT_EQ(CharMV::To_Upper('`'), '`');
}

} // namespace

namespace {

// Each case runs in a fresh copy of the test program (the thread-safe death-test style starts
// one), where no unit has started: the operation must raise program_error.
TEST(Support_Units_Not_Started, every_operation_raises_program_error) {
    // A plain fork would inherit units already started by the suite above.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::pair<const char*, void (*)()> cases[] = {
        {"CharMV", [] { CharMV::To_Upper('a'); }},
        {"TypeMV", [] { TypeMV::Trim(lang::Text::From("a ")); }},
        {"ErroMV", [] { ErroMV::Put_Line(ErroMV::Error_Kind::OK); }},
        {"StriMV", [] { StriMV::Strip(lang::Text::From("a ")); }},
        {"FileMV", [] { FileMV::Scan(lang::Text::From("x"), lang::Text::From("a"), true); }},
    };
    for (const auto& [unit, operation] : cases) {
        SCOPED_TRACE(unit);
        EXPECT_EXIT(
            {
                try {
                    operation();
                } catch (const lang::Program_Error& e) {
                    std::fprintf(stderr, "%s", e.Message().c_str());
                    // Only Program_Error leads to exit code 3; a normal return exits with 0 and
                    // fails the case.
                    std::exit(3);
                }
                std::exit(0);
            },
            ::testing::ExitedWithCode(3), std::string(unit) + " has not started");
    }
}

} // namespace
