/*
 * Checks real-number output, input and the bounded question of FloaMVD, and Float_IO for float. A
 * test hands With_Console the keys and a callable, gets back what was written and compares it byte
 * for byte. Exceptions are handled in two ways: caught inside the callable when the screen written
 * so far still matters, or let out through With_Console when the failure itself is the result. The
 * units are started before the first test runs. The last test writes to a text file in a scratch
 * directory, where lines end CR LF instead of the console's LF CR.
 */
#include "console/FloaMVD.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "console/TextMVD.hpp"
#include "kit/Morvel.hpp"
#include "lang/Failures.hpp"
#include "lang/Text_IO.hpp"
#include "support/Test_Support.hpp"

namespace {

using test_support::Escaped;
using test_support::With_Console;

class Float_Console : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { Morvel::Start_Units(); }
};

// The three numbers after a value are the least width before the point, the digits after it and
// the width of the exponent with its sign. So 12.5 with 5, 2, 0 gives three blanks and 12.50, and
// 1500.0 with 0, 2, 3 gives 1.50E+03. Put ends no line, so the first three outputs share one.
TEST_F(Float_Console, put_writes_the_layout_and_put_line_ends_it_lf_cr) {
    const auto out = With_Console("", [] {
        FloaMVD::Put(12.5, 0, 2, 0);
        FloaMVD::Put(12.5, 5, 2, 0);
        FloaMVD::Put_Line(-3.5, 0, 2, 0);
        FloaMVD::Put_Line(1500.0, 0, 2, 3);
        FloaMVD::Long_Float_IO::Put(0.01, 0, 2, 0);
    });
    EXPECT_EQ(Escaped(out), Escaped("12.50   12.50-3.50\n\r1.50E+03\n\r0.01"));
}

TEST_F(Float_Console, a_layout_out_of_range_fails_before_anything_is_written) {
    // The waiting reply could answer a question that did start, so the empty screen shows that
    // 32768 digits after the point are refused before the prompt is written.
    const auto out = With_Console("1\r", [] {
        EXPECT_THROW(FloaMVD::Put(1.0, -1, 2, 0), lang::Constraint_Error);
        EXPECT_THROW(FloaMVD::Put_Line(NAN, 0, 2, 0), lang::Constraint_Error);
        EXPECT_THROW(FloaMVD::Ask_Float("Amount ", 1.0, 0.0, 9.99, 0, 32768, 0),
                     lang::Constraint_Error);
    });
    EXPECT_EQ(Escaped(out), "");
}

struct Get_Case {
    const char* input;
    int width;
    double value;
    const char* screen;
};

// Width 0 reads up to ENTER and ignores what follows the literal, as in 1.5xyz. A positive Width
// takes that many keys and leaves the rest, so 2.25 with Width 3 yields 2.2.
TEST_F(Float_Console, get_reads_a_line_or_exactly_width_keys) {
    const std::string fourteen = "1.234567890123";
    const Get_Case cases[] = {
        {"1.5\r", 0, 1.5, "1.5\r\n\r"},
        {"  -2.5E2\r", 0, -250.0, "  -2.5E2\r\n\r"},
        {"1.5xyz\r", 0, 1.5, "1.5xyz\r\n\r"},
        // The line holds 14 characters; further keys are refused.
        {"1.23456789012345\r", 0, 1.234567890123, "1.234567890123\a\a\r\n\r"},
        // Exactly Width keys with echo, no ENTER needed; an ENTER among them is a key.
        {"1.5", 3, 1.5, "1.5"},
        {"2.25", 3, 2.2, "2.2"},
        {"1.5\r", 4, 1.5, "1.5\r"},
        {"0.5", 3, 0.5, "0.5"},
    };
    for (const auto& c : cases) {
        // No case expects -1, so a Get that returns without storing a value fails the comparison.
        double item = -1;
        const auto out = With_Console(c.input, [&] { FloaMVD::Get(item, c.width); });
        EXPECT_EQ(item, c.value) << Escaped(c.input);
        EXPECT_EQ(Escaped(out), Escaped(c.screen)) << Escaped(c.input);
    }
}

