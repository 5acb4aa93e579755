// The caller's screen: CP437 in UTF-8, the bytes of every colour and cursor operation (and none
// on a plain terminal), the box a door draws on both kinds of terminal, screen files, the
// terminal's reports picked out of the keys, and keys from a terminal of UTF-8.
#include "door/ScreMVD.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "console/ConsMVD.hpp"
#include "console/TextMVD.hpp"
#include "kit/Morvel.hpp"
#include "lang/Failures.hpp"
#include "lang/Text_IO.hpp"
#include "platform/Keyboard.hpp"
#include "support/Test_Support.hpp"

namespace {

using namespace std::string_literals;
using test_support::Escaped;
using test_support::Temp_Dir;
using test_support::With_Console;

std::string Utf8(char32_t c) {
    std::string s;
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | (c >> 6));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xE0 | (c >> 12));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
    return s;
}

class Screen_Test : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { Morvel::Start_Units(); }
    void SetUp() override { Terminal_Of(false, false); }
    void TearDown() override { Terminal_Of(false, false); }
    // A terminal of the door's choice, its colour not yet known.
    static void Terminal_Of(bool ansi, bool utf8) {
        ScreMVD::Terminal t = ScreMVD::Current();
        t.ansi.value = !ansi; // a change of kind forgets the colour
        ScreMVD::Use(t);
        t.ansi.value = ansi;
        t.utf8.value = utf8;
        ScreMVD::Use(t);
    }
};

// Bytes 128..255 as the PC shows them, in one UTF-8 text written from its own table.
const std::string Pc_High =
    "ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00a0"s;

TEST_F(Screen_Test, every_high_byte_becomes_its_pc_character) {
    std::string all;
    for (int b = 128; b < 256; ++b)
        all += ScreMVD::Utf8_Of(static_cast<unsigned char>(b));
    EXPECT_EQ(all, Pc_High);
    // The box-drawing and block bytes, and three more, by code point.
    const std::vector<std::pair<int, char32_t>> lines = {
        {0xB0, 0x2591}, {0xB1, 0x2592}, {0xB2, 0x2593}, {0xB3, 0x2502}, {0xB4, 0x2524},
        {0xB5, 0x2561}, {0xB6, 0x2562}, {0xB7, 0x2556}, {0xB8, 0x2555}, {0xB9, 0x2563},
        {0xBA, 0x2551}, {0xBB, 0x2557}, {0xBC, 0x255D}, {0xBD, 0x255C}, {0xBE, 0x255B},
        {0xBF, 0x2510}, {0xC0, 0x2514}, {0xC1, 0x2534}, {0xC2, 0x252C}, {0xC3, 0x251C},
        {0xC4, 0x2500}, {0xC5, 0x253C}, {0xC6, 0x255E}, {0xC7, 0x255F}, {0xC8, 0x255A},
        {0xC9, 0x2554}, {0xCA, 0x2569}, {0xCB, 0x2566}, {0xCC, 0x2560}, {0xCD, 0x2550},
        {0xCE, 0x256C}, {0xCF, 0x2567}, {0xD0, 0x2568}, {0xD1, 0x2564}, {0xD2, 0x2565},
        {0xD3, 0x2559}, {0xD4, 0x2558}, {0xD5, 0x2552}, {0xD6, 0x2553}, {0xD7, 0x256B},
        {0xD8, 0x256A}, {0xD9, 0x2518}, {0xDA, 0x250C}, {0xDB, 0x2588}, {0xDC, 0x2584},
        {0xDD, 0x258C}, {0xDE, 0x2590}, {0xDF, 0x2580}, {0xFE, 0x25A0}, {0xFA, 0x00B7},
        {0xF9, 0x2219}};
    for (const auto& [byte, character] : lines) {
        EXPECT_EQ(ScreMVD::Utf8_Of(static_cast<unsigned char>(byte)), Utf8(character)) << byte;
        EXPECT_EQ(ScreMVD::Cp437_Of(character), byte);
    }
    for (int b = 128; b < 256; ++b) { // and back, every one
        const std::string u(ScreMVD::Utf8_Of(static_cast<unsigned char>(b)));
        char32_t c = 0;
        for (std::size_t i = 0; i < u.size(); ++i)
            c = i == 0 ? static_cast<unsigned char>(u[0]) & (0xFF >> (u.size() + 1))
                       : c << 6 | (static_cast<unsigned char>(u[i]) & 0x3F);
        EXPECT_EQ(ScreMVD::Cp437_Of(c), b);
    }
    EXPECT_EQ(ScreMVD::Cp437_Of(U'€'), -1);
    EXPECT_EQ(ScreMVD::Cp437_Of(U'A'), -1) << "only the bytes from 128 up come back";
    // The control range as glyphs, where a door asks for them.
    EXPECT_EQ(ScreMVD::Utf8_Of(1), "☺"s);
    EXPECT_EQ(ScreMVD::Utf8_Of(0x1A), "→"s);
    EXPECT_EQ(ScreMVD::Utf8_Of(0x7F), "⌂"s);
}

