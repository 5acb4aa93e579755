// The standard-console dialogue: bytes in, bytes out, and what the next read gets.
#include "console/ConsMV.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "kit/Morvel.hpp"
#include "lang/Text_IO.hpp"
#include "lang/Text_Input.hpp"
#include "support/Test_Support.hpp"

namespace {

using test_support::Escaped;
using test_support::With_Console;
using namespace std::string_literals;

// Stands apart from an empty string, which means that a line end was still there to be read.
constexpr const char* End_Of_Input = "<end of input>";

struct Dialogue {
    std::string out;
    std::string next; // the next line of standard input after the operation, or End_Of_Input
};

// Runs one operation on the given input, then reads what the next read would get. The rest of
// the input is read up to its end, so no after-ENTER state is left for the next dialogue.
Dialogue Dialogue_Of(const std::string& input, const std::function<void()>& operation) {
    Dialogue d;
    d.out = With_Console(input, [&] {
        // Runs outside the try block, so an End_Error from the operation leaves Dialogue_Of, and
        // the tests for the end of input rely on that. The marker is set before the read and
        // survives if there is no line left to return.
        operation();
        d.next = End_Of_Input;
        try {
            d.next = lang::Get_Standard_Line(200);
            for (;;)
                lang::Get_Standard_Line(200);
        } catch (const lang::End_Error&) {
        }
    });
    return d;
}

class Standard_Console : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { Morvel::Start_Units(); }
};

TEST_F(Standard_Console, constants) {
    EXPECT_EQ(ConsMV::Identification.size(), 64u);
    EXPECT_EQ(ConsMV::Identification.rfind("ConsMV v1.01", 0), 0u);
    const auto split = ConsMV::Description.find("\r\n");
    ASSERT_NE(split, std::string::npos);
    EXPECT_EQ(ConsMV::Description.substr(0, split), "Text input/output via the standard console.");
    EXPECT_GT(ConsMV::Description.size(), split + 2);
    EXPECT_EQ(ConsMV::Description.find("\r\n", split + 2), std::string::npos);
}

TEST_F(Standard_Console, ask_yes_no_dialogues) {
    struct Case {
        std::string input;
        bool default_answer;
        bool answer;
        std::string out;
        std::string next;
    };
    // Typed characters do not appear in the expected output, and no line end is written after the
    // answer. CR, LF and CR LF each end a reply. A lone blank is a wrong answer, not ENTER alone.
    // In the no case both characters are read and o is dropped; the line end left behind reads as
    // an empty line.
    const Case cases[] = {
        {"\r\n", false, false, "Pay? (Y/N) [N]: ", End_Of_Input},
        {"\r\n", true, true, "Pay? (Y/N) [Y]: ", End_Of_Input},
        {"y\n", false, true, "Pay? (Y/N) [N]: ", End_Of_Input},
        {"T\r", false, true, "Pay? (Y/N) [N]: ", End_Of_Input},
        {"t\r\n", false, true, "Pay? (Y/N) [N]: ", End_Of_Input},
        {"n\r\n", true, false, "Pay? (Y/N) [Y]: ", End_Of_Input},
        {"F\r\n", true, false, "Pay? (Y/N) [Y]: ", End_Of_Input},
        {"f\r\n", true, false, "Pay? (Y/N) [Y]: ", End_Of_Input},
        {"x\r\ny\r\n", false, true,
         "Pay? (Y/N) [N]: Please enter 'Y' or 'N'.\r\nPay? (Y/N) [N]: ", End_Of_Input},
        {"x\r\n?\r\n \r\nn\r\n", true, false,
         "Pay? (Y/N) [Y]: Please enter 'Y' or 'N'.\r\n"
         "Pay? (Y/N) [Y]: Please enter 'Y' or 'N'.\r\n"
         "Pay? (Y/N) [Y]: Please enter 'Y' or 'N'.\r\n"
         "Pay? (Y/N) [Y]: ",
         End_Of_Input},
        // two characters fill the buffer: the rest of the line stays
        {"yes\r\nmore\r\n", false, true, "Pay? (Y/N) [N]: ", "s"},
        {"no\r\n", true, false, "Pay? (Y/N) [Y]: ", ""},
        // Ctrl-Z is no character: ENTER alone
        {"\x1a\r\n", true, true, "Pay? (Y/N) [Y]: ", End_Of_Input},
    };
    for (const auto& c : cases) {
        bool answer = !c.answer;
        const auto d =
            Dialogue_Of(c.input, [&] { ConsMV::Ask_Yes_No(answer, "Pay? ", c.default_answer); });
        EXPECT_EQ(answer, c.answer) << Escaped(c.input);
        EXPECT_EQ(Escaped(d.out), Escaped(c.out)) << Escaped(c.input);
        EXPECT_EQ(Escaped(d.next), Escaped(c.next)) << Escaped(c.input);
    }
}