TEST_F(Float_Console, get_raises_data_error_for_text_that_is_no_real_literal) {
    // No integer fallback here, unlike the question.
    for (const char* input : {"5\r", ".5\r", "5.\r", "abc\r", "\r", "1.0E999\r"}) {
        double item = 42;
        // The exception has to pass out through With_Console, and item must still hold its old
        // value afterwards.
        EXPECT_THROW(With_Console(input, [&] { FloaMVD::Get(item, 0); }), lang::Data_Error)
            << Escaped(input);
        EXPECT_EQ(item, 42) << Escaped(input);
    }
    double item = 42;
    EXPECT_THROW(With_Console("12", [&] { FloaMVD::Get(item, 2); }), lang::Data_Error);
    EXPECT_THROW(With_Console("1.", [&] { FloaMVD::Get(item, 2); }), lang::Data_Error);
    // Width 4 with three keys available runs out of input, which is End_Error even though 1.5
    // alone would be a valid literal.
    EXPECT_THROW(With_Console("1.5", [&] { FloaMVD::Get(item, 4); }), lang::End_Error);
    EXPECT_THROW(With_Console("", [&] { FloaMVD::Get(item, 0); }), lang::End_Error);
    EXPECT_THROW(With_Console("1.5\r", [&] { FloaMVD::Get(item, -1); }), lang::Constraint_Error);
    EXPECT_EQ(item, 42);
}

TEST_F(Float_Console, float_io_for_a_narrower_type_refuses_what_it_cannot_hold) {
    using Short_Float_IO = TextMVD::Float_IO<float>;
    float item = 1;
    With_Console("2.5\r", [&] { Short_Float_IO::Get(item, 0); });
    EXPECT_EQ(item, 2.5f);
    // 1.0E300 fits a double but lies far above the largest float, about 3.4E38. It must fail
    // without storing infinity, so item keeps the 2.5 from the read before.
    EXPECT_THROW(With_Console("1.0E300\r", [&] { Short_Float_IO::Get(item, 0); }),
                 lang::Data_Error);
    EXPECT_EQ(item, 2.5f);
}

// The question as the examples show it: Amount, 0.00 .. 9.99, default 1.00.
const std::string Prompt = "Amount (0.00..9.99) [1.00]:  ";
const std::string Echo_End = "\r\n\r"; // ENTER's echo, then Get_Line's line end
const std::string Unrecognized = "\n\rUnrecognized.  Please enter a float number like 1.00.\n\r";
const std::string Out_Of_Range =
    "\n\rOut of range.  Please enter a value between 0.00 and 9.99.\n\r";

struct Ask_Case {
    std::string input;
    double answer;
    std::string screen;
};

// An empty line takes the default, while a line of blanks is unrecognized. Whole numbers and based
// literals count as values here: 8#11# is 9. 2147483648 has no point and is one more than a 32-bit
// integer holds, so it is unrecognized, whereas 10 is read and found out of range.
TEST_F(Float_Console, ask_float_dialogues) {
    // The 77 zeros and the 1 are kept and the 2 gets the bell, so the answer 1.0 is a typed value,
    // accepted at the first prompt.
    const std::string long_reply = std::string(77, '0') + "12"; // 79 characters; 78 fit
    const Ask_Case cases[] = {
        {"\r", 1.0, Prompt + Echo_End},
        {"5\r", 5.0, Prompt + "5" + Echo_End},
        {"5.0\r", 5.0, Prompt + "5.0" + Echo_End},
        {"1.5xyz\r", 1.5, Prompt + "1.5xyz" + Echo_End},
        {" 7 \r", 7.0, Prompt + " 7 " + Echo_End},
        {"+2E0\r", 2.0, Prompt + "+2E0" + Echo_End},
        {"8#11#\r", 9.0, Prompt + "8#11#" + Echo_End},
        {"9.99\r", 9.99, Prompt + "9.99" + Echo_End},
        {"0.00\r", 0.0, Prompt + "0.00" + Echo_End},
        // The bounds are values, not their images: 9.994 is above 9.99 although shown so.
        {"9.994\r\r", 1.0, Prompt + "9.994" + Echo_End + Out_Of_Range + Prompt + Echo_End},
        {".5\r2\r", 2.0, Prompt + ".5" + Echo_End + Unrecognized + Prompt + "2" + Echo_End},
        {"abc\r\r", 1.0, Prompt + "abc" + Echo_End + Unrecognized + Prompt + Echo_End},
        {"5.\r   \r1.0E999\r3\r", 3.0,
         Prompt + "5." + Echo_End + Unrecognized + Prompt + "   " + Echo_End + Unrecognized +
             Prompt + "1.0E999" + Echo_End + Unrecognized + Prompt + "3" + Echo_End},
        {"10\r3\r", 3.0, Prompt + "10" + Echo_End + Out_Of_Range + Prompt + "3" + Echo_End},
        {"-0.01\r9.9901\r\r", 1.0,
         Prompt + "-0.01" + Echo_End + Out_Of_Range + Prompt + "9.9901" + Echo_End + Out_Of_Range +
             Prompt + Echo_End},
        {"2147483648\r4\r", 4.0,
         Prompt + "2147483648" + Echo_End + Unrecognized + Prompt + "4" + Echo_End},
        {long_reply + "\r", 1.0, Prompt + long_reply.substr(0, 78) + "\a" + Echo_End},
        {"1x\b\b2.5\r", 2.5, Prompt + "1x\b \b\b \b2.5" + Echo_End},
    };
    for (const auto& c : cases) {
        double answer = -1;
        const auto out = With_Console(c.input, [&] {
            // Caught inside the callable so that With_Console still returns the screen and the
            // remaining cases run.
            try {
                answer = FloaMVD::Ask_Float("Amount ", 1.0, 0.0, 9.99, 0, 2, 0);
            } catch (const lang::End_Error&) {
                ADD_FAILURE() << "input ran out";
            }
        });
        EXPECT_EQ(answer, c.answer) << Escaped(c.input);
        EXPECT_EQ(Escaped(out), Escaped(c.screen)) << Escaped(c.input);
    }
}

