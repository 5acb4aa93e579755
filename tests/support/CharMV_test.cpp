#include "support/CharMV.hpp"

#include <gtest/gtest.h>

#include "kit/Morvel.hpp"
#include "lang/Failures.hpp"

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
    EXPECT_EQ(CharMV::To_String('\0').Length(), 1);
}

TEST_F(Characters, every_code_through_printable_digit_and_upper) {
    for (int code = 0; code < 256; ++code) {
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
    EXPECT_EQ(CharMV::To_Upper('{'), '{');
    EXPECT_EQ(CharMV::To_Upper('`'), '`');
}

} // namespace
