// The standard-console dialogue: bytes in, bytes out, and what the next read gets.
#include "console/ConsMV.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "kit/Morvel.hpp"
#include "lang/Text_IO.hpp"
#include "support/Test_Support.hpp"

namespace {

using test_support::Escaped;
using test_support::With_Console;
using namespace std::string_literals;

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
    bool answer = true;
    EXPECT_THROW(Dialogue_Of("", [&] { ConsMV::Ask_Yes_No(answer, "Pay? ", false); }),
                 lang::End_Error);
    EXPECT_TRUE(answer);
    EXPECT_THROW(Dialogue_Of("x\r\n", [&] { ConsMV::Ask_Yes_No(answer, "Pay? ", false); }),
                 lang::End_Error);
    EXPECT_TRUE(answer);
    lang::Text item(1, 4, '#');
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

} // namespace
