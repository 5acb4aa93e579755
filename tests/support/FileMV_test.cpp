#include "support/FileMV.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif
#include <vector>

#include "kit/Morvel.hpp"
#include "lang/Failures.hpp"
#include "support/Test_Support.hpp"

namespace {

using lang::Text;
using test_support::Escaped;
using test_support::Temp_Dir;
using namespace std::string_literals;

constexpr std::size_t MiB = 1 << 20;

// Runs check with each width of lanes the host has: 64, 32 and 16 bytes (a host without the
// wider ones runs the next narrower again); and a scan also in pieces, as a long file is
// scanned by several threads at once: pieces of 7 and 23 bytes and a third of the file, so
// that occurrences begin and end in every place around a piece's edges.
template <class Check> void In_Every_Lane_Width(Check check, std::size_t scanned_size = 0) {
    for (const int width : {64, 32, 16}) {
        SCOPED_TRACE(std::to_string(width) + "-byte lanes");
        FileMV::Testing::Widest_Lanes = width;
        check();
    }
    FileMV::Testing::Widest_Lanes = 64;
    if (scanned_size == 0) return;
    for (const std::size_t piece : {std::size_t{7}, std::size_t{23}, scanned_size / 3 + 1}) {
        if (scanned_size / piece > 500) continue; // a long file: the third is enough
        SCOPED_TRACE("in pieces of " + std::to_string(piece) + " bytes");
        FileMV::Testing::Piece_Bytes = static_cast<long long>(piece);
        check();
        FileMV::Testing::Piece_Bytes = 0;
    }
}

class Text_Files : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { Morvel::Start_Units(); }

    long Scan(const std::string& bytes, const std::string& hunted, bool case_sensitive) {
        dir.Write("f.txt", bytes);
        return FileMV::Scan(Text::From(dir.File("f.txt")), Text::From(hunted), case_sensitive);
    }

    Temp_Dir dir;
};

// --- Scan ---------------------------------------------------------------------------------------

// The scan as a window of Hunted's length sliding over the characters one by one: the
// definition of the result, kept simple to check the fast scan against.
long Reference_Scan(const std::string& bytes, const std::string& hunted, bool case_sensitive) {
    const auto fold = [&](char c) {
        return !case_sensitive && c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
    };
    // The kit's text files: LF ends a line, CR and Ctrl-Z are no characters.
    std::string characters;
    for (const char c : bytes)
        if (c != '\n' && c != '\r' && c != '\x1a') characters += c;
    std::string target;
    for (const char c : hunted)
        target += fold(c);
    const std::size_t length = target.size();
    std::string window(length, '\0');
    long count = 0;
    for (const char c : characters) {
        ++count;
        if (length == 0) return -1; // no last position to read into
        window[length - 1] = fold(c);
        if (window == target && count >= static_cast<long>(length))
            return count - static_cast<long>(length) + 1;
        window = window.substr(1) + '\0';
    }
    return 0;
}

// The file's characters: LF ends a line, CR and Ctrl-Z are no characters.
std::string Characters(const std::string& bytes) {
    std::string characters;
    for (const char c : bytes)
        if (c != '\n' && c != '\r' && c != '\x1a') characters += c;
    return characters;
}

// The same result found in the whole character string at once: quick enough for large files
// and long texts, and checked against the window on the small random files below.
long Found_Reference(const std::string& bytes, const std::string& hunted, bool case_sensitive) {
    const auto fold = [&](std::string s) {
        if (!case_sensitive)
            for (auto& c : s)
                if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        return s;
    };
    const std::string characters = fold(Characters(bytes));
    if (hunted.empty()) return characters.empty() ? 0 : -1;
    const auto at = characters.find(fold(hunted));
    return at == std::string::npos ? 0 : static_cast<long>(at) + 1;
}