TEST_F(Standard_Console, ask_string_dialogues) {
    struct Case {
        std::string input;
        std::string default_text;
        std::string item;
        std::string out;
        std::string next;
    };
    const std::string twelve = "DEFAULT.NAME";
    // Up to thirteen characters are read for the twelve-position item. With twelve typed, the line
    // end still falls within that limit and is taken; with thirteen it does not, and gives the
    // next read an empty line. A default that is too long is shown in full and stored cut to
    // twelve.
    const Case cases[] = {
        {"\r\n", twelve, twelve, "File [DEFAULT.NAME]:  ", End_Of_Input},
        {"abc\r\n", twelve, "abc" + std::string(9, '\0'), "File [DEFAULT.NAME]:  ", End_Of_Input},
        // exactly the item's length: its line end is taken too
        {"abcdefghijkl\r\nz\r\n", twelve, "abcdefghijkl", "File [DEFAULT.NAME]:  ", "z"},
        // one more: the thirteenth is read and dropped, the line end stays
        {"abcdefghijklm\r\nz\r\n", twelve, "abcdefghijkl", "File [DEFAULT.NAME]:  ", ""},
        // fifteen: the last two and the line end are the next reply
        {"abcdefghijklmno\r\n", twelve, "abcdefghijkl", "File [DEFAULT.NAME]:  ", "no"},
        {"\r\n", "", std::string(12, '\0'), "File ", End_Of_Input},
        {"x\n", "", "x" + std::string(11, '\0'), "File ", End_Of_Input},
        {"\r\n", "a-default-too-long", "a-default-to",
         "File [a-default-too-long]:  ", End_Of_Input},
        // every byte but a line end or Ctrl-Z is taken as typed
        {"a\x1a\tb\r\n", "", "a\tb" + std::string(9, '\0'), "File ", End_Of_Input},
    };
    for (const auto& c : cases) {
        lang::Text item(1, 12, '#');
        const auto d =
            Dialogue_Of(c.input, [&] { ConsMV::Ask_String(item, "File ", c.default_text); });
        EXPECT_EQ(Escaped(item.Str()), Escaped(c.item)) << Escaped(c.input);
        EXPECT_EQ(Escaped(d.out), Escaped(c.out)) << Escaped(c.input);
        EXPECT_EQ(Escaped(d.next), Escaped(c.next)) << Escaped(c.input);
    }
}

TEST_F(Standard_Console, ask_string_fills_an_item_indexed_from_elsewhere) {
    // Four positions starting at index 5: the text has to be filled by position, not by indices
    // counted from 1, and keep its first index.
    lang::Text item(5, 4, '#');
    Dialogue_Of("ab\n", [&] { ConsMV::Ask_String(item, "", ""); });
    EXPECT_EQ(Escaped(item.Str()), Escaped("ab\0\0"s));
    EXPECT_EQ(item.First(), 5);
}

TEST_F(Standard_Console, pause_and_skip_line_leave_what_they_do_not_take) {
    struct Case {
        const char* name;
        std::string input;
        std::function<void()> operation;
        std::string out;
        std::string next;
    };
    const auto pause = [] { ConsMV::Pause("Please press ENTER to continue..."); };
    const auto skip = [] { ConsMV::Skip_Line(); };
    // Pause takes one character or one line end: from abc it leaves bc, and a NUL directly after a
    // raw CR does not reach the next read. Skip_Line reads at most 80 characters: 79 leave room
    // for the line end, 80 leave it behind as an empty line, and 81 leave one s.
    const Case cases[] = {
        {"pause_enter", "\r\nnext\r\n", pause, "Please press ENTER to continue...", "next"},
        {"pause_abc", "abc\r\n", pause, "Please press ENTER to continue...", "bc"},
        {"pause_raw_cr_then_nul", "\r"s + '\0' + "n\r", pause, "Please press ENTER to continue...",
         "n"},
        {"skip_79", std::string(79, 's') + "\r\nnext\n", skip, "", "next"},
        {"skip_80", std::string(80, 's') + "\r\nnext\n", skip, "", ""},
        {"skip_81", std::string(81, 's') + "\r\nnext\n", skip, "", "s"},
        {"skip_empty", "\nnext\n", skip, "", "next"},
    };
    for (const auto& c : cases) {
        const auto d = Dialogue_Of(c.input, c.operation);
        EXPECT_EQ(Escaped(d.out), Escaped(c.out)) << c.name;
        EXPECT_EQ(Escaped(d.next), Escaped(c.next)) << c.name;
    }
}

