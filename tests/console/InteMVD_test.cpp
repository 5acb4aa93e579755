// Integer questions and output on the direct console, on text files and to texts.
#include "console/InteMVD.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "kit/Morvel.hpp"
#include "support/Test_Support.hpp"

namespace {

using test_support::Escaped;
using test_support::Temp_Dir;
using test_support::With_Console;
using namespace std::string_literals;

// Reply_Outcomes inherits this start, and googletest treats its five types as five suites, so
// Start_Units runs repeatedly in one process and has to bear that.
class Integer_Console : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { Morvel::Start_Units(); }
};

// One question per kit type, each with Min 10, Max 20 and Default 15; Outside is a literal that
// lies beyond the type's own range.
template <typename Int, long long Outside_Value> struct Kit_Type {
    using Type = Int;
    // Kept as long long because 2147483648 does not fit a 32-bit type. The test turns it into
    // reply text, so it is never converted to Type.
    static constexpr long long Outside = Outside_Value;
};
using Kit_Types =
    ::testing::Types<Kit_Type<lang::Natural, -5>, Kit_Type<lang::Positive, 0>,
                     Kit_Type<lang::Integer, 32768>, Kit_Type<lang::Long_Integer, 2147483648LL>,
                     Kit_Type<lang::Byte_Integer, 128>>;

template <typename T> class Reply_Outcomes : public Integer_Console {};
TYPED_TEST_SUITE(Reply_Outcomes, Kit_Types);

// The two blanks before 10 are intended: a number that is not negative is written with a blank
// where a minus sign would stand. A bound of -5 follows the words after a single blank.
const std::string Lower = "Please enter a value greater than or equal to  10.\n\r";
const std::string Upper = "Please enter a value less than or equal to  20.\n\r";
const std::string Between = "Please enter an integer number between  10 and  20 inclusive.\n\r";

// Runs one table of replies for the five kit types. A literal the type can hold but the bounds
// exclude gets the lower or upper message; one beyond the type, or no integer at all, gets the
// between message. So 16#7F#, which is 127, is still an upper case for Byte_Integer, while 128 is
// not.
TYPED_TEST(Reply_Outcomes, each_reply_gets_its_value_or_its_message) {
    using Int = typename TypeParam::Type;
    struct Case {
        std::string reply;
        long long value;     // the answer, or 15 (the default on the ENTER that follows)
        std::string message; // the one message the reply gets, if any
    };
    // Colons may stand in for both number signs, as in 2:1010:, but not for one of them, as in
    // 16#C:. Width 12 leaves room for 11 characters, and the replies stay within that, so no bell
    // appears in the expected screens.
    const Case cases[] = {
        {"", 15, ""},
        {"12", 12, ""},
        {"10", 10, ""},
        {"20", 20, ""},
        {" +12 ", 12, ""},
        {"1_2", 12, ""},
        {"16#C#", 12, ""},
        {"2:1010:", 10, ""},
        {"1E1", 10, ""},
        {"9", 15, Lower},
        {"0_9", 15, Lower},
        {"21", 15, Upper},
        {"16#7F#", 15, Upper},
        {std::to_string(TypeParam::Outside), 15, Between},
        {"2147483648", 15, Between},
        {"   ", 15, Between},
        {"abc", 15, Between},
        {"12a", 15, Between},
        {"1.5", 15, Between},
        {"12.0", 15, Between},
        {"1__2", 15, Between},
        {"#", 15, Between},
        {"16#FG#", 15, Between},
        {"17#1#", 15, Between},
        {"2#2#", 15, Between},
        {"16#C:", 15, Between},
        {"1E-1", 15, Between},
    };
    for (const auto& c : cases) {
        Int answer{};
        // The first ENTER ends the reply. The second answers the repeated question with the
        // default after a refusal, and stays unread when the reply was accepted.
        const auto out = With_Console(c.reply + "\r\r", [&] {
            answer = InteMVD::Ask_Integer("N ", Int(15), Int(10), Int(20), 12);
        });
        // Going through Long_Integer brings the five answer types to one type, so a single
        // comparison serves them.
        EXPECT_EQ(static_cast<long long>(static_cast<lang::Long_Integer>(answer)), c.value)
            << Escaped(c.reply);
        const std::string question = "N ( 10.. 20) [ 15]: ";
        std::string expected = question + c.reply + "\r\n\r";
        // The value 15 after a reply that is not empty marks a refusal, which adds the message, a
        // second question and the echo of ENTER. A case that typed 15 as a valid answer would
        // therefore get the wrong expected screen.
        if (c.value == 15 && !c.reply.empty()) expected += c.message + question + "\r\n\r";
        EXPECT_EQ(Escaped(out), Escaped(expected)) << Escaped(c.reply);
    }
}