TEST_F(Text_Files, scan_table) {
    struct Case {
        std::string bytes, hunted;
        bool case_sensitive;
        long at;
    } const cases[] = {
        {"abcdef", "abc", true, 1},
        {"ab\ncd", "bc", true, 2},
        {"ab\r\ncd", "bc", true, 2},
        {"ab\n\n\r\n\ncd", "abcd", true, 1},
        {"a door", "DOOR", false, 3},
        {"a door", "DOOR", true, 0},
        {"A DOOR", "door", false, 3},
        {"", "x", true, 0},
        {"abc", "", true, -1},
        {"", "", true, 0},
        {"\n\r\n", "", true, 0},
        {"\n\r\n\n", "a", true, 0},
        {"aaab", "aab", true, 2},
        {"abcxyz", "xyz", true, 4},
        {"abcxyz\r\n", "z", true, 6},
        {"ab", "abc", true, 0},
        {"ab\n", "b\n", true, 0},
        {"a\rb", "ab", true, 1},
        {"a\rb", "\r", true, 0},
        {"x\x1ay\x1a", "xy", true, 1},
        {"ab\ncd", "b\nc", true, 0},
        {"a\r\r\nb", "ab", true, 1},
        {"caf\xe9 door", "DOOR", false, 6},
        {"caf\xe9", "\xe9", false, 4},
        {"caf\xc9", "\xe9", false, 0},
        {"x\0y"s, "\0y"s, true, 2},
        {"\0\0"s, "\0"s, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Escaped(c.bytes) + " / " + Escaped(c.hunted));
        EXPECT_EQ(Scan(c.bytes, c.hunted, c.case_sensitive), c.at);
        EXPECT_EQ(Reference_Scan(c.bytes, c.hunted, c.case_sensitive), c.at);
    }
}

#ifndef _WIN32 // FIFOs, hard links and file modes: POSIX ones (windows/ tests Windows's own)
TEST_F(Text_Files, scan_fails_with_minus_one_on_what_is_no_readable_plain_file) {
    const Text hunted = Text::From("a");
    EXPECT_EQ(FileMV::Scan(Text::From(dir.File("missing")), hunted, true), -1);
    EXPECT_EQ(FileMV::Scan(Text::From(dir.Path()), hunted, true), -1);
    EXPECT_EQ(FileMV::Scan(Text(), hunted, true), -1);
    ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
    EXPECT_EQ(FileMV::Scan(Text::From(dir.File("fifo")), hunted, true), -1); // does not wait
    EXPECT_EQ(FileMV::Scan(Text::From("/dev/null"), hunted, true), -1);
    // A name cut at a NUL would be another file.
    dir.Write("a", "a");
    EXPECT_EQ(FileMV::Scan(Text::From(dir.File("a") + "\0b"s), hunted, true), -1);
}
#endif

TEST_F(Text_Files, scan_drops_trailing_blanks_tabs_and_nuls_of_the_name) {
    dir.Write("n.txt", "xyz");
    EXPECT_EQ(FileMV::Scan(Text::From(dir.File("n.txt") + " \t\0\0"s), Text::From("z"), true), 3);
}

TEST_F(Text_Files, scan_across_block_boundaries) {
    // Matches ending just before, on and just after the host reads' boundary, with a CR LF
    // split by it, and a CR whose LF comes first in the next block.
    for (const int shift : {-3, -2, -1, 0, 1, 2}) {
        for (const char* line_end : {"\n", "\r\n"}) {
            SCOPED_TRACE(std::to_string(shift) + Escaped(line_end));
            std::string bytes(MiB + static_cast<std::size_t>(shift), 'x');
            bytes += line_end;
            bytes.replace(bytes.size() - strlen(line_end) - 2, 2, "NE");
            bytes += "EDLExx tail";
            const std::string needle = "NEEDLE";
            EXPECT_EQ(Scan(bytes, needle, true), Reference_Scan(bytes, needle, true));
            EXPECT_EQ(Scan(bytes, "needle", false), Reference_Scan(bytes, "needle", false));
            EXPECT_GT(Scan(bytes, needle, true), 0);
        }
    }
}