TEST_F(Standard_Console, end_of_input_at_every_question_keeps_the_out_parameter) {
    // True differs from the default passed in the calls, so storing the default before the end is
    // noticed would show.
    bool answer = true;
    EXPECT_THROW(Dialogue_Of("", [&] { ConsMV::Ask_Yes_No(answer, "Pay? ", false); }),
                 lang::End_Error);
    EXPECT_TRUE(answer);
    EXPECT_THROW(Dialogue_Of("x\r\n", [&] { ConsMV::Ask_Yes_No(answer, "Pay? ", false); }),
                 lang::End_Error);
    EXPECT_TRUE(answer);
    lang::Text item(1, 4, '#');
    // Ctrl-Z alone is no character and no line, so it counts as an empty input rather than as
    // ENTER.
    EXPECT_THROW(Dialogue_Of("\x1a", [&] { ConsMV::Ask_String(item, "Name ", "abc"); }),
                 lang::End_Error);
    EXPECT_EQ(item.Str(), "####");
    EXPECT_THROW(Dialogue_Of("", [] { ConsMV::Pause("Wait"); }), lang::End_Error);
    EXPECT_THROW(Dialogue_Of("", [] { ConsMV::Skip_Line(); }), lang::End_Error);
}

TEST_F(Standard_Console, boolean_output) {
    const auto out = With_Console("", [] {
        ConsMV::Put(true);
        ConsMV::Put(false);
        ConsMV::Put_Line(true);
        ConsMV::Put_Line(false);
    });
    EXPECT_EQ(Escaped(out), Escaped("TRUEFALSETRUE\r\nFALSE\r\n"));
}

TEST_F(Standard_Console, demonstrate) {
    const auto d = Dialogue_Of("\r\nafter\r\n", [] { ConsMV::Demonstrate(); });
    EXPECT_EQ(Escaped(d.out), Escaped(ConsMV::Identification + "\r\n\r\n" + ConsMV::Description +
                                      "\r\n\r\nNo demonstration is currently available.\r\n"
                                      "Please press ENTER to continue..."));
    EXPECT_EQ(d.next, "after");
}

// The question for Item's type, as a step of a table.
template <typename Int>
std::function<long long()> Asking(const char* prompt, long long default_value, long long min,
                                  long long max, int width) {
    // The closure outlives this call, so the arguments are captured by copy. For prompt that
    // copies the pointer alone: the characters have to live as long as the closure, as string
    // literals do.
    return [=] {
        Int item{};
        ConsMV::Ask_Integer(item, prompt, Int(default_value), Int(min), Int(max), width);
        // Natural, Positive and Long_Integer answers come back as long long, which lets one table
        // hold the questions for the three types.
        return static_cast<long long>(static_cast<lang::Long_Integer>(item));
    };
}