// Covers whole dialogues where the exact bytes matter. The number after the bounds is the Width,
// and the line holds one character less: Width 3 takes two keys and answers the third with the
// bell.
TEST_F(Integer_Console, prompts_and_messages_byte_for_byte) {
    struct Case {
        const char* name;
        std::string input;
        // Wrapping the question in a function that returns long long lets cases with different kit
        // types share the table.
        std::function<long long()> ask;
        long long answer; // or 0 when the input ends first
        std::string screen;
    };
    // The editing input is written as two literals because \x7f would otherwise take the following
    // 4 and 2 as further hex digits.
    const Case cases[] = {
        {"negative_bounds", "-6\r5\r",
         [] {
             return InteMVD::Ask_Integer("T ", lang::Integer(0), lang::Integer(-5),
                                         lang::Integer(5), 4);
         },
         5,
         "T (-5.. 5) [ 0]: -6\r\n\rPlease enter a value greater than or equal to -5.\n\r"
         "T (-5.. 5) [ 0]: 5\r\n\r"},
        // for Positive, 0 lies outside the type and gets the between message instead
        {"the_parts_own_example", "0\r\r",
         [] {
             return InteMVD::Ask_Integer("Digit ", lang::Natural(5), lang::Natural(1),
                                         lang::Natural(9), 2);
         },
         5,
         "Digit ( 1.. 9) [ 5]: 0\r\n\rPlease enter a value greater than or equal to  1.\n\r"
         "Digit ( 1.. 9) [ 5]: \r\n\r"},
        // Width 1: nothing can be typed, the key gets the bell and ENTER is the default
        {"width_1", "7\r",
         [] {
             return InteMVD::Ask_Integer("W ", lang::Natural(3), lang::Natural(0), lang::Natural(9),
                                         1);
         },
         3, "W ( 0.. 9) [ 3]: \a\r\n\r"},
        // a default outside the range gets the message; only a typed value ends the question
        {"default_outside", "\r\r4\r",
         [] {
             return InteMVD::Ask_Integer("D ", lang::Long_Integer(99), lang::Long_Integer(1),
                                         lang::Long_Integer(9), 3);
         },
         4,
         "D ( 1.. 9) [ 99]: \r\n\rPlease enter a value less than or equal to  9.\n\r"
         "D ( 1.. 9) [ 99]: \r\n\rPlease enter a value less than or equal to  9.\n\r"
         "D ( 1.. 9) [ 99]: 4\r\n\r"},
        // Min above Max: below Min is the lower message, everything else the upper one
        {"min_above_max", "3\r7\r12\r5\r",
         [] {
             // No value can be both at least 9 and at most 4, so this question has no answer. The
             // bound 9 is tested first, which is why 7 and 5 get the lower message although they
             // are also above 4. The input then runs out at the fifth prompt.
             return InteMVD::Ask_Integer("M ", lang::Byte_Integer(5), lang::Byte_Integer(9),
                                         lang::Byte_Integer(4), 3);
         },
         0,
         "M ( 9.. 4) [ 5]: 3\r\n\rPlease enter a value greater than or equal to  9.\n\r"
         "M ( 9.. 4) [ 5]: 7\r\n\rPlease enter a value greater than or equal to  9.\n\r"
         "M ( 9.. 4) [ 5]: 12\r\n\rPlease enter a value less than or equal to  4.\n\r"
         "M ( 9.. 4) [ 5]: 5\r\n\rPlease enter a value greater than or equal to  9.\n\r"
         "M ( 9.. 4) [ 5]: "},
        // BS and DEL erase; keys beyond the capacity get the bell
        {"editing",
         "19\b\x7f"
         "42\r",
         [] {
             // BS and DEL each erase one character and echo as back, blank, back. Both digits of
             // 19 are gone before 42 is typed, so 42 fits the two places.
             return InteMVD::Ask_Integer("E ", lang::Integer(1), lang::Integer(-99),
                                         lang::Integer(99), 3);
         },
         42, "E (-99.. 99) [ 1]: 19\b \b\b \b42\r\n\r"},
        {"beyond_capacity", "123\r",
         [] {
             return InteMVD::Ask_Integer("C ", lang::Integer(1), lang::Integer(-99),
                                         lang::Integer(99), 3);
         },
         12, "C (-99.. 99) [ 1]: 12\a\r\n\r"},
        {"long_bounds", "-2147483648\r",
         [] {
             // The lowest value is written as a subtraction because 2147483648 is too large for a
             // 32-bit int, and the minus sign would be applied to it only afterwards. The reply
             // has 11 characters and just fits Width 12.
             return InteMVD::Ask_Integer("L ", lang::Long_Integer(0),
                                         lang::Long_Integer(-2147483647 - 1),
                                         lang::Long_Integer(2147483647), 12);
         },
         -2147483648LL, "L (-2147483648.. 2147483647) [ 0]: -2147483648\r\n\r"},
    };
    for (const auto& c : cases) {
        // Stays 0 when the input ends before an answer, which is what min_above_max expects. In
        // another case an early end shows up as a wrong answer.
        long long answer = 0;
        const auto out = With_Console(c.input, [&] {
            try {
                // End_Error is caught inside the callable so that the screen written up to that
                // point can still be compared.
                answer = c.ask();
            } catch (const lang::End_Error&) {
            }
        });
        EXPECT_EQ(answer, c.answer) << c.name;
        EXPECT_EQ(Escaped(out), Escaped(c.screen)) << c.name;
    }
}