TEST_F(Text_Files, scan_agrees_with_the_window_on_random_files) {
    std::mt19937 random(20261223);
    const std::string alphabet = "aabzAB\r\n\x1a\xe9";
    const auto pick = [&](std::size_t n) {
        std::string s;
        for (std::size_t i = 0; i < n; ++i)
            s += alphabet[random() % alphabet.size()];
        return s;
    };
    for (int round = 0; round < 600; ++round) {
        const std::string bytes = pick(random() % 60);
        const std::string hunted = pick(random() % 5);
        const bool case_sensitive = random() % 2 == 0;
        SCOPED_TRACE(Escaped(bytes) + " / " + Escaped(hunted));
        const long expected = Reference_Scan(bytes, hunted, case_sensitive);
        ASSERT_EQ(Found_Reference(bytes, hunted, case_sensitive), expected);
        In_Every_Lane_Width([&] { ASSERT_EQ(Scan(bytes, hunted, case_sensitive), expected); },
                            bytes.size());
    }
    // Files over several blocks, needles that mostly occur late or not at all.
    for (int round = 0; round < 6; ++round) {
        std::string bytes(3 * MiB + random() % 1000, 'a');
        for (auto& b : bytes)
            if (random() % 7 == 0) b = "\r\nbB"[random() % 4];
        const std::string hunted = pick(4 + random() % 6);
        const bool case_sensitive = round % 2 == 0;
        const long expected = Reference_Scan(bytes, hunted, case_sensitive);
        In_Every_Lane_Width(
            [&] { ASSERT_EQ(Scan(bytes, hunted, case_sensitive), expected) << Escaped(hunted); },
            bytes.size());
    }
}

// Random text with line ends of every kind everywhere (runs of them too), bytes 128 .. 255,
// NUL and Ctrl-Z, and texts taken from the file's own characters at random places, so that
// most of them occur, many across one or more gaps, some in a case that only matches without
// case; the lengths cover one and two characters, the sieve's 64 and beyond.
TEST_F(Text_Files, scan_finds_texts_taken_from_random_files) {
    std::mt19937 random(20261224);
    // Half the files hold no byte of 128 and more and many different ones, so that the
    // bytes around most gaps rule them out at once.
    std::string many;
    for (char c = ' '; c <= '~'; ++c)
        many += c;
    const std::string few = "aabbzqQAZ09 -\xe9\xc9\x80\xff\t";
    const std::string line_ends[] = {"\n", "\r\n", "\r", "\x1a", "\n\n\n", "\r\n\r\n",
                                     "\n\x1a\r", std::string(300, '\n')};
    for (int round = 0; round < 400; ++round) {
        const std::string& letters = round % 2 == 0 ? many : few;
        std::string bytes;
        const std::size_t size = round % 10 == 0 ? 300000 + random() % 200000 : random() % 3000;
        while (bytes.size() < size) {
            for (std::size_t n = random() % 90; n > 0; --n)
                bytes += letters[random() % letters.size()];
            bytes += line_ends[random() % (round % 3 == 0 ? 8 : 7)];
        }
        if (round % 4 == 1) bytes += "\0end"s;
        const std::string characters = Characters(bytes);
        if (characters.empty()) continue;
        const std::size_t lengths[] = {1, 2, 3, 5, 17, 63, 64, 65, 100, 300};
        const std::size_t length = std::min(characters.size(), lengths[random() % 10]);
        const std::size_t from =
            round % 5 == 0 ? characters.size() - length : random() % (characters.size() - length + 1);
        std::string hunted = characters.substr(from, length);
        const bool case_sensitive = random() % 2 == 0;
        if (!case_sensitive)
            for (auto& c : hunted)
                if (c >= 'A' && c <= 'Z' && random() % 2) c = static_cast<char>(c + 32);
        if (round % 7 == 3) hunted.back() = '#'; // occurs nowhere
        SCOPED_TRACE("round " + std::to_string(round) + ": " + Escaped(hunted));
        const long expected = Found_Reference(bytes, hunted, case_sensitive);
        if (bytes.size() < 4000) {
            ASSERT_EQ(Reference_Scan(bytes, hunted, case_sensitive), expected);
        }
        if (round % 7 != 3) {
            ASSERT_GT(expected, 0);
        }
        In_Every_Lane_Width([&] { ASSERT_EQ(Scan(bytes, hunted, case_sensitive), expected); },
                            bytes.size());
    }
}

