/*
 * Compares the texts made from integers, in plain and based form, and their padding to a width
 * with tables of exact expected strings.
 */
#include "lang/Images.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "lang/Failures.hpp"

namespace {

TEST(Integer_Image, a_sign_place_then_the_digits) {
    struct Case {
        long long value;
        const char* image;
    };
    // The lowest long long has no positive counterpart, so its digits cannot be had by simply
    // negating it.
    const Case cases[] = {
        {0, " 0"},          {42, " 42"},
        {-7, "-7"},         {32767, " 32767"},
        {-32768, "-32768"}, {std::numeric_limits<long long>::min(), "-9223372036854775808"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lang::Integer_Image(c.value), c.image) << c.value;
}

TEST(Integer_Text, digits_in_a_base) {
    struct Case {
        long long value;
        int base;
        const char* text;
    };
    // The minus sign stands before the base, and base 10 is written bare. 35 in base 3 is 1022,
    // since 27 + 0 + 6 + 2 = 35.
    const Case cases[] = {
        {255, 16, "16#FF#"},
        {-5, 2, "-2#101#"},
        {0, 10, "0"},
        {0, 2, "2#0#"},
        {-42, 10, "-42"},
        {2147483647, 16, "16#7FFFFFFF#"},
        {-2147483648LL, 16, "-16#80000000#"},
        {-128, 8, "-8#200#"},
        {35, 3, "3#1022#"},
        {15, 15, "15#10#"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lang::Integer_Text(c.value, c.base), c.text) << c.value << " base " << c.base;
}

TEST(Integer_Text, a_base_outside_2_to_16_is_a_constraint_error) {
    // 1 and 17 are the nearest refused neighbours of the range.
    for (const int base : {-1, 0, 1, 17, 100})
        EXPECT_THROW(lang::Integer_Text(1, base), lang::Constraint_Error) << base;
}

TEST(Right_Justified, leading_blanks_up_to_the_width_never_cut) {
    // Six characters in a width of 8 get two blanks.
    EXPECT_EQ(lang::Right_Justified("16#FF#", 8), "  16#FF#");
    EXPECT_EQ(lang::Right_Justified("1234", 3), "1234");
    EXPECT_EQ(lang::Right_Justified("1234", 0), "1234");
    EXPECT_EQ(lang::Right_Justified("", 2), "  ");
}

} // namespace