// The three widths lie just outside the two limits, with one further below. A valid reply is
// waiting, so a question that did start would end normally and leave its prompt in the output.
TEST_F(Integer_Console, a_width_outside_1_to_32767_fails_before_the_prompt) {
    for (const int width : {0, -1, 32768}) {
        const auto out = With_Console("5\r", [&] {
            EXPECT_THROW(InteMVD::Ask_Integer("Q ", lang::Integer(5), lang::Integer(1),
                                              lang::Integer(9), width),
                         lang::Constraint_Error)
                << width;
        });
        EXPECT_EQ(out, "") << width;
    }
}

TEST_F(Integer_Console, end_of_input_at_the_question_is_end_error) {
    EXPECT_THROW(With_Console("",
                              [] {
                                  InteMVD::Ask_Integer("Q ", lang::Natural(5), lang::Natural(1),
                                                       lang::Natural(9), 3);
                              }),
                 lang::End_Error);
    // The x is refused and the question repeated, so here the input ends at the second prompt and
    // not at the first.
    EXPECT_THROW(With_Console("x\r",
                              [] {
                                  InteMVD::Ask_Integer("Q ", lang::Long_Integer(5),
                                                       lang::Long_Integer(1), lang::Long_Integer(9),
                                                       3);
                              }),
                 lang::End_Error);
}

// Output: value, width, base and the text expected, or the failure.
enum class Outcome { Text, Constraint, Layout };

// For the two failing outcomes the text stays empty and is not looked at.
struct Output_Case {
    long long item;
    int width;
    int base;
    Outcome outcome;
    std::string text;
};

// Used for Put both on the console and to a file. The width must hold the whole image with sign,
// base and number signs: 255 in base 16 is 16#FF#, six characters, so 8 gives two blanks in front
// and 5 fails. Items must stay within -32768 to 32767, because both tests cast them to
// lang::Integer.
const Output_Case Exact_Cases[] = {
    {255, 8, 16, Outcome::Text, "  16#FF#"},
    {255, 6, 16, Outcome::Text, "16#FF#"},
    {255, 5, 16, Outcome::Layout, ""},
    {1234, 3, 10, Outcome::Layout, ""},
    {1234, 4, 10, Outcome::Text, "1234"},
    {-5, 7, 2, Outcome::Text, "-2#101#"},
    {0, 1, 10, Outcome::Text, "0"},
    {-32768, 6, 10, Outcome::Text, "-32768"},
    {7, 32767, 10, Outcome::Text, std::string(32766, ' ') + "7"},
    {7, 0, 10, Outcome::Constraint, ""},
    {7, 32768, 10, Outcome::Constraint, ""},
    {7, 3, 1, Outcome::Constraint, ""},
    {7, 3, 17, Outcome::Constraint, ""},
    {12345, 2, 17, Outcome::Constraint, ""}, // a bad base is not reported as a narrow field
};