TEST_F(Screen_Test, translation_keeps_plain_text_and_counts_characters) {
    std::string text;
    for (int i = 0; i < 300; ++i) // long runs of plain bytes meet high ones at every offset
        text += std::string(static_cast<std::size_t>(i % 11), 'a') + "\xc9\xcd\x1b[0m\xbb";
    std::string expected;
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 128)
            expected += c;
        else
            expected += ScreMVD::Utf8_Of(static_cast<unsigned char>(c));
    std::string out = "kept:";
    ScreMVD::Translate(text, out);
    EXPECT_EQ(out, "kept:" + expected);
    EXPECT_EQ(ScreMVD::Columns_Of_Utf8(out.substr(5)), text.size());
}

struct Operation {
    std::string name;
    std::function<void(ScreMVD::Frame&)> act;
    std::string ansi;  // from a screen whose colour is light grey on black
    std::string plain; // on a terminal that is not ANSI
};

TEST_F(Screen_Test, each_operation_writes_its_shortest_sequence_and_nothing_on_a_plain_terminal) {
    using namespace ScreMVD;
    const std::vector<Operation> operations = {
        {"bright yellow on blue", [](Frame& f) { f.Color(Yellow, Blue); }, "\x1b[1;33;44m", ""},
        {"the same colour again", [](Frame& f) { f.Color(Light_Gray, Black); }, "", ""},
        {"red", [](Frame& f) { f.Foreground(Red); }, "\x1b[31m", ""},
        {"white: bright only", [](Frame& f) { f.Foreground(White); }, "\x1b[1m", ""},
        {"cyan background", [](Frame& f) { f.Background(Cyan); }, "\x1b[46m", ""},
        {"a bright background is its dark twin", [](Frame& f) { f.Background(Light_Red); },
         "\x1b[41m", ""},
        {"blink", [](Frame& f) { f.Blink(true); }, "\x1b[5m", ""},
        {"blinking dark grey on green", [](Frame& f) { f.Color(Dark_Gray, Green, true); },
         "\x1b[1;5;30;42m", ""},
        {"reset", [](Frame& f) { f.Reset(); }, "\x1b[0m", ""},
        {"home", [](Frame& f) { f.Move_To(1, 1); }, "\x1b[H", ""},
        {"row 5", [](Frame& f) { f.Move_To(5, 1); }, "\x1b[5H", ""},
        {"row 5 column 20", [](Frame& f) { f.Move_To(5, 20); }, "\x1b[5;20H", ""},
        {"below 1 is 1", [](Frame& f) { f.Move_To(0, -3); }, "\x1b[H", ""},
        {"up", [](Frame& f) { f.Up(); }, "\x1b[A", ""},
        {"down 3", [](Frame& f) { f.Down(3); }, "\x1b[3B", ""},
        {"left 0", [](Frame& f) { f.Left(0); }, "", ""},
        {"left 12", [](Frame& f) { f.Left(12); }, "\x1b[12D", ""},
        {"right 2: blanks on a plain line", [](Frame& f) { f.Right(2); }, "\x1b[2C", "  "},
        {"clear, then home", [](Frame& f) { f.Clear(); }, "\x1b[2J\x1b[H", ""},
        {"clear to the end of the line", [](Frame& f) { f.Clear_To_End_Of_Line(); }, "\x1b[K",
         ""},
        {"save", [](Frame& f) { f.Save_Cursor(); }, "\x1b[s", ""},
        {"restore", [](Frame& f) { f.Restore_Cursor(); }, "\x1b[u", ""},
        {"hide", [](Frame& f) { f.Hide_Cursor(); }, "\x1b[?25l", ""},
        {"show", [](Frame& f) { f.Show_Cursor(); }, "\x1b[?25h", ""},
        {"text", [](Frame& f) { f.Put("A\xdb"); }, "A\xdb", "A\xdb"},
        {"glyphs", [](Frame& f) { f.Put_Glyphs("\x01\x1a" "b"); }, "  b", "  b"},
    };
    for (const bool ansi : {true, false}) {
        for (const Operation& op : operations) {
            Terminal_Of(ansi, false);
            With_Console("", [] { Frame().Reset().Draw(); }); // a known colour to start from
            Frame frame;
            op.act(frame);
            EXPECT_EQ(Escaped(frame.Bytes()), Escaped(ansi ? op.ansi : op.plain))
                << op.name << (ansi ? " (ANSI)" : " (plain)");
            // The same as one write of its own, on the console.
            const std::string written = With_Console("", [&] { frame.Draw(); });
            EXPECT_EQ(written, frame.Bytes()) << op.name;
        }
    }
}