// ENTER returns the default unchecked: 50.0 is accepted although typing 50 would exceed 9.99.
// Ask_Integer differs, as it holds its default to the bounds.
TEST_F(Float_Console, ask_float_default_is_not_held_to_the_bounds) {
    double answer = 0;
    const auto out = With_Console(
        "\r", [&] { answer = FloaMVD::Ask_Float("Amount ", 50.0, 0.0, 9.99, 0, 2, 0); });
    EXPECT_EQ(answer, 50.0);
    EXPECT_EQ(Escaped(out), Escaped("Amount (0.00..9.99) [50.00]:  " + Echo_End));
}

// No number is both at least 5.0 and at most 1.0, so even the two bounds are refused when typed,
// and ENTER is the way out.
TEST_F(Float_Console, ask_float_with_low_above_high_takes_only_the_default) {
    double answer = 0;
    const auto out = With_Console("3\r5\r1\r\r",
                                  [&] { answer = FloaMVD::Ask_Float("", 2.0, 5.0, 1.0, 0, 1, 0); });
    const std::string prompt = "(5.0..1.0) [2.0]:  ";
    const std::string range = "\n\rOut of range.  Please enter a value between 5.0 and 1.0.\n\r";
    EXPECT_EQ(answer, 2.0);
    EXPECT_EQ(Escaped(out), Escaped(prompt + "3" + Echo_End + range + prompt + "5" + Echo_End +
                                    range + prompt + "1" + Echo_End + range + prompt + Echo_End));
}

// The sign counts towards the width before the point: with 3, -1500.0 gets one blank and 1.0 gets
// two. The same layout serves the bounds, the default and both messages. After two refused replies
// the input is used up, so the screen ends with a third prompt.
TEST_F(Float_Console, ask_float_writes_every_value_in_the_layout_and_ends_with_the_input) {
    bool ended = false;
    const auto out = With_Console("x\r2000\r", [&] {
        try {
            FloaMVD::Ask_Float("Size? ", 1.0, -1500.0, 1500.0, 3, 2, 3);
        } catch (const lang::End_Error&) {
            ended = true;
        }
    });
    const std::string prompt = "Size? ( -1.50E+03..  1.50E+03) [  1.00E+00]:  ";
    EXPECT_TRUE(ended);
    EXPECT_EQ(Escaped(out),
              Escaped(prompt + "x" + Echo_End +
                      "\n\rUnrecognized.  Please enter a float number like   1.00E+00.\n\r" +
                      prompt + "2000" + Echo_End +
                      "\n\rOut of range.  Please enter a value between  -1.50E+03 and   "
                      "1.50E+03.\n\r" +
                      prompt));
}

TEST_F(Float_Console, put_line_to_a_file_widens_and_ends_the_files_line) {
    test_support::Temp_Dir dir;
    {
        lang::Text_File file;
        file.Create(dir.File("amounts.txt"));
        FloaMVD::Put_Line(file, 12.5, 0, 2, 0);
        FloaMVD::Put_Line(file, -3.5, 5, 2, 0);
        // Six digits do not fit a width of 2, so the field grows instead of failing, and one digit
        // after the point rounds .789 to .8.
        FloaMVD::Put_Line(file, 123456.789, 2, 1, 0);
        FloaMVD::Put_Line(file, 1500.0, 0, 2, 3);
        // Negative zero is written without its sign, and asking for no digits after the point
        // still gives one: 0.0.
        FloaMVD::Put_Line(file, -0.0, 0, 0, 0);
        // The refused value must leave no trace, since the expected file text goes straight from
        // the 0.0 line to its end.
        EXPECT_THROW(FloaMVD::Put_Line(file, INFINITY, 0, 2, 0), lang::Constraint_Error);
        file.Close();
        lang::Text_File closed;
        EXPECT_THROW(FloaMVD::Put_Line(closed, 1.0, 0, 2, 0), lang::Status_Error);
    }
    EXPECT_EQ(Escaped(dir.Read("amounts.txt")),
              Escaped("12.50\r\n   -3.50\r\n123456.8\r\n1.50E+03\r\n0.0\r\n"));
}

} // namespace
