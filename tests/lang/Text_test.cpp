// Texts with their own first index: every index is checked, the bounds by one compare.
#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <string>

#include "lang/Failures.hpp"
#include "lang/Text.hpp"

namespace {

struct Index_Case {
    const char* name;
    int first;
    int length;
    int index;
    std::string message; // empty: the index is in range
};

void PrintTo(const Index_Case& c, std::ostream* out) {
    *out << c.name;
}

class Text_Index : public ::testing::TestWithParam<Index_Case> {};

// An index below the first wraps round to a large offset; both ends must still fail, and far
// indices must not overflow on the way (the sanitizers watch that).
TEST_P(Text_Index, fails_outside_first_to_last_with_the_range_message) {
    const Index_Case& c = GetParam();
    lang::Text text(c.first, c.length, 'x');
    if (c.message.empty()) {
        text(c.index) = 'y';
        EXPECT_EQ(text(c.index), 'y');
        return;
    }
    try {
        (void)text(c.index);
        FAIL() << "no failure";
    } catch (const lang::Constraint_Error& failure) {
        EXPECT_EQ(failure.Message(), c.message);
        EXPECT_EQ(failure.Place(), "");
    }
}

const Index_Case Index_Cases[] = {
    {"first", 1, 3, 1, ""},
    {"last", 1, 3, 3, ""},
    {"below_the_first", 1, 3, 0, "Value 0 out of range 1..3"},
    {"past_the_last", 1, 3, 4, "Value 4 out of range 1..3"},
    {"far_below", 1, 3, INT_MIN, "Value -2147483648 out of range 1..3"},
    {"far_past", 1, 3, INT_MAX, "Value 2147483647 out of range 1..3"},
    {"negative_first", -5, 2, -4, ""},
    {"below_a_negative_first", -5, 2, -6, "Value -6 out of range -5..-4"},
    {"far_past_the_lowest_first", INT_MIN, 1, INT_MAX,
     "Value 2147483647 out of range -2147483648..-2147483648"},
    {"into_an_empty_text", 1, 0, 1, "Value 1 out of range 1..0"},
};

INSTANTIATE_TEST_SUITE_P(Table, Text_Index, ::testing::ValuesIn(Index_Cases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