// Occurrences split by a gap that starts, ends or lies wholly at a boundary of the host reads,
// by a gap longer than several reads, and a text longer than a read itself.
TEST_F(Text_Files, scan_across_gaps_at_and_over_block_boundaries) {
    const std::string needle = "Abcdefghij";
    for (const int shift : {-6, -3, -1, 0, 1, 2, 5}) {
        for (const std::string& gap :
             {"\n"s, "\r\n"s, "\n\n\r\x1a\n"s, std::string(3 * MiB / 2, '\n')}) {
            for (const std::size_t split : {1, 5, 9}) {
                SCOPED_TRACE(std::to_string(shift) + " gap " + std::to_string(gap.size()) +
                             " split " + std::to_string(split));
                // The gap begins at the boundary moved by shift.
                std::string bytes(MiB + static_cast<std::size_t>(shift) - split, 'x');
                bytes += needle.substr(0, split) + gap + needle.substr(split) + "\nxx";
                const long expected = Found_Reference(bytes, needle, true);
                ASSERT_EQ(expected, static_cast<long>(MiB) + shift - static_cast<long>(split) + 1);
                In_Every_Lane_Width([&] {
                    ASSERT_EQ(Scan(bytes, needle, true), expected);
                    ASSERT_EQ(Scan(bytes, "aBCDEFGHIJ", false), expected);
                    ASSERT_EQ(Scan(bytes, "Abcdefghik", true), 0);
                });
                // Scanned in pieces, the gap at the edge between the first two.
                FileMV::Testing::Piece_Bytes = static_cast<long long>(MiB);
                EXPECT_EQ(Scan(bytes, needle, true), expected);
                EXPECT_EQ(Scan(bytes, "Abcdefghik", true), 0);
                FileMV::Testing::Piece_Bytes = 0;
            }
        }
    }
    // A text of 200000 characters, longer than a read, with line ends inside its occurrence
    // and a near miss before it.
    std::mt19937 random(5);
    std::string text;
    for (int i = 0; i < 200000; ++i)
        text += static_cast<char>('a' + random() % 3);
    std::string bytes = "zz" + text.substr(0, 199999) + "y\n";
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t piece = std::min<std::size_t>(text.size() - at, 1 + random() % 5000);
        bytes += text.substr(at, piece) + (random() % 2 ? "\r\n" : "\n");
        at += piece;
    }
    const long expected = Found_Reference(bytes, text, true);
    ASSERT_EQ(expected, 200002 + 1);
    In_Every_Lane_Width([&] { ASSERT_EQ(Scan(bytes, text, true), expected); }, bytes.size());
}


// A long text in a file of near misses: nearly every byte starts a candidate that fails only
// near the text's end, and the occurrence at last runs across line ends.
TEST_F(Text_Files, scan_for_a_long_text_among_near_misses) {
    const std::string text(1000, 'a');
    std::string bytes;
    for (int i = 0; i < 300; ++i)
        bytes += std::string(999, 'a') + (i % 2 ? "b" : "\nb");
    const long before = static_cast<long>(Characters(bytes).size());
    bytes += std::string(600, 'a') + "\r\n\n" + std::string(400, 'a') + "b";
    In_Every_Lane_Width([&] {
        EXPECT_EQ(Scan(bytes.substr(0, 300 * 1000), text, true), 0);
        EXPECT_EQ(Scan(bytes, text, true), before + 1);
        EXPECT_EQ(Scan(bytes, std::string(1000, 'A'), false), before + 1);
    });
}

// --- Copy_File ----------------------------------------------------------------------------------

