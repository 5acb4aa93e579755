/*
 * Drives the key-by-key console: a test hands With_Console a string of keys and an action, then
 * compares the bytes written with the expected screen. Accepted keys are echoed and keys that do
 * not fit ring the bell, so the expected strings hold the typed text as well as the prompts. ENTER
 * shows up as CR LF CR: its own CR, then the LF CR that ends a line here. The units have to be
 * started before a dialogue runs, which the fixture does; the last test needs a process where that
 * has not happened.
 */
#include "console/ConsMVD.hpp"

#include <gtest/gtest.h>

#include "console/TextMVD.hpp"
#include "kit/Morvel.hpp"
#include "support/Test_Support.hpp"

namespace {

using test_support::Escaped;
using test_support::With_Console;

// Starts the units once, before the first test of this suite. Unit_Start at the end uses plain
// TEST, so it does not depend on this set-up.
class Direct_Console : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { Morvel::Start_Units(); }
};

TEST_F(Direct_Console, put_line_and_new_line_write_lf_cr) {
    const auto out = With_Console("", [] {
        TextMVD::Put_Line("");
        TextMVD::New_Line(0);
        TextMVD::New_Line(-3);
        TextMVD::Put("ab");
        TextMVD::Put('c');
        TextMVD::New_Line(2);
        TextMVD::Put_Line("d");
    });
    EXPECT_EQ(Escaped(out), Escaped("\n\rabc\n\r\n\rd\n\r"));
}

TEST_F(Direct_Console, get_line_sets_last_and_ends_the_line) {
    struct Case {
        const char* input;
        int length;
        int first;
        int last;
        const char* typed;
        const char* screen;
    };
    // The last position stays free: length 1 holds nothing and rings the bell on x, and length 4
    // holds three characters. The last index counts from the text's own first one, so abc from 5
    // ends at 7, and an empty line gives first - 1, here 0.
    const Case cases[] = {
        {"\r", 1, 1, 0, "", "\r\n\r"},
        {"x\r", 1, 1, 0, "", "\a\r\n\r"},
        {"hello\r", 10, 1, 5, "hello", "hello\r\n\r"},
        {"abc\r", 4, 5, 7, "abc", "abc\r\n\r"},
    };
    for (const auto& c : cases) {
        lang::Text item(c.first, c.length);
        int last = -1;
        const auto out = With_Console(c.input, [&] { TextMVD::Get_Line(item, last); });
        EXPECT_EQ(last, c.last) << c.input;
        EXPECT_EQ(item.View().substr(0, std::string_view(c.typed).size()), c.typed);
        EXPECT_EQ(Escaped(out), Escaped(c.screen)) << c.input;
    }
}

TEST_F(Direct_Console, get_of_a_string_takes_exactly_its_length_in_keys) {
    lang::Text item(1, 3);
    // The CR counts as the third key and is stored and echoed like the others, with no line end
    // added; c and d reach neither the item nor the screen.
    const auto out = With_Console("ab\rcd", [&] { TextMVD::Get(item); });
    EXPECT_EQ(Escaped(item.Str()), Escaped("ab\r"));
    EXPECT_EQ(Escaped(out), Escaped("ab\r"));
}

struct Yes_No_Case {
    const char* input;
    bool default_answer;
    bool answer;
    const char* screen;
};

