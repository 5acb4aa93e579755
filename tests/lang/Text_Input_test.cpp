/*
 * Checks reading a text file character by character and line by line, against small files written
 * into a temporary directory. The character tests go through Get_Char, which reports a line end by
 * its flag and the end of the file by throwing End_Error. The last test writes with Text_File,
 * closes it, and reads the result back with Get_Line, which reports the end by returning false
 * instead.
 */
#include "lang/Text_Input.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "lang/Failures.hpp"
#include "lang/Text_IO.hpp"
#include "support/Test_Support.hpp"

namespace {

using test_support::Escaped;
using test_support::Temp_Dir;

// The file's lines as Get_Char delivers them, each closed by '|'.
std::string Lines_Of(lang::Input_Text_File& file) {
    std::string lines;
    // End_Error is the only way out of the loop, so a last line without a line end comes back
    // without its closing bar.
    try {
        for (;;) {
            bool line_end = false;
            const char c = file.Get_Char(line_end);
            lines += line_end ? '|' : c;
        }
    } catch (const lang::End_Error&) {
    }
    return lines;
}

TEST(Input_Text_File, line_ends_and_skipped_characters) {
    struct Case {
        std::string bytes;
        std::string lines;
    };
    // The last case's literal is split because "\x1ac" would be read as one hexadecimal escape
    // that takes in the c.
    const Case cases[] = {
        {"", ""},
        {"a\r\nb\n", "a|b|"},
        {"\n\r\n", "||"},
        {"no end", "no end"},
        {"a\rb\x1a"
         "c\n",
         "abc|"}, // CR and Ctrl-Z are skipped
    };
    for (const auto& c : cases) {
        Temp_Dir dir;
        dir.Write("t.txt", c.bytes);
        lang::Input_Text_File file;
        file.Open(dir.File("t.txt"));
        EXPECT_EQ(Escaped(Lines_Of(file)), Escaped(c.lines)) << Escaped(c.bytes);
        // Lines_Of has already met the end once; asking again must throw again.
        EXPECT_THROW(
            {
                bool line_end = false;
                file.Get_Char(line_end);
            },
            lang::End_Error);
        file.Close();
        EXPECT_FALSE(file.Is_Open());
    }
}

TEST(Input_Text_File, a_character_given_back_across_a_block_boundary) {
    Temp_Dir dir;
    // The run of a's fills exactly 65536 bytes, so b is read from a fresh block and must still be
    // there to give back.
    const std::string bytes = std::string(64 * 1024, 'a') + "bc\n";
    dir.Write("t.txt", bytes);
    lang::Input_Text_File file;
    file.Open(dir.File("t.txt"));
    bool line_end = false;
    for (std::size_t i = 0; i < 64 * 1024; ++i)
        ASSERT_EQ(file.Get_Char(line_end), 'a');
    EXPECT_EQ(file.Get_Char(line_end), 'b'); // the first of the next block
    file.Give_Back();
    EXPECT_EQ(file.Get_Char(line_end), 'b');
    EXPECT_EQ(file.Get_Char(line_end), 'c');
}

TEST(Input_Text_File, opening_fails_for_what_is_no_readable_plain_file) {
    Temp_Dir dir;
    lang::Input_Text_File file;
    EXPECT_THROW(file.Open(dir.File("missing.txt")), lang::Name_Error);
    EXPECT_THROW(file.Open(dir.Path()), lang::Use_Error);
    // A failed Open leaves the object closed, so the same object can open t.txt below.
    EXPECT_FALSE(file.Is_Open());
    bool line_end = false;
    EXPECT_THROW(file.Get_Char(line_end), lang::Status_Error);
    EXPECT_THROW(file.Close(), lang::Status_Error);
    dir.Write("t.txt", "x");
    file.Open(dir.File("t.txt"));
    EXPECT_THROW(file.Open(dir.File("t.txt")), lang::Status_Error);
}

} // namespace

namespace {

// A door's high-score table: lines appended to a file that is made when missing and kept
// otherwise, then read back line by line, the last one whether or not it has its line end.
TEST(Text_Files_For_Doors, lines_appended_and_read_back_one_by_one) {
    test_support::Temp_Dir dir;
    for (const char* score : {"Ada 900", "Bob 450"}) {
        lang::Text_File scores;
        scores.Append(dir.File("scores.txt"));
        scores.Put_Line(score);
        scores.Close();
    }
    EXPECT_EQ(dir.Read("scores.txt"), "Ada 900\r\nBob 450\r\n");
    // The text already ends in a line end, so the added "\n" makes an empty third line, and "Cy
    // 10" stays unterminated.
    test_support::Write_File(dir.File("scores.txt"), dir.Read("scores.txt") + "\nCy 10");
    lang::Input_Text_File in;
    in.Open(dir.File("scores.txt"));
    std::vector<std::string> lines;
    for (std::string line; in.Get_Line(line);)
        lines.push_back(line);
    EXPECT_EQ(lines, (std::vector<std::string>{"Ada 900", "Bob 450", "", "Cy 10"}));
    std::string after;
    EXPECT_FALSE(in.Get_Line(after));
    lang::Text_File not_a_file;
    std::filesystem::create_directory(dir.File("folder"));
    EXPECT_THROW(not_a_file.Append(dir.File("folder")), lang::Use_Error);
}

} // namespace