TEST_F(Text_Files, copy_keeps_every_line_and_cuts_long_ones_at_255) {
    const std::string l255(255, 'x'), l45(45, 'y');
    struct Case {
        std::string source, copy;
    } const cases[] = {
        {"", ""},
        {"a", "a\r\n"},
        {"a\n", "a\r\n"},
        {"a\r\n", "a\r\n"},
        {"\n", "\r\n"},
        {"a\n\n", "a\r\n\r\n"},
        {"a\n\nb", "a\r\n\r\nb\r\n"},
        {"\r\n\r\n\n", "\r\n\r\n\r\n"},
        {"a\rb\n", "ab\r\n"},
        {"a\r", "a\r\n"},
        {"a\r\n\x1a", "a\r\n"},
        {"\t\x1a"
         "a\x1a\x01\n",
         "\ta\x01\r\n"},
        {l255 + l45 + "\n", l255 + "\r\n" + l45 + "\r\n"},
        {l255 + "\n", l255 + "\r\n"},
        {l255 + "\r\n" + "z", l255 + "\r\nz\r\n"},
        {l255, l255 + "\r\n"},
        {l255 + l255 + "\n\n", l255 + "\r\n" + l255 + "\r\n\r\n"},
        {l255 + l255 + "q", l255 + "\r\n" + l255 + "\r\nq\r\n"},
        {l255 + "\rx\n", l255 + "\r\nx\r\n"},
        {l45 + "\r" + l255 + "\n", l45 + l255.substr(45) + "\r\n" + l255.substr(0, 45) + "\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Escaped(c.source.substr(0, 20)) + " size " + std::to_string(c.source.size()));
        dir.Write("from", c.source);
        FileMV::Copy_File(dir.File("from"), dir.File("to"));
        EXPECT_EQ(Escaped(dir.Read("to")), Escaped(c.copy));
    }
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"from", "to"}));
}

TEST_F(Text_Files, copy_across_block_boundaries) {
    // Lines of every length around the limit, LF and CR LF, a few CRs and Ctrl-Zs inside, so
    // that reads cut lines, line ends and CR LF pairs everywhere.
    std::string source, expected;
    std::mt19937 random(7);
    const std::string alphabet = "abcdefgh \t\xe9"
                                 "abcdefgh\r\x1a";
    while (source.size() < 3 * MiB) {
        std::string line, characters;
        for (std::size_t n = random() % 600; n > 0; --n) {
            const char c = alphabet[random() % alphabet.size()];
            line += c;
            if (c != '\r' && c != '\x1a') characters += c;
        }
        source += line + (random() % 2 ? "\r\n" : "\n");
        std::size_t at = 0;
        do {
            expected += characters.substr(at, 255) + "\r\n";
            at += 255;
        } while (at < characters.size());
    }
    dir.Write("from", source);
    FileMV::Copy_File(dir.File("from"), dir.File("to"));
    EXPECT_TRUE(dir.Read("to") == expected);
}

#ifndef _WIN32 // FIFOs, hard links and file modes: POSIX ones (windows/ tests Windows's own)
TEST_F(Text_Files, copy_replaces_the_destination_and_keeps_its_permissions) {
    dir.Write("from", "new\n");
    dir.Write("to", "old old old\r\n");
    ASSERT_EQ(::chmod(dir.File("to").c_str(), 0640), 0);
    FileMV::Copy_File(dir.File("from"), dir.File("to"));
    EXPECT_EQ(dir.Read("to"), "new\r\n");
    struct stat info {};
    ASSERT_EQ(::stat(dir.File("to").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST_F(Text_Files, copy_onto_itself_keeps_the_file) {
    dir.Write("self", "one\ntwo\n");
    FileMV::Copy_File(dir.File("self"), dir.File("self"));
    EXPECT_EQ(dir.Read("self"), "one\r\ntwo\r\n");
    ASSERT_EQ(::link(dir.File("self").c_str(), dir.File("other").c_str()), 0);
    FileMV::Copy_File(dir.File("self"), dir.File("other"));
    EXPECT_EQ(dir.Read("other"), "one\r\ntwo\r\n");
    EXPECT_EQ(dir.Read("self"), "one\r\ntwo\r\n");
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"other", "self"}));
}