TEST_F(Direct_Console, ask_yes_no_dialogues) {
    // T and F are accepted beside Y and N, and lower case counts as well. Another letter brings
    // the message and then the whole question again.
    const Yes_No_Case cases[] = {
        {"\r", true, true, "Pay? (Y/N) [Y]: \r\n\r"},
        {"\r", false, false, "Pay? (Y/N) [N]: \r\n\r"},
        {"y\r", false, true, "Pay? (Y/N) [N]: y\r\n\r"},
        {"T\r", false, true, "Pay? (Y/N) [N]: T\r\n\r"},
        {"t\r", false, true, "Pay? (Y/N) [N]: t\r\n\r"},
        {"n\r", true, false, "Pay? (Y/N) [Y]: n\r\n\r"},
        {"F\r", true, false, "Pay? (Y/N) [Y]: F\r\n\r"},
        {"f\r", true, false, "Pay? (Y/N) [Y]: f\r\n\r"},
        {"x\rY\r", false, true,
         "Pay? (Y/N) [N]: x\r\n\rPlease enter 'Y' or 'N'.\n\rPay? (Y/N) [N]: Y\r\n\r"},
        // one character fits: the second is refused with the bell
        {"yes\r", false, true, "Pay? (Y/N) [N]: y\a\a\r\n\r"},
        // erasing the only character leaves ENTER alone: the default
        {"x\b\r", true, true, "Pay? (Y/N) [Y]: x\b \b\r\n\r"},
    };
    for (const auto& c : cases) {
        bool answer = !c.answer;
        const auto out =
            With_Console(c.input, [&] { answer = ConsMVD::Ask_Yes_No("Pay? ", c.default_answer); });
        EXPECT_EQ(answer, c.answer) << Escaped(c.input);
        EXPECT_EQ(Escaped(out), Escaped(c.screen)) << Escaped(c.input);
    }
}

TEST_F(Direct_Console, a_question_ends_at_end_of_input) {
    EXPECT_THROW(With_Console("", [] { ConsMVD::Ask_Yes_No("Pay? ", false); }), lang::End_Error);
    // The x is refused, and it is the repeated question that meets the end of the input.
    EXPECT_THROW(With_Console("x\r", [] { ConsMVD::Ask_Yes_No("Pay? ", false); }), lang::End_Error);
    EXPECT_THROW(With_Console("", [] { ConsMVD::Pause("Wait"); }), lang::End_Error);
}

TEST_F(Direct_Console, ask_character_dialogues) {
    struct Case {
        const char* input;
        char default_answer;
        const char* valid;
        bool upper;
        char answer;
        const char* screen;
    };
    // Folding to upper case comes before the check against the valid set: a is taken for A in the
    // first case but refused where folding is off. A NUL default is not shown, and it does not
    // pass for an answer when there is a valid set, so ENTER alone asks again; with an empty set
    // it is returned.
    const Case cases[] = {
        {"a\r", 'B', "ABC", true, 'A', "Pick (A/B/C) [B]:  a\r\n\r"},
        {"\r", 'B', "ABC", true, 'B', "Pick (A/B/C) [B]:  \r\n\r"},
        {"x\rc\r", 'B', "ABC", true, 'C', "Pick (A/B/C) [B]:  x\r\n\rPick (A/B/C) [B]:  c\r\n\r"},
        {"a\rA\r", 'B', "ABC", false, 'A', "Pick (A/B/C) [B]:  a\r\n\rPick (A/B/C) [B]:  A\r\n\r"},
        {"\rb\r", '\0', "AB", true, 'B', "Pick (A/B):  \r\n\rPick (A/B):  b\r\n\r"},
        {"\r", '\0', "", false, '\0', "Pick \r\n\r"},
        {"q\r", '\0', "", true, 'Q', "Pick q\r\n\r"},
        {"\r", 'z', "", false, 'z', "Pick [z]:  \r\n\r"},
    };
    for (const auto& c : cases) {
        char answer = '?';
        const auto out = With_Console(c.input, [&] {
            answer = ConsMVD::Ask_Character("Pick ", c.default_answer, c.valid, c.upper);
        });
        EXPECT_EQ(answer, c.answer) << Escaped(c.input);
        EXPECT_EQ(Escaped(out), Escaped(c.screen)) << Escaped(c.input);
    }
}