// Calls write once and judges either its text or the type of its exception. The callable therefore
// has to let the failure of the unit out unchanged, and a different exception type fails the case.
void Expect_Outcome(const Output_Case& c, const std::function<std::string()>& write) {
    const std::string where = std::to_string(c.item) + " width " + std::to_string(c.width) +
                              " base " + std::to_string(c.base);
    switch (c.outcome) {
    case Outcome::Text:
        EXPECT_EQ(write(), c.text) << where;
        break;
    case Outcome::Constraint:
        EXPECT_THROW(write(), lang::Constraint_Error) << where;
        break;
    case Outcome::Layout:
        EXPECT_THROW(write(), lang::Layout_Error) << where;
        break;
    }
}

TEST_F(Integer_Console, put_on_the_console_writes_exactly_width_or_nothing) {
    for (const auto& c : Exact_Cases) {
        // Works in two steps, because an exception leaving With_Console would take the captured
        // output with it. The first call notes the failure and keeps the screen; the second lets
        // the exception out.
        Expect_Outcome(c, [&] {
            std::string out;
            bool failed = false;
            out = With_Console("", [&] {
                try {
                    InteMVD::Put(static_cast<lang::Integer>(c.item), c.width, c.base);
                } catch (...) {
                    failed = true;
                }
            });
            if (failed) {
                EXPECT_EQ(out, ""); // nothing reached the console
                // Repeats the failing call outside the capture so that Expect_Outcome sees the
                // exception itself. If this call returned normally, the missing exception would
                // fail the case.
                InteMVD::Put(static_cast<lang::Integer>(c.item), c.width, c.base);
            }
            return out;
        });
    }
}

// Put_Line keeps to the exact width here, as Put does: 2#1111111# has ten characters and fills a
// width of 10, while 1234 in 3 fails. The file form below widens the field instead.
TEST_F(Integer_Console, put_line_on_the_console_adds_lf_cr) {
    const auto out = With_Console("", [] {
        InteMVD::Put_Line(lang::Integer(255), 8, 16);
        InteMVD::Put_Line(lang::Long_Integer(-2147483647 - 1), 11, 10);
        InteMVD::Put_Line(lang::Byte_Integer(-128), 4, 10);
        InteMVD::Put_Line(lang::Byte_Integer(127), 10, 2);
    });
    EXPECT_EQ(Escaped(out), Escaped("  16#FF#\n\r-2147483648\n\r-128\n\r2#1111111#\n\r"));
    EXPECT_THROW(With_Console("", [] { InteMVD::Put_Line(lang::Long_Integer(1234), 3, 10); }),
                 lang::Layout_Error);
}

// Writes through a text file in a scratch directory and returns what the file holds; a write
// that fails must leave the file empty.
std::string Through_File(const std::function<void(lang::Text_File&)>& write) {
    // Declared before the file, so the file object is destroyed first and the directory after it.
    Temp_Dir dir;
    lang::Text_File file;
    file.Create(dir.File("out.txt"));
    try {
        write(file);
    } catch (...) {
        // Closed before reading on this path too, so that the check sees what the failed write
        // really left in the file.
        file.Close();
        EXPECT_EQ(dir.Read("out.txt"), "");
        // Passed on unchanged, since Expect_Outcome tells the outcomes apart by the exception
        // type.
        throw;
    }
    file.Close();
    return dir.Read("out.txt");
}

// The expected texts carry no line end, so neither Put nor closing the file may add one.
TEST_F(Integer_Console, put_to_a_file_keeps_to_the_exact_width) {
    for (const auto& c : Exact_Cases) {
        Expect_Outcome(c, [&] {
            return Through_File([&](lang::Text_File& file) {
                InteMVD::Put(file, static_cast<lang::Integer>(c.item), c.width, c.base);
            });
        });
    }
}

// Width is a minimum here, and 0 is allowed and means no padding: 1234 in width 3 is written
// whole. Widths of -1 and 32768 and a base of 0 are still refused, with nothing written.
TEST_F(Integer_Console, put_line_to_a_file_widens_the_field) {
    const Output_Case cases[] = {
        {1234, 3, 10, Outcome::Text, "1234\r\n"}, {255, 8, 16, Outcome::Text, "  16#FF#\r\n"},
        {42, 0, 10, Outcome::Text, "42\r\n"},     {-1, 0, 16, Outcome::Text, "-16#1#\r\n"},
        {7, -1, 10, Outcome::Constraint, ""},     {7, 32768, 10, Outcome::Constraint, ""},
        {7, 0, 0, Outcome::Constraint, ""},
    };
    for (const auto& c : cases) {
        Expect_Outcome(c, [&] {
            return Through_File([&](lang::Text_File& file) {
                InteMVD::Put_Line(file, static_cast<lang::Integer>(c.item), c.width, c.base);
            });
        });
    }
    // Two writes to one file show that each line gets its own CR LF and that the wider and
    // narrower kit types follow the same layout.
    EXPECT_EQ(Through_File([](lang::Text_File& file) {
                  InteMVD::Put_Line(file, lang::Long_Integer(2147483647), 12, 10);
                  InteMVD::Put_Line(file, lang::Byte_Integer(-128), 0, 16);
              }),
              "  2147483647\r\n-16#80#\r\n");
}