TEST_F(Text_Files, copy_failures_leave_the_destination_as_it_was) {
    dir.Write("to", "old");
    EXPECT_THROW(FileMV::Copy_File(dir.File("missing"), dir.File("to")), lang::Name_Error);
    EXPECT_THROW(FileMV::Copy_File(dir.File("missing"), dir.File("new")), lang::Name_Error);
    EXPECT_THROW(FileMV::Copy_File(dir.Path(), dir.File("to")), lang::Use_Error);
    ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
    EXPECT_THROW(FileMV::Copy_File(dir.File("fifo"), dir.File("to")), lang::Use_Error);
    EXPECT_THROW(FileMV::Copy_File(dir.File("to"), dir.File("fifo")), lang::Use_Error);
    ::mkdir(dir.File("sub").c_str(), 0700);
    EXPECT_THROW(FileMV::Copy_File(dir.File("to"), dir.File("sub")), lang::Use_Error);
    EXPECT_THROW(FileMV::Copy_File(dir.File("to"), dir.File("nowhere/x")), lang::Name_Error);
    EXPECT_THROW(FileMV::Copy_File(dir.File("to") + "\0x"s, dir.File("new")), lang::Name_Error);
    EXPECT_EQ(dir.Read("to"), "old");
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"fifo", "sub", "to"}));
}

// A file of ours in a directory we closed: no copy can be made beside it, so it is rewritten in
// place; a new file there cannot be made at all.
TEST_F(Text_Files, copy_into_a_directory_without_write_permission_rewrites_in_place) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes anywhere";
    dir.Write("from", "x\n");
    ::mkdir(dir.File("closed").c_str(), 0700);
    dir.Write("closed/to", "old");
    ASSERT_EQ(::chmod(dir.File("closed").c_str(), 0500), 0);
    FileMV::Copy_File(dir.File("from"), dir.File("closed/to"));
    EXPECT_THROW(FileMV::Copy_File(dir.File("from"), dir.File("closed/new")), lang::Use_Error);
    ::chmod(dir.File("closed").c_str(), 0700);
    EXPECT_EQ(dir.Read("closed/to"), "x\r\n");
    EXPECT_FALSE(dir.Exists("closed/new"));
}
#endif

// The copy as the line-by-line definition gives it: lines at LF, CR and Ctrl-Z dropped, each
// line in pieces of at most 255 characters (an empty line as one empty piece), every piece
// ended CR LF, and a last line without its LF ended too.
std::string Reference_Copy(const std::string& source) {
    std::string copy, line;
    const auto put_line = [&] {
        std::size_t at = 0;
        do {
            copy += line.substr(at, 255) + "\r\n";
            at += 255;
        } while (at < line.size());
        line.clear();
    };
    for (const char c : source) {
        if (c == '\n')
            put_line();
        else if (c != '\r' && c != '\x1a')
            line += c;
    }
    if (!line.empty()) put_line();
    return copy;
}

TEST_F(Text_Files, copy_agrees_with_the_line_by_line_definition_on_random_files) {
    std::mt19937 random(20261224);
    const std::string letters = "abc \t\0\xe9\xff\x80";
    const std::string ends[] = {"\n", "\r\n", "\r", "\x1a", "\n\x1a", "\r\r\n", "\n\n"};
    const std::size_t lengths[] = {0, 1, 15, 16, 63, 64, 65, 254, 255, 256, 300, 509, 510, 511, 2000};
    for (int round = 0; round < 40; ++round) {
        std::string source;
        const std::size_t size = round % 8 == 0 ? MiB + random() % (MiB / 2) : random() % 5000;
        while (source.size() < size) {
            const std::size_t length =
                random() % 2 ? lengths[random() % 15] : static_cast<std::size_t>(random() % 400);
            for (std::size_t n = length; n > 0; --n)
                source += letters[random() % letters.size()];
            source += ends[random() % 7];
        }
        if (round % 3 == 1) source += std::string(1 + random() % 600, 'q'); // no line end at the end
        SCOPED_TRACE("round " + std::to_string(round) + " size " + std::to_string(source.size()));
        dir.Write("from", source);
        const std::string expected = Reference_Copy(source);
        In_Every_Lane_Width([&] {
            FileMV::Copy_File(dir.File("from"), dir.File("to"));
            ASSERT_TRUE(dir.Read("to") == expected);
        });
        // Read ahead by a thread of its own, as long files are, in pieces that are no multiple
        // of the line pass's blocks.
        for (const long long piece : {1000LL, 65537LL, 200003LL}) {
            SCOPED_TRACE("read ahead in pieces of " + std::to_string(piece));
            FileMV::Testing::Read_Ahead_Piece = piece;
            FileMV::Copy_File(dir.File("from"), dir.File("to"));
            FileMV::Testing::Read_Ahead_Piece = 0;
            ASSERT_TRUE(dir.Read("to") == expected);
        }
    }
}