TEST_F(Standard_Console, ask_integer_dialogues) {
    struct Case {
        const char* name;
        std::string input;
        std::function<long long()> ask;
        long long answer;
        std::string out;
        std::string next;
    };
    // The message depends on the type as well as the bounds. For Positive from 4 to 9, 3 is too
    // low and 12 too high and each gets its own message, while 0 is outside Positive and gets the
    // one naming both bounds; so does -5 for Natural. When 1234 is cut to 123 and refused against
    // 99, the 4 left over answers the repeated question and the empty line after it stays.
    const Case cases[] = {
        // Width 3: 123 is judged, 4 is the next reply
        {"cut_reply", "1234\r\n", Asking<lang::Long_Integer>("N ", 5, 1, 999, 3), 123,
         "N ( 1.. 999) [ 5]: ", "4"},
        {"cut_reply_then_rejected_rest", "1234\r\n\r\n",
         Asking<lang::Long_Integer>("N ", 5, 1, 99, 3), 4,
         "N ( 1.. 99) [ 5]: Please enter a value less than or equal to  99.\r\n"
         "N ( 1.. 99) [ 5]: ",
         ""},
        {"natural_below_the_type", "-5\r\n\r\n", Asking<lang::Natural>("Age ", 30, 0, 120, 5), 30,
         "Age ( 0.. 120) [ 30]: Please enter an integer number between  0 and  120 "
         "inclusive.\r\nAge ( 0.. 120) [ 30]: ",
         End_Of_Input},
        {"positive_lower_and_upper", "3\r\n12\r\n7\r\n", Asking<lang::Positive>("P ", 5, 4, 9, 4),
         7,
         "P ( 4.. 9) [ 5]: Please enter a value greater than or equal to  4.\r\n"
         "P ( 4.. 9) [ 5]: Please enter a value less than or equal to  9.\r\n"
         "P ( 4.. 9) [ 5]: ",
         End_Of_Input},
        {"positive_zero_is_outside_the_type", "0\r\n\r\n", Asking<lang::Positive>("P ", 5, 4, 9, 4),
         5,
         "P ( 4.. 9) [ 5]: Please enter an integer number between  4 and  9 inclusive.\r\n"
         "P ( 4.. 9) [ 5]: ",
         End_Of_Input},
        // the whole buffer may be typed: Width characters, unlike the direct console's Width - 1
        {"width_1_takes_one_character", "7\r\n", Asking<lang::Long_Integer>("W ", 3, 0, 9, 1), 7,
         "W ( 0.. 9) [ 3]: ", ""},
        {"crlf_and_blanks", "  42 \r\n", Asking<lang::Long_Integer>("B ", -1, -100, 100, 10), 42,
         "B (-100.. 100) [-1]: ", End_Of_Input},
        {"beyond_the_32_bit_range", "2147483648\r\n\r\n",
         Asking<lang::Long_Integer>("L ", 0, -2147483647 - 1LL, 2147483647, 12), 0,
         "L (-2147483648.. 2147483647) [ 0]: Please enter an integer number between "
         "-2147483648 and  2147483647 inclusive.\r\nL (-2147483648.. 2147483647) [ 0]: ",
         End_Of_Input},
    };
    for (const auto& c : cases) {
        long long answer = -999;
        const auto d = Dialogue_Of(c.input, [&] { answer = c.ask(); });
        EXPECT_EQ(answer, c.answer) << c.name;
        EXPECT_EQ(Escaped(d.out), Escaped(c.out)) << c.name;
        EXPECT_EQ(Escaped(d.next), Escaped(c.next)) << c.name;
    }
}

TEST_F(Standard_Console, ask_integer_width_and_end_of_input) {
    lang::Long_Integer item = 77;
    const auto out = With_Console("5\r\n", [&] {
        // Widths 0 and 32768 are refused before the prompt is written, which the empty output
        // below confirms.
        EXPECT_THROW(ConsMV::Ask_Integer(item, "Q ", 5, 1, 9, 0), lang::Constraint_Error);
        EXPECT_THROW(ConsMV::Ask_Integer(item, "Q ", 5, 1, 9, 32768), lang::Constraint_Error);
        // Takes the reply that the refused calls left unread; it would raise End_Error had either
        // of them read it.
        lang::Get_Standard_Line(10);
    });
    EXPECT_EQ(out, "");
    EXPECT_THROW(Dialogue_Of("x\r\n", [&] { ConsMV::Ask_Integer(item, "Q ", 5, 1, 9, 3); }),
                 lang::End_Error);
    EXPECT_EQ(item, 77);
}