TEST_F(Direct_Console, ask_string_takes_typed_text_or_the_default_padded_with_nul) {
    struct Case {
        const char* input;
        const char* default_text;
        // A std::string, because the expected text holds NULs that would end a C string.
        std::string item;
        const char* screen;
    };
    // Ten characters fit in the ten-position item, one more than Get_Line would take, and X gets
    // the bell. A default that is too long is shown in full but stored cut to ten characters.
    const Case cases[] = {
        {"\r", "abc", std::string("abc") + std::string(7, '\0'), "Name [abc]:  \r\n\r"},
        {"xy\r", "abc", std::string("xy") + std::string(8, '\0'), "Name [abc]:  xy\r\n\r"},
        {"0123456789X\r", "abc", "0123456789", "Name [abc]:  0123456789\a\r\n\r"},
        {"\r", "", std::string(10, '\0'), "Name \r\n\r"},
        {"\r", "a-default-too-long", "a-default-", "Name [a-default-too-long]:  \r\n\r"},
    };
    for (const auto& c : cases) {
        lang::Text item(1, 10, '#');
        const auto out =
            With_Console(c.input, [&] { ConsMVD::Ask_String(item, "Name ", c.default_text); });
        EXPECT_EQ(Escaped(item.Str()), Escaped(c.item)) << Escaped(c.input);
        EXPECT_EQ(Escaped(out), Escaped(c.screen)) << Escaped(c.input);
    }
}

TEST_F(Direct_Console, pause_refuses_every_key_but_enter) {
    const auto out =
        With_Console("ab\r", [] { ConsMVD::Pause("Please press ENTER to continue..."); });
    EXPECT_EQ(Escaped(out), Escaped("Please press ENTER to continue...\a\a\r\n\r"));
}

TEST_F(Direct_Console, skip_line_discards_one_line) {
    lang::Text item(1, 5);
    int last = 0;
    const auto out = With_Console("ignored\rnext\r", [&] {
        ConsMVD::Skip_Line();
        TextMVD::Get_Line(item, last);
    });
    EXPECT_EQ(item.View().substr(0, 4), "next");
    EXPECT_EQ(Escaped(out), Escaped("ignored\r\n\rnext\r\n\r"));
}

TEST_F(Direct_Console, booleans_and_screen_clear) {
    const auto out = With_Console("", [] {
        ConsMVD::Put(true);
        ConsMVD::Put_Line(false);
        // With true the cursor is also sent to row 1, column 1; with false that sequence is left
        // out.
        ConsMVD::Clear_Screen(true);
        ConsMVD::Clear_Screen(false);
    });
    EXPECT_EQ(Escaped(out), Escaped("TRUEFALSE\n\r"
                                    "\x1b[0;37;40m\x1b[2J\x1b[1;1H"
                                    "\x1b[0;37;40m\x1b[2J"));
}

TEST_F(Direct_Console, demonstrate_and_constants) {
    EXPECT_EQ(ConsMVD::Identification.size(), 65u);
    EXPECT_EQ(ConsMVD::Identification.rfind("ConsMVD v1.00", 0), 0u);
    EXPECT_EQ(ConsMVD::Description, "Complements TextMVD for direct console text I/O.");
    const auto out = With_Console("\r", [] { ConsMVD::Demonstrate(); });
    EXPECT_EQ(Escaped(out), Escaped(ConsMVD::Identification + "\n\r\n\r" + ConsMVD::Description +
                                    "\n\r\n\rNo demonstration is currently available.\n\r"
                                    "Please press ENTER to continue...\r\n\r"));
}

TEST(Unit_Start, operations_of_a_unit_not_started_raise_program_error) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The death-test child starts from a fresh process, where no unit has started yet.
    EXPECT_EXIT(
        {
            try {
                ConsMVD::Pause("x");
            } catch (const lang::Program_Error&) {
                // Code 3 is reached through the handler alone; a Pause that returned would end in
                // 0 and fail the test. _Exit leaves at once, without running static destructors or
                // exit handlers.
                std::_Exit(3);
            }
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(3), "");
}

} // namespace