// --- Delete_File --------------------------------------------------------------------------------

#ifndef _WIN32 // FIFOs, hard links and file modes: POSIX ones (windows/ tests Windows's own)
TEST_F(Text_Files, delete_removes_a_plain_file_and_refuses_the_rest) {
    dir.Write("gone", "x");
    FileMV::Delete_File(dir.File("gone"));
    EXPECT_FALSE(dir.Exists("gone"));
    EXPECT_THROW(FileMV::Delete_File(dir.File("gone")), lang::Name_Error);
    EXPECT_THROW(FileMV::Delete_File(""), lang::Name_Error);
    ::mkdir(dir.File("sub").c_str(), 0700);
    EXPECT_THROW(FileMV::Delete_File(dir.File("sub")), lang::Use_Error);
    ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
    EXPECT_THROW(FileMV::Delete_File(dir.File("fifo")), lang::Use_Error);
    EXPECT_THROW(FileMV::Delete_File("/dev/null"), lang::Use_Error);
    dir.Write("a", "keep");
    EXPECT_THROW(FileMV::Delete_File(dir.File("a") + "\0b"s), lang::Name_Error);
    EXPECT_EQ(dir.Read("a"), "keep");
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"a", "fifo", "sub"}));
}

TEST_F(Text_Files, delete_of_a_read_only_file_refuses_and_keeps_it_whole) {
    if (::geteuid() == 0) GTEST_SKIP() << "root may write any file";
    dir.Write("ro", "content");
    ASSERT_EQ(::chmod(dir.File("ro").c_str(), 0400), 0);
    EXPECT_THROW(FileMV::Delete_File(dir.File("ro")), lang::Use_Error);
    ::chmod(dir.File("ro").c_str(), 0600);
    EXPECT_EQ(dir.Read("ro"), "content");
}
#endif

// --- Put ----------------------------------------------------------------------------------------

TEST_F(Text_Files, integer_and_float_output) {
    {
        lang::Text_File file;
        file.Create(dir.File("out"));
        FileMV::Put(file, lang::Integer(42), 0, 10);
        FileMV::Put(file, lang::Integer(42), 5, 10);
        FileMV::Put(file, lang::Integer(-42), 2, 10);
        FileMV::Put_Line(file, lang::Integer(255), 0, 16);
        FileMV::Put_Line(file, lang::Integer(-32768), 8, 2);
        FileMV::Put(file, lang::Long_Integer(-2147483647 - 1), 0, 10);
        FileMV::Put_Line(file, lang::Long_Integer(2147483647), 14, 16);
        FileMV::Put_Line(file, lang::Long_Integer(5), 3, 2);
        FileMV::Put_Line(file, 1.5, 0, 2, 0);
        FileMV::Put_Line(file, -1500.0, 3, 2, 3);
        // A bad base or layout fails before anything is written.
        EXPECT_THROW(FileMV::Put(file, lang::Integer(1), 0, 17), lang::Constraint_Error);
        EXPECT_THROW(FileMV::Put_Line(file, lang::Long_Integer(1), 0, 1), lang::Constraint_Error);
        EXPECT_THROW(FileMV::Put_Line(file, 1.0 / 0.0, 0, 1, 0), lang::Constraint_Error);
        EXPECT_THROW(FileMV::Put(file, lang::Integer(1), -1, 10), lang::Constraint_Error);
        file.Close();
        // Not open: the file's own failure.
        EXPECT_THROW(FileMV::Put(file, lang::Integer(1), 0, 10), lang::Status_Error);
    }
    EXPECT_EQ(Escaped(dir.Read("out")),
              Escaped("42   42-4216#FF#\r\n-2#1000000000000000#\r\n-2147483648  "
                      "16#7FFFFFFF#\r\n2#101#\r\n1.50\r\n -1.50E+03\r\n"));
}

TEST_F(Text_Files, identification) {
    EXPECT_EQ(FileMV::Identification.size(), 64u);
    EXPECT_EQ(FileMV::Identification.rfind("FileMV v1.00 ", 0), 0u);
}

} // namespace