TEST_F(Standard_Console, integer_output_widens_its_field) {
    // A width that is too small is widened rather than cutting the number: 1234 in 3 takes four
    // positions. -5 in base 2 is the seven characters of -2#101#, padded on the left with two
    // blanks to 9.
    const auto out = With_Console("", [] {
        ConsMV::Put_Line(lang::Integer(255), 0, 16);
        ConsMV::Put(lang::Integer(1234), 3, 10);
        ConsMV::Put(lang::Long_Integer(-5), 9, 2);
        ConsMV::Put_Line(lang::Long_Integer(-2147483647 - 1), 0, 10);
    });
    EXPECT_EQ(Escaped(out), Escaped("16#FF#\r\n1234  -2#101#-2147483648\r\n"));
    // One step outside each limit: widths -1 and 32768, bases 1 and 17. The error has to come
    // before the first byte is written, so the captured output stays empty.
    for (const auto& [width, base] : {std::pair{-1, 10}, {32768, 10}, {0, 1}, {0, 17}}) {
        EXPECT_EQ(With_Console("",
                               [&] {
                                   EXPECT_THROW(ConsMV::Put(lang::Integer(1), width, base),
                                                lang::Constraint_Error);
                                   EXPECT_THROW(
                                       ConsMV::Put_Line(lang::Long_Integer(1), width, base),
                                       lang::Constraint_Error);
                               }),
                  "");
    }
}

// Float text input: what Get takes, from standard input or a file, and what stays behind.
enum class Got { Value, Data_Error, End_Error };

struct Float_Get_Case {
    const char* name;
    std::string input;
    // 0 skips blanks and line ends and takes the run of characters that looks like a number; a
    // larger width takes at most that many characters and stays within the current line.
    int width;
    Got got;
    double item;
    std::string next; // the next line read after Get (the rest of Get's line)
};

// A refused run is still used up: 12E, 5 and .5 leave just their line end, while the a of abc
// cannot start a number and stays. With width 5, reading 2.0 takes one blank before and one after
// it, leaving a blank and the 9; with width 3, 1.25 gives 1.2 and leaves 5. An empty line is
// skipped with width 0, but is a Data_Error with width 4.
const Float_Get_Case Float_Gets[] = {
    {"plain", "1.5\r\n", 0, Got::Value, 1.5, ""},
    {"after_blanks_and_line_ends", " \t\r\n\r\n  -2.5E+3,x\r\n", 0, Got::Value, -2500, ",x"},
    {"exponent_without_sign", "1.0e2 rest\r\n", 0, Got::Value, 100, " rest"},
    {"stops_at_a_letter", "0.25abc\r\n", 0, Got::Value, 0.25, "abc"},
    {"the_run_is_no_literal", "12E\r\n", 0, Got::Data_Error, 0, ""},
    {"an_integer_is_no_real_literal", "5\r\n", 0, Got::Data_Error, 0, ""},
    {"a_letter_stays", "abc\r\n", 0, Got::Data_Error, 0, "abc"},
    {"a_point_first_is_taken_and_refused", ".5\r\n", 0, Got::Data_Error, 0, ""},
    {"at_the_end_without_line_end", "7.5", 0, Got::Value, 7.5, End_Of_Input},
    {"only_line_ends", "\r\n\r\n", 0, Got::End_Error, 0, End_Of_Input},
    {"nothing", "", 0, Got::End_Error, 0, End_Of_Input},
    {"width_3_of_a_longer_line", "1.5xyz\r\n", 3, Got::Value, 1.5, "xyz"},
    {"width_beyond_the_line_leaves_its_end", "1.5\r\nnext\r\n", 8, Got::Value, 1.5, ""},
    {"width_with_blanks_around", " 2.0  9\r\n", 5, Got::Value, 2.0, " 9"},
    {"width_cuts_a_literal", "1.25\r\n", 3, Got::Value, 1.2, "5"},
    {"width_holding_two_numbers", "1.0 2\r\n", 5, Got::Data_Error, 0, ""},
    {"width_on_an_empty_line", "\r\n", 4, Got::Data_Error, 0, ""},
};

// Googletest finds this by argument-dependent lookup; without it, a failing case would be printed
// as the raw bytes of the struct.
void PrintTo(const Float_Get_Case& c, std::ostream* os) {
    *os << c.name;
}

// Uses WithParamInterface rather than TestWithParam, which derives from Test itself and would give
// the class a second Test base beside the one from Standard_Console.
class Float_Get : public Standard_Console, public ::testing::WithParamInterface<Float_Get_Case> {};

void Expect_Got(const Float_Get_Case& c, const std::function<void(double&)>& get) {
    // No case expects -1, and a failed Get has to leave it in place. The Value branch returns
    // early, since the check at the end is for failures.
    double item = -1;
    switch (c.got) {
    case Got::Value:
        get(item);
        EXPECT_EQ(item, c.item);
        return;
    case Got::Data_Error:
        EXPECT_THROW(get(item), lang::Data_Error);
        break;
    case Got::End_Error:
        EXPECT_THROW(get(item), lang::End_Error);
        break;
    }
    EXPECT_EQ(item, -1); // unchanged on failure
}

