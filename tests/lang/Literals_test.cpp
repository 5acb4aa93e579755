/*
 * Runs a table of texts through the integer reader and checks which are accepted and with what
 * value. A refused text must come back as an empty optional, not as an exception.
 */
#include "lang/Literals.hpp"

#include <gtest/gtest.h>

namespace {

struct Literal_Case {
    const char* text;
    bool valid;
    // Compared only for accepted texts; refused rows carry 0 as a filler.
    long long value;
};

// An exponent scales by the literal's own base: 16#1#E2 is 1 * 16 * 16 = 256. Zero stays in range
// under a huge exponent, while 1E10 leaves the 32-bit range. The minus sign counts towards the
// limit, so 2147483648 is refused but -2147483648 is accepted.
const Literal_Case Cases[] = {
    // plain numerals, blanks and signs
    {"0", true, 0},
    {"42", true, 42},
    {"  42  ", true, 42},
    {"+7", true, 7},
    {"-25", true, -25},
    {" -25 ", true, -25},
    {"- 25", false, 0},
    {"+-1", false, 0},
    {"", false, 0},
    {"   ", false, 0},
    {"-", false, 0},
    {"\t42", false, 0},
    // underscores
    {"1_000", true, 1000},
    {"1_0_0", true, 100},
    {"_100", false, 0},
    {"100_", false, 0},
    {"1__0", false, 0},
    {"16#F_F#", true, 255},
    {"16#_FF#", false, 0},
    {"16#FF_#", false, 0},
    // based literals
    {"16#FF#", true, 255},
    {"16#ff#", true, 255},
    {"16:FF:", true, 255},
    {"16#FF:", false, 0},
    {"16:FF#", false, 0},
    {"2#101#", true, 5},
    {"-2#101#", true, -5},
    {"2#102#", false, 0},
    {"1#0#", false, 0},
    {"17#1#", false, 0},
    {"0#0#", false, 0},
    {"16##", false, 0},
    {"16#FF", false, 0},
    {"#", false, 0},
    {"16#G#", false, 0},
    // exponents
    {"1E2", true, 100},
    {"1e2", true, 100},
    {"1E+2", true, 100},
    {"2E3", true, 2000},
    {"1E-2", false, 0},
    {"1E", false, 0},
    {"1E+", false, 0},
    {"2#1#E3", true, 8},
    {"16#1#E2", true, 256},
    {"0E999999999", true, 0},
    {"1E10", false, 0},
    // points and other characters
    {"1.50", false, 0},
    {"4.0", false, 0},
    {"12a", false, 0},
    {"/?", false, 0},
    {"1 2", false, 0},
    // the signed 32-bit limits
    {"2147483647", true, 2147483647},
    {"2147483648", false, 0},
    {"-2147483648", true, -2147483648LL},
    {"-2147483649", false, 0},
    {"99999999999999999999999", false, 0},
    {"16#7FFFFFFF#", true, 2147483647},
    {"16#80000000#", false, 0},
    {"-16#80000000#", true, -2147483648LL},
};

TEST(Integer_Literal, follows_the_literal_rules) {
    for (const auto& c : Cases) {
        const auto value = lang::Integer_Literal(c.text);
        EXPECT_EQ(value.has_value(), c.valid) << '"' << c.text << '"';
        // An empty optional must not be dereferenced, and a wrongly accepted text has no real
        // value to compare with; both have already failed the check above.
        if (value && c.valid) {
            EXPECT_EQ(*value, c.value) << '"' << c.text << '"';
        }
    }
}

} // namespace