// An empty text is a field too narrow for 0 and gives Layout_Error, unlike Width 0 in the console
// Put, which is Constraint_Error.
TEST_F(Integer_Console, put_to_a_text_fills_it_or_fails_untouched) {
    const Output_Case cases[] = {
        {255, 8, 16, Outcome::Text, "  16#FF#"}, {255, 6, 16, Outcome::Text, "16#FF#"},
        {255, 5, 16, Outcome::Layout, ""},       {-7, 2, 10, Outcome::Text, "-7"},
        {0, 0, 10, Outcome::Layout, ""},         {5, 3, 1, Outcome::Constraint, ""},
    };
    for (const auto& c : cases) {
        // The text starts at index 3, so Put has to go by the text's own bounds. The fill makes
        // gaps visible: 255 in eight places must replace the first two marks with blanks.
        lang::Text to(3, c.width, '#'); // the width is the text's length
        Expect_Outcome(c, [&] {
            InteMVD::Put(to, static_cast<lang::Integer>(c.item), c.base);
            return to.Str();
        });
        if (c.outcome != Outcome::Text) {
            // The fill must survive whole, so the image has to be checked against the length
            // before the first character is stored.
            EXPECT_EQ(to.Str(), std::string(c.width, '#'));
        }
    }
}

// Get skips leading blanks, tabs, LF and FF, reads the longest literal and sets last to the index
// of its final character. In the second case four characters are skipped and -7 ends at 6. A
// broken literal such as 12E is an error and is not cut back to 12, while text after a complete
// one, as in 2E3x, is left alone.
TEST_F(Integer_Console, get_from_a_text) {
    enum class Got { Value, Data_Error, End_Error };
    struct Case {
        std::string from;
        int first;
        Got got;
        lang::Integer item = 0;
        int last = 0;
    };
    // With first at 5, +1_000 takes up indexes 5 to 10, so last is 10: it counts in the text's own
    // bounds and is not a length. A text that is empty or blank throughout gives End_Error, not
    // Data_Error.
    const Case cases[] = {
        {"42", 1, Got::Value, 42, 2},
        {" \t\n\f-7 rest", 1, Got::Value, -7, 6},
        {"16#FF#,", 1, Got::Value, 255, 6},
        {"+1_000;", 5, Got::Value, 1000, 10},
        {"2E3x", 1, Got::Value, 2000, 3},
        {"32767", 1, Got::Value, 32767, 5},
        {"-32768", 1, Got::Value, -32768, 6},
        {"32768", 1, Got::Data_Error},
        {"1.5", 1, Got::Data_Error},
        {"abc", 1, Got::Data_Error},
        {"-", 1, Got::Data_Error},
        {"16#FG#", 1, Got::Data_Error},
        {"12E", 1, Got::Data_Error},
        {"", 1, Got::End_Error},
        {" \t\n ", 1, Got::End_Error},
    };
    for (const auto& c : cases) {
        lang::Text from(c.first, static_cast<int>(c.from.size()));
        for (std::size_t i = 0; i < c.from.size(); ++i)
            from(c.first + static_cast<int>(i)) = c.from[i];
        // A value no case expects, so a store made before a failure is noticed shows up in the
        // check after the switch.
        lang::Integer item = 99;
        int last = -1;
        switch (c.got) {
        case Got::Value:
            InteMVD::Get(from, item, last);
            EXPECT_EQ(item, c.item) << Escaped(c.from);
            EXPECT_EQ(last, c.last) << Escaped(c.from);
            break;
        case Got::Data_Error:
            EXPECT_THROW(InteMVD::Get(from, item, last), lang::Data_Error) << Escaped(c.from);
            break;
        case Got::End_Error:
            EXPECT_THROW(InteMVD::Get(from, item, last), lang::End_Error) << Escaped(c.from);
            break;
        }
        if (c.got != Got::Value) {
            EXPECT_EQ(item, 99) << Escaped(c.from);
        }
    }
}

} // namespace