TEST_P(Float_Get, from_standard_input) {
    const auto& c = GetParam();
    // Expect_Got catches the expected exception inside the operation, so Dialogue_Of goes on to
    // read what a failed Get left behind.
    const auto d = Dialogue_Of(
        c.input, [&] { Expect_Got(c, [&](double& item) { ConsMV::Get(item, c.width); }); });
    EXPECT_EQ(Escaped(d.next), Escaped(c.next));
}

TEST_P(Float_Get, from_a_file) {
    const auto& c = GetParam();
    test_support::Temp_Dir dir;
    dir.Write("in.txt", c.input);
    lang::Input_Text_File file;
    file.Open(dir.File("in.txt"));
    Expect_Got(c, [&](double& item) { ConsMV::Get(file, item, c.width); });
    std::string next;
    try {
        // Gathers characters up to the line end, whose own character is appended too and then
        // removed: after width 3 on 1.5xyz this yields xyz. The comma operator makes sure that
        // Get_Char has set line_end before it is tested.
        for (bool line_end = false; next += file.Get_Char(line_end), !line_end;) {
        }
        next.pop_back();
    } catch (const lang::End_Error&) {
        // A last line without a line end keeps the text gathered so far. Nothing gathered means
        // that nothing was left; a lone line end does not come here, as it ends the loop normally.
        if (next.empty()) next = End_Of_Input;
    }
    EXPECT_EQ(Escaped(next), Escaped(c.next));
    file.Close();
}

INSTANTIATE_TEST_SUITE_P(Cases, Float_Get, ::testing::ValuesIn(Float_Gets),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Standard_Console, float_get_width_outside_0_to_32767) {
    double item = 3;
    const auto d = Dialogue_Of("1.0\r\n", [&] {
        EXPECT_THROW(ConsMV::Get(item, -1), lang::Constraint_Error);
        EXPECT_THROW(ConsMV::Get(item, 32768), lang::Constraint_Error);
        ConsMV::Get(item);
    });
    EXPECT_EQ(item, 1.0);
    EXPECT_EQ(d.next, ""); // the line end after the number
}

TEST_F(Standard_Console, float_output_in_the_default_and_given_layouts) {
    test_support::Temp_Dir dir;
    lang::Text_File file;
    file.Create(dir.File("out.txt"));
    // With no layout given, the number has a place for the sign, 14 decimals and an exponent of a
    // sign and two digits. Neither Put ends the line, so the two numbers touch.
    ConsMV::Put(file, 1.5);
    ConsMV::Put(file, -2500, 0, 2, 0);
    file.Close();
    EXPECT_EQ(dir.Read("out.txt"), " 1.50000000000000E+00-2500.00");

    const auto out = With_Console("", [] {
        ConsMV::Put(0.1);
        // The three numbers are the positions before the point, the decimals and the size of the
        // exponent with its sign. 12.5 with 5, 2, 0 gets three blanks in front of 12; 1500 with 0,
        // 2, 3 becomes 1.50E+03.
        ConsMV::Put(12.5, 5, 2, 0);
        ConsMV::Put_Line(1500.0, 0, 2, 3);
        ConsMV::Put_Line(-3.5, 0, 2, 0);
    });
    EXPECT_EQ(Escaped(out), Escaped(" 1.00000000000000E-01   12.501.50E+03\r\n-3.50\r\n"));
}

