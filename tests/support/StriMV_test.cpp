/*
 * Checks the StriMV text operations, largely through tables that pair inputs with expected
 * results. Helpers build texts with chosen first indexes, and With_Console feeds typed input to a
 * call and returns what the call wrote. The guard tests use that to check three things together:
 * the reports, their order from the innermost operation outwards, and the number of input lines
 * they consume. Destinations often start out filled with a marker such as 'z', 77 or 99, so a
 * position or parameter the operation did not set shows up in the comparison. The fixture starts
 * the Morvel units once, before its first test runs.
 */
#include "support/StriMV.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "kit/Morvel.hpp"
#include "lang/Failures.hpp"
#include "lang/Text_IO.hpp"
#include "support/Test_Support.hpp"

namespace {

using lang::Text;
using test_support::Escaped;
using test_support::With_Console;
using namespace std::string_literals;

// The whole std::string is taken, so a literal with the s suffix can carry NULs; a plain literal
// would end at its first NUL.
Text T(const std::string& s) {
    return Text::From(s);
}

// A text indexed from first.
Text At(int first, const std::string& s) {
    // The second argument is a length, not a last index: At(5, "abc") has the indexes 5 to 7.
    Text t(first, static_cast<int>(s.size()));
    for (int i = 0; i < t.Length(); ++i)
        t(first + i) = s[static_cast<std::size_t>(i)];
    return t;
}

std::string Report_Of(const std::string& location) {
    // The final line break belongs to the answered prompt. When there is no line to read, the
    // output stops right after the dots, as the End_Error test below shows.
    return "Unknown error in " + location + "!\r\nPlease press ENTER to continue...\r\n";
}

class Strings : public ::testing::Test {
  protected:
    // Runs once for the suite, not once per test, so whatever the units hold is shared by the
    // tests in it.
    static void SetUpTestSuite() { Morvel::Start_Units(); }
};

// --- Searching --------------------------------------------------------------------------------

TEST_F(Strings, locate_character_and_text) {
    const Text abc = T("abc");
    // The two overloads signal "not found" differently: a character gives 0, a text gives the
    // index after the last one, here 4.
    EXPECT_EQ(StriMV::Locate('x', abc, 1), 0);
    EXPECT_EQ(StriMV::Locate(T("x"), abc, 1), 4);
    // An empty text matches at once wherever the search starts, even one past the end.
    EXPECT_EQ(StriMV::Locate(Text(), abc, 2), 2);
    EXPECT_EQ(StriMV::Locate(Text(), abc, 4), 4);
    // Starting one past the last index is allowed and finds nothing; it is not a failure.
    EXPECT_EQ(StriMV::Locate('a', abc, 4), 0);
    EXPECT_EQ(StriMV::Locate('c', abc, 1), 3);
    EXPECT_EQ(StriMV::Locate('A', abc, 1), 0);
    EXPECT_EQ(StriMV::Locate(T("bc"), abc, 1), 2);
    EXPECT_EQ(StriMV::Locate(T("bc"), abc, 3), 4);
    // The candidate at 1 fails on its third character, and the search resumes at 2 rather than
    // after the part already matched. Skipping the matched "aa" would miss the answer.
    EXPECT_EQ(StriMV::Locate(T("aab"), T("aaab"), 1), 2);
    // Near the end a candidate simply does not match; nothing past the end is read.
    EXPECT_EQ(StriMV::Locate(T("cd"), abc, 3), 4);
    EXPECT_EQ(StriMV::Locate(T("abcd"), abc, 1), 4);
    // In an empty text the "not found" result, one past the end, is 1 and so equals the start.
    EXPECT_EQ(StriMV::Locate(T("abc"), Text(), 1), 1);
    // Texts with other bounds: the search runs over their own indexes.
    EXPECT_EQ(StriMV::Locate('b', At(5, "abc"), 5), 6);
    EXPECT_EQ(StriMV::Locate(T("c"), At(5, "abc"), 5), 7);
}

// --- The report-and-propagate guard -----------------------------------------------------------

struct Guard_Case {
    const char* name;
    // Holds more than one entry where guarded operations call each other: every level the failure
    // passes through reports it again.
    std::vector<std::string> locations; // innermost first
    // Must raise Constraint_Error. Returning normally is recorded as a failure, and another kind
    // of exception is not caught by the handler below.
    std::function<void()> call;
};

TEST_F(Strings, every_guarded_operation_reports_then_raises_the_same_failure) {
    const Guard_Case cases[] = {
        {"copy too long",
         {"StriMV.Copy"},
         [] {
             Text d(1, 3);
             StriMV::Copy(d, T("abcdef"), 1, 0);
         }},
        {"copy outside the source",
         {"StriMV.Copy"},
         [] {
             // The room of 9 is ample, so the failure comes from the slice 2 to 5 reaching past
             // the third character of the source.
             Text d(1, 9);
             StriMV::Copy(d, T("abc"), 2, 5);
         }},
        {"answers above 127",
         {"StriMV.Define_Valid_Answers"},
         [] {
             StriMV::Answer_Sets a(2);
             // The character has code 200, above the 127 that an answer set can describe.
             StriMV::Define_Valid_Answers(a, T("a,\xc8"));
         }},
        {"locate char before the start",
         {"StriMV.Locate ( Search_Char )"},
         [] { StriMV::Locate('a', T("abc"), -1); }},
        {"locate char below the first index",
         {"StriMV.Locate ( Search_Char )"},
         [] { StriMV::Locate('a', At(3, "abc"), 1); }},
        {"locate text from 0",
         {"StriMV.Locate ( Hunted_Str )"},
         [] { StriMV::Locate(T("a"), T("abc"), 0); }},
        {"parse between a negative field",
         {"StriMV.Parse_Between"},
         [] {
             Text d(1, 4);
             StriMV::Parse_Between(d, ',', -1, T("a,b"));
         }},
        {"parse between into a short buffer",
         {"StriMV.Copy", "StriMV.Parse_Between"},
         [] {
             Text d(1, 2);
             // Field 1 is "bcd", three characters for two places. Copy detects it and reports
             // first, then Parse_Between.
             StriMV::Parse_Between(d, ',', 1, T("a,bcd,e"));
         }},
        {"split whole into a right of another length",
         {"StriMV.Split(natural)"},
         [] {
             Text l(1, 3), r(1, 2);
             // Position 0 sends the whole source to the right, which must have its exact length: 3
             // characters do not go into 2 places, nor would they be padded into more.
             StriMV::Split(l, r, T("abc"), 0);
         }},
        {"split by separator, left too short",
         {"StriMV.Copy", "StriMV.Split(natural)", "StriMV.Split(character)"},
         [] {
             Text l(1, 1), r(1, 9);
             // The first comma is at 4, so "abc" has to fit a left of one place. The three reports
             // show the chain: the character form calls the position form, which calls Copy.
             StriMV::Split(l, r, T("abc,d"), ',', 1);
         }},
        {"split a text not indexed from 1",
         {"StriMV.Locate ( Search_Char )", "StriMV.Split(character)"},
         [] {
             Text l(1, 9), r(1, 9);
             // The search for the separator starts at 1, below the first index 2, so Locate fails
             // before anything is split.
             StriMV::Split(l, r, At(2, "a,b"), ',', 1);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string message;
        std::string expected;
        for (const auto& location : c.locations)
            expected += Report_Of(location);
        // One ENTER for each expected report. A report too few would leave an empty line for the
        // read below, and one too many would swallow "after".
        const std::string enters(c.locations.size(), '\r');
        const auto out = With_Console(enters + "after\r", [&] {
            // A handler instead of EXPECT_THROW, because the message is needed after the console
            // has been released.
            try {
                c.call();
                ADD_FAILURE() << "no failure";
            } catch (const lang::Constraint_Error& e) {
                message = e.Message();
            }
            // Each report read one line, no more.
            EXPECT_EQ(lang::Get_Standard_Line(20), "after");
        });
        EXPECT_EQ(Escaped(out), Escaped(expected));
        // The failure of the check itself, not one made by the guard.
        EXPECT_EQ(message.rfind("Value ", 0), 0u) << message;
        EXPECT_NE(message.find(" out of range "), std::string::npos) << message;
    }
}

TEST_F(Strings, parameter_checks_raise_without_a_report) {
    // The input is empty on purpose: a report would find no line to read and raise End_Error in
    // place of the expected Constraint_Error.
    const auto out = With_Console("", [] {
        EXPECT_THROW(StriMV::Image(42, 0, false, false), lang::Constraint_Error);
        Text d(1, 4);
        // 40000 is rejected as a parameter, before the guard is entered. An index that is merely
        // outside the text, such as the 5 in the guard table, is reported.
        EXPECT_THROW(StriMV::Copy(d, T("abc"), 40000, 0), lang::Constraint_Error);
        EXPECT_THROW(StriMV::Locate('a', T("abc"), 32768), lang::Constraint_Error);
    });
    EXPECT_EQ(Escaped(out), "");
}

TEST_F(Strings, a_failure_of_the_report_replaces_the_one_reported) {
    const auto out = With_Console("", [] {
        Text d(1, 1);
        // The copy fails with a range error, but the report then waits for ENTER on empty input.
        // Its End_Error is what the caller gets.
        EXPECT_THROW(StriMV::Copy(d, T("abc"), 1, 0), lang::End_Error);
    });
    EXPECT_EQ(Escaped(out), Escaped("Unknown error in StriMV.Copy!\r\nPlease press ENTER to "
                                    "continue..."));
}

// --- Copying, splitting, fields ---------------------------------------------------------------

TEST_F(Strings, copy_table) {
    struct Case {
        std::string source;
        // A last of 0 means up to the end of the source: "abcdef" from 2 gives "bcdef". Any other
        // last below first selects an empty slice, as with 3 and 2, and room is the length of the
        // destination.
        int first, last, room;
        std::string out;
    } const cases[] = {
        {"abcdef", 2, 0, 5, "bcdef"},  {"abc", 2, 3, 6, "bc\0\0\0\0"s},
        {"abc", 3, 2, 4, "\0\0\0\0"s}, {"abc", 1, 0, 3, "abc"},
        {"abc", 3, 3, 1, "c"},         {"", 1, 0, 2, "\0\0"s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        // The 'z' filling proves that places after the slice are overwritten with NUL: "bc" in a
        // room of 6 is followed by four NULs.
        Text d(1, c.room, 'z');
        StriMV::Copy(d, T(c.source), c.first, c.last);
        EXPECT_EQ(Escaped(d.Str()), Escaped(c.out));
    }
    // A failed copy leaves the destination as it was, also one indexed from 0 whose places
    // from 1 on are too few for the slice.
    const auto out = With_Console("\r\r", [] {
        Text d = T("keep");
        EXPECT_THROW(StriMV::Copy(d, T("abcdef"), 1, 0), lang::Constraint_Error);
        EXPECT_EQ(d.Str(), "keep");
        Text from_zero(0, 4, 'k');
        EXPECT_THROW(StriMV::Copy(from_zero, T("abcd"), 1, 0), lang::Constraint_Error);
        EXPECT_EQ(from_zero.Str(), "kkkk");
    });
    EXPECT_EQ(Escaped(out), Escaped(Report_Of("StriMV.Copy") + Report_Of("StriMV.Copy")));
}

TEST_F(Strings, parse_between_table) {
    struct Case {
        std::string source;
        // Fields count from 0, so field 0 is what precedes the first separator, or the whole
        // source when there is none. An empty field and one past the last both give a buffer of
        // NULs.
        int field;
        std::string out;
    } const cases[] = {
        {"a,b,c", 0, "a\0\0\0"s},  {"a,b,c", 1, "b\0\0\0"s}, {"a,b,c", 2, "c\0\0\0"s},
        {"a,b,c", 3, "\0\0\0\0"s}, {",abc", 0, "\0\0\0\0"s}, {",abc", 1, "abc\0"s},
        {"a,,c", 1, "\0\0\0\0"s},  {"abcd", 0, "abcd"},      {"", 0, "\0\0\0\0"s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source + " " + std::to_string(c.field));
        Text d(1, 4, 'z');
        StriMV::Parse_Between(d, ',', c.field, T(c.source));
        EXPECT_EQ(Escaped(d.Str()), Escaped(c.out));
    }
}

TEST_F(Strings, split_table) {
    struct Case {
        std::string source;
        // The dividing character goes to neither side, whatever it is. For "a,b,c", occurrence 2
        // gives "a,b" and "c", while position 1 drops the 'a' and leaves ",b,c" on the right.
        // Occurrence 0, an occurrence that does not exist and position 6, past the end, all put
        // the whole source on the left.
        int occurrence; // below 0: split at position -occurrence instead
        std::string left, right;
    } const cases[] = {
        {"a,b,c", 2, "a,b\0\0"s, "c\0\0\0\0"s},  {"a,b,c", 1, "a\0\0\0\0"s, "b,c\0\0"s},
        {"a,b,c", 5, "a,b,c", "\0\0\0\0\0"s},    {"a,b,c", 0, "a,b,c", "\0\0\0\0\0"s},
        {"a,b,c", -1, "\0\0\0\0\0"s, ",b,c\0"s}, {"a,b,c", -5, "a,b,\0"s, "\0\0\0\0\0"s},
        {"a,b,c", -6, "a,b,c", "\0\0\0\0\0"s},   {",", 1, "\0\0\0\0\0"s, "\0\0\0\0\0"s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source + " " + std::to_string(c.occurrence));
        Text l(1, 5, 'z'), r(1, 5, 'z');
        if (c.occurrence >= 0) StriMV::Split(l, r, T(c.source), ',', c.occurrence);
        // The cast to Natural selects the overload that takes a position. Position 0 cannot be
        // written in this table, since 0 already means occurrence 0, so it is checked after the
        // loop.
        if (c.occurrence < 0) StriMV::Split(l, r, T(c.source), lang::Natural(-c.occurrence));
        EXPECT_EQ(Escaped(l.Str()), Escaped(c.left));
        EXPECT_EQ(Escaped(r.Str()), Escaped(c.right));
    }
    // Position 0: everything goes right, which must be exactly as long.
    Text l(1, 2, 'z'), r(1, 3);
    StriMV::Split(l, r, T("abc"), lang::Natural(0));
    EXPECT_EQ(Escaped(l.Str()), Escaped("\0\0"s));
    EXPECT_EQ(r.Str(), "abc");
}

// --- Character-wise results -------------------------------------------------------------------

TEST_F(Strings, merge_lays_top_over_bottom) {
    // A NUL on top lets the bottom show through: position 3 takes the 'Y', the others keep the
    // top's character.
    const Text merged = StriMV::Merge(T("ab\0d"s), T("WXYZ"));
    EXPECT_EQ(merged.First(), 1);
    EXPECT_EQ(merged.Str(), "abYd");
    // Spans both; positions neither supplies are NUL.
    const Text spread = StriMV::Merge(At(5, "xy"), T("ab"));
    EXPECT_EQ(spread.First(), 1);
    EXPECT_EQ(Escaped(spread.Str()), Escaped("ab\0\0xy"s));
    const Text longer = StriMV::Merge(T("a"), At(3, "\0q"s));
    EXPECT_EQ(Escaped(longer.Str()), Escaped("a\0\0q"s));
    EXPECT_TRUE(StriMV::Merge(Text(), Text()).Empty());
}

TEST_F(Strings, character_wise_operations) {
    struct Case {
        const char* what;
        // First index and content are both compared. Strip keeps the first index while something
        // remains, but a text stripped to nothing comes back as an empty one from 1, even if it
        // started at 4. Delete treats its second text as a set of characters, so "an" takes every
        // 'a' and 'n' out of "banana". Delete and Shift pad with NUL, Squeeze with blanks.
        Text result, expected;
    } const cases[] = {
        {"strip", StriMV::Strip(T("ab  \0"s)), T("ab")},
        {"strip blanks", StriMV::Strip(T("   ")), Text(1, 0)},
        {"strip tab inside", StriMV::Strip(T("a\tb\t")), T("a\tb")},
        {"strip bounds", StriMV::Strip(At(4, "ab ")), At(4, "ab")},
        {"strip all NUL at 4", StriMV::Strip(At(4, "\0"s)), Text(1, 0)},
        {"squeeze", StriMV::Squeeze(T(" a\tb\0c "s)), T("abc    ")},
        {"delete", StriMV::Delete(T("banana"), T("an")), T("b\0\0\0\0\0"s)},
        {"delete none", StriMV::Delete(T("abc"), Text()), T("abc")},
        {"delete bounds", StriMV::Delete(At(3, "xay"), T("a")), At(3, "xy\0"s)},
        {"upper", StriMV::To_Upper(T("aZ{`z1")), T("AZ{`Z1")},
        {"shift left", StriMV::Shift(T("abcd"), 1), T("bcd\0"s)},
        {"shift right", StriMV::Shift(T("abcd"), -2), T("\0\0ab"s)},
        {"shift past", StriMV::Shift(T("abcd"), 9), T("\0\0\0\0"s)},
        {"shift none", StriMV::Shift(At(2, "ab"), 0), At(2, "ab")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.result.First(), c.expected.First());
        EXPECT_EQ(Escaped(c.result.Str()), Escaped(c.expected.Str()));
    }
    // Codes above 127 are refused, not passed through unchanged.
    EXPECT_THROW(StriMV::To_Upper(T("a\xe9")), lang::Constraint_Error);
    EXPECT_THROW(StriMV::Squeeze(At(2, "ab")), lang::Constraint_Error);
    Text filled(1, 3);
    StriMV::Fill('*', filled);
    EXPECT_EQ(filled.Str(), "***");
}

// --- Numbers ----------------------------------------------------------------------------------

TEST_F(Strings, image_table) {
    struct Case {
        long long value;
        // The result is exactly this wide. A wider field is filled between sign and digits, so -42
        // in 6 gives "-   42"; a narrower one loses characters from the left, the sign first,
        // without a failure.
        int width;
        bool sign, zero;
        const char* out;
        // Positions count over the sign place and the digits, and cutting keeps the original
        // index. 12345 takes 6 places, so width 3 keeps 4 to 6 and the result starts at 4.
        // INT32_MIN takes 11, so width 4 starts at 8.
        int first;
    } const cases[] = {
        {42, 6, true, true, "+00042", 1},
        {-42, 6, true, false, "-   42", 1},
        {-42, 4, false, false, "  42", 1},
        {12345, 3, false, false, "345", 4},
        {42, 6, false, false, "    42", 1},
        {42, 6, false, true, "000042", 1},
        {-42, 6, false, true, "000042", 1},
        {-42, 6, true, true, "-00042", 1},
        {42, 2, false, false, "42", 2},
        {42, 2, true, false, "42", 2},
        {42, 3, true, false, "+42", 1},
        {-5, 3, true, true, "-05", 1},
        {-7, 1, true, false, "7", 2},
        {0, 1, false, false, "0", 2},
        {0, 1, true, false, "0", 2},
        {INT32_MAX, 12, true, true, "+02147483647", 1},
        {INT32_MAX, 10, false, false, "2147483647", 2},
        {INT32_MIN, 11, true, false, "-2147483648", 1},
        {INT32_MIN, 10, false, false, "2147483648", 2},
        {INT32_MIN, 11, false, false, " 2147483648", 1},
        {INT32_MIN, 12, false, true, "002147483648", 1},
        {INT32_MIN, 4, true, false, "3648", 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + " " + std::to_string(c.width));
        const Text image =
            StriMV::Image(static_cast<lang::Long_Integer>(c.value), c.width, c.sign, c.zero);
        EXPECT_EQ(image.Str(), c.out);
        EXPECT_EQ(image.First(), c.first);
    }
    EXPECT_EQ(StriMV::Image(lang::Integer(-42), 6, true, false).Str(), "-   42");
    EXPECT_EQ(StriMV::Image(lang::Integer(12345), 3, false, false).First(), 4);
}

TEST_F(Strings, is_integer_table) {
    struct Case {
        std::string str;
        // Both limits are inclusive. The syntax is stricter than that of Value below: an optional
        // sign and decimal digits, with no blanks, underscores, exponent or base. A number too
        // large for the range gives false instead of raising.
        long long min, max;
        bool out;
    } const cases[] = {
        {"+5", 0, 10, true},
        {" 5", 0, 10, false},
        {"1_0", 0, 100, false},
        {"", 0, 10, false},
        {"5", 0, 4, false},
        {"-3", -5, 0, true},
        {"1E2", 0, 1000, false},
        {"16#F#", 0, 99, false},
        {"--5", -9, 9, false},
        {"5-", 0, 9, false},
        {"007", 0, 9, true},
        {"2147483648", 0, INT32_MAX, false},
        {"-2147483648", INT32_MIN, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.str);
        EXPECT_EQ(StriMV::Is_Integer(T(c.str), static_cast<lang::Long_Integer>(c.min),
                                     static_cast<lang::Long_Integer>(c.max)),
                  c.out);
    }
}

TEST_F(Strings, integer_value_sets_the_error_kind) {
    struct Case {
        std::string str;
        ErroMV::Error_Kind error;
        // 77 is the starting value, so a row expecting it checks that a failed conversion leaves
        // the number alone. Integer ends at 32767, which is why "32768" fails.
        int number;
    } const cases[] = {
        {"123", ErroMV::Error_Kind::OK, 123},
        {" -32768 ", ErroMV::Error_Kind::OK, -32768},
        {"16#FF#", ErroMV::Error_Kind::OK, 255},
        {"1E2", ErroMV::Error_Kind::OK, 100},
        {"32768", ErroMV::Error_Kind::ERROR_CONSTRAINT, 77},
        {"abc", ErroMV::Error_Kind::ERROR_CONSTRAINT, 77},
        {"", ErroMV::Error_Kind::ERROR_CONSTRAINT, 77},
        {"1.5", ErroMV::Error_Kind::ERROR_CONSTRAINT, 77},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.str);
        // Starts as a kind that no row expects, so a call that forgot to set it would be noticed.
        ErroMV::Error_Kind error = ErroMV::Error_Kind::ERROR;
        lang::Integer number = 77;
        StriMV::Value(error, number, T(c.str));
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(number, c.number);
    }
}

TEST_F(Strings, float_value) {
    EXPECT_DOUBLE_EQ(StriMV::Value(T("1.5")), 1.5);
    // Leading blanks are skipped and text after a complete number is ignored.
    EXPECT_DOUBLE_EQ(StriMV::Value(T("  -2.5E2xyz")), -250.0);
    // Too small a number becomes zero, whereas one too large, 1.0E400 below, raises Data_Error.
    EXPECT_DOUBLE_EQ(StriMV::Value(T("1.0E-400")), 0.0);
    // A point with digits on both sides is required, so "5", ".5" and "1." are refused.
    for (const char* bad : {"abc", "", "5", "1.0E400", ".5", "1."}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(StriMV::Value(T(bad)), lang::Data_Error);
    }
}

TEST_F(Strings, parse_range_table) {
    struct Case {
        std::string str;
        int start;
        // A number counts only once a later character ends it: "12" leaves low at 0, and "5-10"
        // sets low to 5 but high stays 0. A finished high below low is raised to low, so "10-5"
        // plus NUL gives 10 and 10. stop is the last index examined: the ';' at 6 for "x5-10;9"
        // from 2, but the end at 7 when starting from 3, where 10 becomes low.
        int low, high, stop;
    } const cases[] = {
        {"5-10\0"s, 1, 5, 10, 5},  {"12", 1, 0, 0, 2},
        {"10-5\0"s, 1, 10, 10, 5}, {"7, ", 1, 7, 7, 3},
        {"ab5-6x", 1, 5, 6, 6},    {"5-10", 1, 5, 0, 4},
        {"x5-10;9", 3, 10, 0, 7},  {"x5-10;9", 2, 5, 10, 6},
        {"--", 1, 0, 0, 2},        {"32767-0 ", 1, 32767, 32767, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.str + " " + std::to_string(c.start));
        lang::Natural low = 99, high = 99;
        lang::Positive stop = 99;
        StriMV::Parse_Range(T(c.str), c.start, low, high, stop);
        EXPECT_EQ(low, c.low);
        EXPECT_EQ(high, c.high);
        EXPECT_EQ(stop, c.stop);
    }
    lang::Natural low = 99, high = 99;
    lang::Positive stop = 99;
    // With the start past the end, stop keeps the caller's 99 while low is still reset to 0.
    StriMV::Parse_Range(T("12"), 3, low, high, stop); // nothing examined
    EXPECT_EQ(stop, 99);
    EXPECT_EQ(low, 0);
    const auto out = With_Console("", [&] {
        EXPECT_THROW(StriMV::Parse_Range(T("32768-1 "), 1, low, high, stop), lang::Numeric_Error);
        EXPECT_THROW(StriMV::Parse_Range(At(2, "5-6 "), 1, low, high, stop),
                     lang::Constraint_Error);
    });
    EXPECT_EQ(out, ""); // no handler: no report
}

// --- Answer sets ------------------------------------------------------------------------------

StriMV::Char_Set Set_Of(const std::string& chars) {
    StriMV::Char_Set set{};
    for (const char c : chars)
        set[static_cast<unsigned char>(c)] = true;
    return set;
}

StriMV::Char_Set Range(int from, int to) {
    StriMV::Char_Set set{};
    // Both ends belong to the range.
    for (int c = from; c <= to; ++c)
        set[static_cast<std::size_t>(c)] = true;
    return set;
}

TEST_F(Strings, define_valid_answers_table) {
    StriMV::Char_Set full;
    full.fill(true);
    const StriMV::Char_Set none{};
    struct Case {
        std::string definition;
        // Commas separate one group per answer, and the last group also serves the answers after
        // it: "YN" fills all three. An empty group before a comma, or an empty definition, allows
        // every character, but after a closing comma the remaining answers allow none. Groups
        // beyond the last answer are ignored. A range running backwards keeps just its first
        // character, and a dash with nothing before it starts at code 0.
        StriMV::Answer_Sets out;
    } const cases[] = {
        {"", {full, full}},
        {"\0\0\0"s, {full, full}},
        {"YN", {Set_Of("YN"), Set_Of("YN"), Set_Of("YN")}},
        {"Y,,N", {Set_Of("Y"), full, Set_Of("N")}},
        {"a-c,x", {Set_Of("abc"), Set_Of("x")}},
        {"Y, N", {Set_Of("Y"), Set_Of("N"), Set_Of("N")}},
        {"Y,", {Set_Of("Y"), none, none}},
        {",Y", {full, Set_Of("Y")}},
        {"-c", {Range(0, 'c')}},
        {"a-", {Set_Of("a")}},
        {"c-a", {Set_Of("c")}},
        {"a--c", {Set_Of("ac")}},
        {"0-9AB", {Set_Of("0123456789AB")}},
        {"a,b,c", {Set_Of("a"), Set_Of("b")}},
        {"a\tb c\0d"s, {Set_Of("abcd")}},
        {"abc", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Escaped(c.definition));
        // The number of answers comes from the expected result, and the old content makes
        // characters left over from before visible.
        StriMV::Answer_Sets answers(c.out.size(), Set_Of("stale"));
        StriMV::Define_Valid_Answers(answers, T(c.definition));
        EXPECT_EQ(answers, c.out);
    }
    // A failed definition leaves the answers as they were.
    StriMV::Answer_Sets answers(2, Set_Of("q"));
    With_Console("\r", [&] {
        // The single ENTER in the input answers the one report this failure makes.
        EXPECT_THROW(StriMV::Define_Valid_Answers(answers, T("a-\xff")), lang::Constraint_Error);
    });
    EXPECT_EQ(answers, StriMV::Answer_Sets(2, Set_Of("q")));
}

TEST_F(Strings, show_valid_answers_writes_every_code) {
    const StriMV::Answer_Sets answers = {Set_Of("A"), Set_Of("\n")};
    const auto out = With_Console("", [&] { StriMV::Show_Valid_Answers(answers); });
    std::string expected;
    for (int a = 0; a < 2; ++a) {
        expected += "Answer  " + std::to_string(a + 1) + "\r\n";
        // Control characters are expected raw, so the line for code 10 really contains a line
        // feed, with no carriage return added before it.
        for (int code = 0; code < 128; ++code)
            expected +=
                "  "s + static_cast<char>(code) +
                (answers[static_cast<std::size_t>(a)][static_cast<std::size_t>(code)] ? "TRUE"
                                                                                      : "FALSE") +
                "\r\n";
    }
    EXPECT_EQ(out, expected);
    // Spelled out by hand for the two characters that were set, independently of the loop that
    // built the expected text.
    EXPECT_NE(out.find("  ATRUE\r\n"), std::string::npos);
    EXPECT_NE(out.find("  \nTRUE\r\n"), std::string::npos);
}

} // namespace
