/*
 * Fixes the exact text a failure shows in its two forms, the report on the console and the what()
 * of a std::exception. Both are put together from a kind, a message and a place, but the report
 * takes two lines and closes a non-empty second one with a period, while what() stays on one line
 * without it. One test raises a real failure and checks that both forms agree. The tests at the
 * end cover the range and overflow checks that raise such failures.
 */
#include "lang/Failures.hpp"

#include <filesystem>

#include <gtest/gtest.h>

#include "bbsfiles/WC_Type.hpp"
#include "kit/Morvel.hpp"
#include "lang/Integers.hpp"
#include "lang/Report.hpp"
#include "lang/Text_IO.hpp"
#include "support/Test_Support.hpp"

namespace {

TEST(Failure_Report, second_line_joins_message_and_place) {
    struct Case {
        std::string message, place, line;
    };
    // The blank appears only between two non-empty parts, and the period only after some text.
    // With both parts empty the second line is still printed, as a bare line end.
    const Case cases[] = {
        {"Value 40000 out of range 0..32767", "in StriMV, line 42",
         "Value 40000 out of range 0..32767 in StriMV, line 42."},
        {"Value 7 out of range 1..5", "", "Value 7 out of range 1..5."},
        {"", "in WC_Type, line 9", "in WC_Type, line 9."},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        const lang::Numeric_Error failure(c.message, c.place);
        const auto out = test_support::With_Console("", [&] { lang::Report_Unhandled(failure); });
        EXPECT_EQ(out, "Exception never handled: numeric_error\r\n" + c.line + "\r\n");
    }
}

TEST(Failure_What, gives_kind_message_and_place_on_one_line) {
    struct Case {
        std::string message, place, what;
    };
    // The colon depends on there being something after it; with no message and no place, the kind
    // stands alone.
    const Case cases[] = {
        {"ConfDesc.Dat", "in WC_Type, line 412", "name_error: ConfDesc.Dat in WC_Type, line 412"},
        {"ConfDesc.Dat", "", "name_error: ConfDesc.Dat"},
        {"", "in WC_Type, line 9", "name_error: in WC_Type, line 9"},
        {"", "", "name_error"},
    };
    for (const auto& c : cases) {
        const lang::Name_Error failure(c.message, c.place);
        const std::exception& caught = failure; // as a program that knows only std::exception
        EXPECT_STREQ(caught.what(), c.what.c_str());
        EXPECT_EQ(failure.Kind(), "name_error");
        EXPECT_EQ(failure.Message(), c.message);
        EXPECT_EQ(failure.Place(), c.place);
        // A copy, as a rethrow makes, points at its own text.
        const lang::Name_Error copy = failure;
        EXPECT_STREQ(copy.what(), c.what.c_str());
    }
}

// A real failure of the kit, caught as std::exception, says what the top-level report says.
TEST(Failure_What, matches_the_report_of_a_missing_conference_file) {
    test_support::Temp_Dir dir;
    const auto here = std::filesystem::current_path();
    // The new directory is empty, so ConfDesc.Dat cannot be found. The current directory belongs
    // to the whole process, which is why it is put back before the checks below, where an ASSERT
    // may leave the test.
    std::filesystem::current_path(dir.Path());
    Morvel::Start_Units();
    std::string what, report;
    try {
        test_support::With_Console("", [] { WC_Type::List_Conferences(); });
        ADD_FAILURE() << "no failure for a missing ConfDesc.Dat";
    } catch (const std::exception& caught) {
        // Copied into a string, because the exception and its text are gone once the handler ends.
        what = caught.what();
        const auto& failure = dynamic_cast<const lang::Failure&>(caught);
        report = test_support::With_Console("", [&] { lang::Report_Unhandled(failure); });
    }
    std::filesystem::current_path(here);
    const auto first_end = report.find("\r\n");
    ASSERT_NE(first_end, std::string::npos) << report;
    // Skips the first line and its two-byte end, then drops the last three bytes. The comparison
    // that follows proves that those three were the period and the line end.
    const auto second = report.substr(first_end + 2, report.size() - first_end - 2 - 3); // ".\r\n"
    EXPECT_EQ(report, "Exception never handled: name_error\r\n" + second + ".\r\n");
    EXPECT_NE(second.find("in WC_Type, line "), std::string::npos) << second;
    EXPECT_EQ(what, "name_error: " + second);
}

TEST(Failure_Report, follows_what_was_written_before) {
    const auto out = test_support::With_Console("", [] {
        lang::Standard_Output().Put("pending");
        // No line end is put in before the report, so it goes on right after "pending". End_Error
        // has neither message nor place here, which leaves the second line empty.
        lang::Report_Unhandled(lang::End_Error());
    });
    EXPECT_EQ(out, "pendingException never handled: end_error\r\n\r\n");
}

TEST(Range_Check, raises_constraint_error_with_the_range_message) {
    try {
        lang::Range_Check(40000, 0, 32767);
        FAIL() << "no failure";
    } catch (const lang::Constraint_Error& failure) {
        EXPECT_EQ(failure.Message(), "Value 40000 out of range 0..32767");
        EXPECT_EQ(failure.Kind(), "constraint_error");
    }
    // Both bounds belong to the range.
    EXPECT_NO_THROW(lang::Range_Check(-5, -5, 5));
    EXPECT_THROW(lang::Checked_Cast<lang::Integer>(32768), lang::Constraint_Error);
    EXPECT_THROW(lang::Natural(-1), lang::Constraint_Error);
    EXPECT_THROW(lang::Positive(0), lang::Constraint_Error);
    EXPECT_EQ(static_cast<lang::Integer>(lang::Positive(32767)), 32767);
}

TEST(Checked_Arithmetic, overflow_raises_numeric_error) {
    EXPECT_THROW(lang::Checked_Sub<std::int32_t>(INT32_MAX, -1), lang::Numeric_Error);
    // 256 * 128 is 32768, one more than 16 bits hold. C++ multiplies such values as int, where
    // nothing overflows, so the result must be held against the narrow type; the same goes for 127
    // + 1 in 8 bits.
    EXPECT_THROW(lang::Checked_Mul<std::int16_t>(256, 128), lang::Numeric_Error);
    EXPECT_THROW(lang::Checked_Add<std::int8_t>(127, 1), lang::Numeric_Error);
    EXPECT_EQ(lang::Checked_Sub<std::int32_t>(10000, 250), 9750);
}

} // namespace