TEST_F(Standard_Console, float_get_from_a_text) {
    struct Case {
        std::string from;
        Got got;
        double item = 0;
        int last = 0; // with the text indexed from 3
    };
    // Indices start at 3, so 1.5 ends at 5, and in the second case the blank, the tab and -0.5E1
    // fill 3 to 10. The E of 2.0E has no digits after it and is not counted: the last index is 5.
    // Blanks without a number give End_Error, not Data_Error.
    const Case cases[] = {
        {"1.5", Got::Value, 1.5, 5}, {" \t-0.5E1x", Got::Value, -5, 10},
        {"2.0E", Got::Value, 2, 5},  {"abc", Got::Data_Error},
        {"5", Got::Data_Error},      {"", Got::End_Error},
        {"  \t ", Got::End_Error},
    };
    for (const auto& c : cases) {
        lang::Text from(3, static_cast<int>(c.from.size()));
        for (std::size_t i = 0; i < c.from.size(); ++i)
            from(3 + static_cast<int>(i)) = c.from[i];
        int last = -1;
        const Float_Get_Case as_get{"", "", 0, c.got, c.item, ""};
        Expect_Got(as_get, [&](double& item) { ConsMV::Get(from, item, last); });
        if (c.got == Got::Value) {
            EXPECT_EQ(last, c.last) << Escaped(c.from);
        }
    }
}

TEST_F(Standard_Console, float_put_to_a_text_fills_it_or_fails_untouched) {
    lang::Text to(1, 10, '#');
    // The arguments are decimals and exponent; the text's own length sets the width, and the
    // number goes to the right end. -2.5E+3 is seven characters, so three blanks come first.
    ConsMV::Put(to, 1.5, 2, 0);
    EXPECT_EQ(to.Str(), "      1.50");
    ConsMV::Put(to, -2500, 1, 2);
    EXPECT_EQ(to.Str(), "   -2.5E+3");
    lang::Text wide(1, 21);
    ConsMV::Put(wide, 1.5);
    EXPECT_EQ(wide.Str(), " 1.50000000000000E+00");
    lang::Text short_text(1, 4, '#');
    // 12.50 needs five positions where there are four. The error comes before anything is stored,
    // and 2.50 then fits without a blank.
    EXPECT_THROW(ConsMV::Put(short_text, 12.5, 2, 0), lang::Layout_Error);
    EXPECT_EQ(short_text.Str(), "####");
    ConsMV::Put(short_text, 2.5, 2, 0);
    EXPECT_EQ(short_text.Str(), "2.50");
}

TEST_F(Standard_Console, ask_character_dialogues) {
    struct Case {
        std::string input;
        char default_answer;
        const char* valid;
        bool upper;
        char answer;
        std::string out;
        std::string next;
    };
    const std::string abc = "Pick (A/B/C) [B]:  ";
    // With folding off, a is not in ABC and the second reply is needed. Of abc two characters are
    // read: a is the answer, b is dropped and c is left. A NUL default is not shown in brackets,
    // and with no valid set ENTER alone returns it.
    const Case cases[] = {
        {"a\r\n", 'B', "ABC", true, 'A', abc, End_Of_Input},
        {"\r\n", 'B', "ABC", true, 'B', abc, End_Of_Input},
        // x is not valid: asked again with no message
        {"x\r\nc\r\n", 'B', "ABC", true, 'C', abc + abc, End_Of_Input},
        {"a\r\nA\r\n", 'B', "ABC", false, 'A', abc + abc, End_Of_Input},
        // NUL is no valid answer: ENTER alone asks again
        {"\r\n\r\nb\r\n", '\0', "AB", true, 'B',
         "Pick (A/B):  Pick (A/B):  Pick (A/B):  ", End_Of_Input},
        {"\r\n", '\0', "", false, '\0', "Pick ", End_Of_Input},
        {"q\r\n", '\0', "", true, 'Q', "Pick ", End_Of_Input},
        {"\r\n", 'z', "", false, 'z', "Pick [z]:  ", End_Of_Input},
        // two characters fill the buffer: the rest of the line and its end stay
        {"abc\r\n", '\0', "", false, 'a', "Pick ", "c"},
        {"ab\r\nnext\r\n", '\0', "", false, 'a', "Pick ", ""},
        // a byte beyond ASCII is no letter to fold, and no error either
        {"\xe9\r\n", '\0', "", true, '\xe9', "Pick ", End_Of_Input},
        {"\xe9\r\nb\r\n", '\0', "AB", true, 'B', "Pick (A/B):  Pick (A/B):  ", End_Of_Input},
    };
    for (const auto& c : cases) {
        char answer = '?';
        const auto d = Dialogue_Of(c.input, [&] {
            ConsMV::Ask_Character(answer, "Pick ", c.default_answer, c.valid, c.upper);
        });
        EXPECT_EQ(answer, c.answer) << Escaped(c.input);
        EXPECT_EQ(Escaped(d.out), Escaped(c.out)) << Escaped(c.input);
        EXPECT_EQ(Escaped(d.next), Escaped(c.next)) << Escaped(c.input);
    }
    char answer = '?';
    EXPECT_THROW(
        Dialogue_Of("x\r\n", [&] { ConsMV::Ask_Character(answer, "P ", 'A', "AB", true); }),
        lang::End_Error);
    EXPECT_EQ(answer, '?');
}