TEST_F(Screen_Test, a_colour_is_sent_only_when_it_changes_and_the_shorter_way) {
    using namespace ScreMVD;
    Terminal_Of(true, false);
    const std::string written = With_Console("", [] {
        Color(Yellow, Blue);     // not known yet: sent whole, from a reset
        Color(Yellow, Blue);     // nothing
        Foreground(Brown);       // bright off: 22
        Color(Light_Gray, Black, false); // from brown on blue back to the start: a reset
        Blink(false);            // nothing
        Put("x");
    });
    EXPECT_EQ(Escaped(written), Escaped("\x1b[0;1;33;44m\x1b[22m\x1b[0mx"));
}

// The demonstration's kind of box, as a door draws it.
std::string Box() {
    using namespace ScreMVD;
    Frame f;
    f.Clear().Color(Light_Cyan, Black).Put("\xc9\xcd\xcd\xcd\xbb").Put_Line("");
    f.Put("\xba").Color(Yellow, Blue).Put("Hi!").Color(Light_Cyan, Black).Put_Line("\xba");
    f.Put_Line("\xc8\xcd\xcd\xcd\xbc").Reset();
    return With_Console("", [&] { f.Draw(); });
}

TEST_F(Screen_Test, a_box_looks_the_same_on_cp437_and_utf8_terminals) {
    Terminal_Of(true, false);
    EXPECT_EQ(Escaped(Box()),
              Escaped("\x1b[2J\x1b[H\x1b[0;1;36m\xc9\xcd\xcd\xcd\xbb\n\r\xba\x1b[33;44mHi!"
                      "\x1b[36;40m\xba\n\r\xc8\xcd\xcd\xcd\xbc\n\r\x1b[0m"));
    Terminal_Of(true, true);
    EXPECT_EQ(Escaped(Box()),
              Escaped("\x1b[2J\x1b[H\x1b[0;1;36m╔═══╗\n\r║\x1b[33;44mHi!\x1b[36;40m║\n\r╚═══╝"
                      "\n\r\x1b[0m"s));
    Terminal_Of(false, false);
    EXPECT_EQ(Escaped(Box()), Escaped("\xc9\xcd\xcd\xcd\xbb\n\r\xbaHi!\xba\n\r\xc8\xcd\xcd\xcd\xbc"
                                      "\n\r"));
    // Both consoles' own output is translated on a UTF-8 terminal too.
    Terminal_Of(false, true);
    EXPECT_EQ(With_Console("", [] {
                  TextMVD::Put_Line("\xb0\xb1");
                  lang::Standard_Output().Put_Line("\xdb");
              }),
              "░▒\n\r█\r\n"s);
}

TEST_F(Screen_Test, a_screen_file_without_its_sauce_record_and_after_ctrl_z) {
    std::string sauce = "SAUCE00" + std::string(121, ' ');
    sauce[104] = 2; // two comment lines
    const std::string comments = "COMNT" + std::string(128, 'c');
    EXPECT_EQ(ScreMVD::Shown_Part("art\x1a" + comments + sauce), "art");
    EXPECT_EQ(ScreMVD::Shown_Part("art" + sauce), "art");
    EXPECT_EQ(ScreMVD::Shown_Part("art\x1atrailer"), "art");
    EXPECT_EQ(ScreMVD::Shown_Part("SAUCE is a word"), "SAUCE is a word");
    EXPECT_EQ(ScreMVD::Shown_Part(""), "");
    std::string bad_count = sauce;
    bad_count[104] = static_cast<char>(200); // more comments than the file holds
    EXPECT_EQ(ScreMVD::Shown_Part("art" + bad_count), "art");

    Temp_Dir dir;
    dir.Write("WELCOME.ANS", "\x1b[1;31m\xdb ansi\x1a" + sauce);
    dir.Write("WELCOME.asc", "\xdb plain\n");
    const std::string name = dir.File("WELCOME");
    Terminal_Of(true, true);
    EXPECT_EQ(With_Console("", [&] { ScreMVD::Show_File(name, false); }), "\x1b[1;31m█ ansi"s);
    Terminal_Of(false, false);
    EXPECT_EQ(With_Console("", [&] { ScreMVD::Show_File(name, false); }), "\xdb plain\n");
    EXPECT_THROW(ScreMVD::Show_File(dir.File("none"), false), lang::Name_Error);
}

TEST_F(Screen_Test, a_long_screen_file_pauses_after_each_screenful) {
    Temp_Dir dir;
    std::string lines;
    for (int i = 1; i <= 5; ++i)
        lines += "line " + std::to_string(i) + "\r\n";
    dir.Write("LONG.ASC", lines);
    ScreMVD::Terminal t = ScreMVD::Current();
    t.height.value = 3; // two lines a screen
    ScreMVD::Use(t);
    const std::string shown =
        With_Console("\r\r", [&] { ScreMVD::Show_File(dir.File("LONG"), true); });
    const std::string pause = std::string(ConsMVD::Continue_Prompt);
    EXPECT_EQ(Escaped(shown), Escaped("line 1\r\nline 2\r\n" + pause + "\r\n\rline 3\r\nline 4\r\n" +
                                      pause + "\r\n\rline 5\r\n"));
}

struct Report_Case {
    std::string input;
    std::vector<std::pair<int, int>> reports;
    std::string keys; // what is not a report, in order, after the held start of one
};

TEST_F(Screen_Test, reports_are_picked_out_of_the_keys_around_them) {
    const std::vector<Report_Case> cases = {
        {"\x1b[24;80R", {{24, 80}}, ""},
        {"ab\x1b[1;1Rc\x1b[255;9999R", {{1, 1}, {255, 9999}}, "abc"},
        {"\x1b[A", {}, "\x1b[A"},                      // a cursor key stays a key
        {"\x1b\x1b[3;4R", {{3, 4}}, "\x1b"},            // ESC then a report
        {"\x1b[12345;1R", {}, "\x1b[12345;1R"},         // five digits: no report
        {"\x1b[;5R", {}, "\x1b[;5R"},                   // a row is needed
        {"\x1b[5;R", {}, "\x1b[5;R"},
        {"\x1b[5;6;7R", {}, "\x1b[5;6;7R"},
        {"\x1b[5", {}, "\x1b[5"},                       // held when the feeding stops
        {"\xff\x1b[2;3R\r", {{2, 3}}, "\xff\r"},
    };
    for (const Report_Case& c : cases) {
        platform::Report_Reader reader;
        std::vector<std::pair<int, int>> reports;
        std::string keys;
        for (const char b : c.input)
            switch (reader.Feed(static_cast<unsigned char>(b))) {
            case platform::Report_Reader::Step::Held:
                break;
            case platform::Report_Reader::Step::Report:
                reports.emplace_back(reader.Row(), reader.Column());
                break;
            case platform::Report_Reader::Step::Keys:
                keys += reader.Take_Keys();
                break;
            }
        keys += reader.Take_Held();
        EXPECT_EQ(reports, c.reports) << Escaped(c.input);
        EXPECT_EQ(Escaped(keys), Escaped(c.keys)) << Escaped(c.input);
    }
}

TEST_F(Screen_Test, keys_given_back_come_first_and_late_reports_never_reach_a_read) {
    platform::Keyboard& keyboard = platform::Standard_Keyboard();
    std::string line;
    const std::string out = With_Console("\x1b[5;1Rxy\x1b[9;9R\r", [&] {
        keyboard.Forget_Input();
        keyboard.Give_Back_Keys("ab");
        keyboard.Drop_Late_Reports(2);
        line = lang::Get_Standard_Line(100);
    });
    EXPECT_EQ(Escaped(line), Escaped("abxy"));
    keyboard.Forget_Input();
}

TEST_F(Screen_Test, a_utf8_character_is_one_key) {
    Terminal_Of(false, true);
    platform::Standard_Keyboard().Forget_Input();
    // é then Y: the question sees no stray key; a broken character leaves the next key whole.
    char answer = 0;
    const std::string asked = With_Console("\xc3\xa9\xe2\x95" "Y\r", [&] {
        answer = ConsMVD::Ask_Character("Go? ", 'N', "YN", true);
    });
    EXPECT_EQ(answer, 'Y');
    EXPECT_EQ(asked.find('\a'), std::string::npos) << Escaped(asked);
    // A text line gets each character's CP437 byte; one CP437 lacks is no character at all.
    platform::Standard_Keyboard().Forget_Input();
    std::string line;
    With_Console("José █€!\r"s, [&] { line = lang::Get_Standard_Line(100); });
    EXPECT_EQ(Escaped(line), Escaped("Jos\x82 \xdb!"));
    platform::Standard_Keyboard().Forget_Input();
}

} // namespace