TEST_F(Standard_Console, ask_float_dialogues) {
    const std::string prompt = "Amount (0.00..9.99) [1.00]:  ";
    const std::string pause = "Please press ENTER to continue...";
    // Both messages start on a new line and end in a pause that takes input of its own, which is
    // why the refused replies below are followed by one more line end or character.
    const std::string not_a_number = "\r\nPlease enter a value in floating-point format.\r\n"
                                     "For example, instead of entering 0, enter 0.0.\r\n" +
                                     pause;
    const std::string out_of_range = "\r\nPlease enter a value between 0.00 and 9.99.\r\n" + pause;
    struct Case {
        std::string input;
        double answer;
        std::string out;
        std::string next;
    };
    // Both bounds are allowed. Text after a number is ignored, so 1.5xyz counts as 1.5, but 0
    // without a point is refused; there the empty line ends the pause and 0.0 answers the repeated
    // question. 1.0E400 is beyond the range of a double and gets the format message; x then ends
    // the pause and 4.0 answers.
    const Case cases[] = {
        {"\r\n", 1.0, prompt, End_Of_Input},
        {"2.5\r\n", 2.5, prompt, End_Of_Input},
        {"0.0\r\n", 0.0, prompt, End_Of_Input},
        {"9.99\r\n", 9.99, prompt, End_Of_Input},
        {" 1.5xyz\r\n", 1.5, prompt, End_Of_Input},
        {"0\r\n\r\n0.0\r\n", 0.0, prompt + not_a_number + prompt, End_Of_Input},
        {"abc\r\n\r\n\r\n", 1.0, prompt + not_a_number + prompt, End_Of_Input},
        {"10.0\r\n\r\n\r\n", 1.0, prompt + out_of_range + prompt, End_Of_Input},
        {"-0.5\r\n\r\n3.0\r\n", 3.0, prompt + out_of_range + prompt, End_Of_Input},
        // a typed character ends the pause; the rest of its line is the next reply
        {"1.0E400\r\nx4.0\r\n", 4.0, prompt + not_a_number + prompt, End_Of_Input},
        // 79 characters are read; the rest of a longer reply is the next one
        {"1.5" + std::string(76, ' ') + "99\r\n", 1.5, prompt, "99"},
    };
    for (const auto& c : cases) {
        double answer = -1;
        const auto d = Dialogue_Of(
            c.input, [&] { answer = ConsMV::Ask_Float("Amount ", 1.0, 0.0, 9.99, 0, 2, 0); });
        EXPECT_EQ(answer, c.answer) << Escaped(c.input);
        EXPECT_EQ(Escaped(d.out), Escaped(c.out)) << Escaped(c.input);
        EXPECT_EQ(Escaped(d.next), Escaped(c.next)) << Escaped(c.input);
    }
}

TEST_F(Standard_Console, ask_float_returns_a_default_outside_the_bounds_and_checks_its_layout) {
    double answer = 0;
    // The default is not held against the bounds: ENTER alone returns 50 though the range ends at
    // 9. The layout 0, 1, 3 also shapes the numbers in the prompt, so 50 appears as 5.0E+01.
    const auto d =
        Dialogue_Of("\r\n", [&] { answer = ConsMV::Ask_Float("F ", 50, 0, 9, 0, 1, 3); });
    EXPECT_EQ(answer, 50);
    EXPECT_EQ(Escaped(d.out), Escaped("F (0.0E+00..9.0E+00) [5.0E+01]:  "));
    // A negative layout value is refused before the prompt is written.
    const auto none = With_Console("", [] {
        EXPECT_THROW(ConsMV::Ask_Float("F ", 1, 0, 9, -1, 2, 0), lang::Constraint_Error);
    });
    EXPECT_EQ(none, "");
    EXPECT_THROW(Dialogue_Of("", [] { ConsMV::Ask_Float("F ", 1, 0, 9, 0, 2, 0); }),
                 lang::End_Error);
}

} // namespace
