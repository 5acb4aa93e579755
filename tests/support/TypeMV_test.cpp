/*
 * Checks how TypeMV looks up, deletes and trims characters and cuts a text into fixed-length,
 * NUL-padded words. The extraction tests mostly go through two helpers: one fills a word list from
 * a text, the other verifies each word's bounds and padding and strips it to plain content for
 * comparison. The units are started once before the first test, and each test then builds its own
 * texts and lists.
 */
#include "support/TypeMV.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/Morvel.hpp"
#include "lang/Failures.hpp"
#include "support/Test_Support.hpp"

namespace {

using lang::Text;
using test_support::Escaped;

class Type_Utilities : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { Morvel::Start_Units(); }
};

// A word's content up to its padding; a word must be 79 characters, NUL after the content.
std::string Content(const Text& word) {
    EXPECT_EQ(word.First(), 1);
    EXPECT_EQ(word.Length(), TypeMV::Word_Length);
    const std::string_view v = word.View();
    // A word of the full 79 characters has no NUL, so find gives npos and substr keeps the whole
    // view; the padding check below then starts at the end and passes.
    const std::string content(v.substr(0, v.find('\0')));
    EXPECT_EQ(v.find_first_not_of('\0', content.size()), std::string_view::npos)
        << Escaped(std::string(v));
    return content;
}

std::vector<std::string> Extract(const std::string& text, std::size_t words) {
    // Each entry starts as a five-character text, so one that extraction fails to overwrite shows
    // up in Content as a wrong length.
    TypeMV::Word_List list(words, Text::From("stale"));
    TypeMV::Extract_Words(list, Text::From(text), TypeMV::Stop_Chars, TypeMV::Break_Chars,
                          TypeMV::White_Space);
    std::vector<std::string> result;
    for (const auto& w : list)
        result.push_back(Content(w));
    return result;
}

TEST_F(Type_Utilities, constants) {
    EXPECT_EQ(TypeMV::Stop_Chars, Text::From("!"));
    EXPECT_EQ(TypeMV::Break_Chars, Text::From(","));
    // Asserted, not just expected, because the loop below indexes up to position 33. Position i
    // holds code i - 1, so the set runs from NUL to the space, code 32.
    ASSERT_EQ(TypeMV::White_Space.Length(), 33);
    EXPECT_EQ(TypeMV::White_Space.First(), 1);
    for (int i = 1; i <= 33; ++i)
        EXPECT_EQ(TypeMV::White_Space(i), static_cast<char>(i - 1));
}

TEST_F(Type_Utilities, is_in_and_delete) {
    EXPECT_FALSE(TypeMV::Is_In('a', Text()));
    EXPECT_TRUE(TypeMV::Is_In('c', Text::From("abc")));
    EXPECT_FALSE(TypeMV::Is_In('d', Text::From("abc")));
    EXPECT_TRUE(TypeMV::Is_In('\0', TypeMV::White_Space));
    // Where char is signed, '\xa0' is negative, so a plain "not above space" comparison would
    // wrongly take it for white space.
    EXPECT_FALSE(TypeMV::Is_In('\xa0', TypeMV::White_Space));

    // The text covers positions 3 to 5, to show that Delete keeps the bounds: "axb" without x
    // closes up to "ab", and a NUL fills position 5.
    Text str(3, 3);
    str(3) = 'a', str(4) = 'x', str(5) = 'b';
    const Text kept = TypeMV::Delete(str, Text::From("x"));
    EXPECT_EQ(kept.First(), 3);
    EXPECT_EQ(Escaped(kept.Str()), Escaped(std::string("ab\0", 3)));
}

TEST_F(Type_Utilities, trim_drops_trailing_white_space_only) {
    struct Case {
        std::string in, out;
    } const cases[] = {
        {"ab\t ", "ab"},      {std::string(2, '\0'), ""}, {"", ""},     {" a b \x1f", " a b"},
        {"ab\x7f", "ab\x7f"}, {"a\xa0", "a\xa0"},         {"\x01", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Escaped(c.in));
        const Text t = TypeMV::Trim(Text::From(c.in));
        EXPECT_EQ(t.First(), 1);
        EXPECT_EQ(t.Str(), c.out);
    }
    // Position 1 is read directly.
    EXPECT_THROW(TypeMV::Trim(Text(2, 2, 'a')), lang::Constraint_Error);
}

TEST_F(Type_Utilities, extract_words_table) {
    struct Case {
        std::string text;
        std::size_t words;
        std::vector<std::string> out;
    } const cases[] = {
        {"copy a b", 3, {"copy", "a", "b"}},
        {"run!now", 3, {"run", "", ""}},
        {"a b c", 2, {"a", "b"}},
        {"a,b c", 3, {"a", "c", ""}},
        {"  lead", 2, {"lead", ""}},
        {"trail   ", 2, {"trail", ""}},
        {"!", 1, {""}},
        {"a!", 2, {"a", ""}},
        {"!a", 2, {"", ""}},
        // After a break the rest of the token is skipped, so a break that starts a token or
        // follows another one leaves an empty word.
        {",a", 2, {"", ""}},
        {"a,", 2, {"a", ""}},
        {"a,,b", 3, {"a", "", ""}},
        {"a,x,b c", 3, {"a", "", "c"}},
        {"a b,c d", 3, {"a", "b", "d"}},
        {"a\tb\nc", 3, {"a", "b", "c"}},
        {"   ", 1, {""}},
        {"x", 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Escaped(c.text));
        EXPECT_EQ(Extract(c.text, c.words), c.out);
    }
}

// The lengths straddle the limit: 78 leaves one NUL of padding, 79 leaves none, and 80 and 100
// lose 1 and 21 characters. The lost characters must not turn up as the second word.
TEST_F(Type_Utilities, extract_words_cuts_words_at_79) {
    for (const int length : {78, 79, 80, 100}) {
        SCOPED_TRACE(length);
        const std::string word(static_cast<std::size_t>(length), 'w');
        const auto words = Extract(word + " next", 2);
        EXPECT_EQ(words[0], word.substr(0, 79));
        EXPECT_EQ(words[1], "next");
        // The word ends the text: nothing follows.
        const auto alone = Extract(word, 2);
        EXPECT_EQ(alone[0], word.substr(0, 79));
        EXPECT_EQ(alone[1], "");
    }
    // The skipped rest of a long token still stops at a stop or a break.
    EXPECT_EQ(Extract(std::string(85, 'w') + "!x", 2),
              (std::vector<std::string>{std::string(79, 'w'), ""}));
    // Of the 85 letters 79 are kept and 6 skipped up to the comma. That comma then starts the
    // second word, leaving it empty, x is skipped as the rest of its token, and y comes third.
    EXPECT_EQ(Extract(std::string(85, 'w') + ",x y", 3),
              (std::vector<std::string>{std::string(79, 'w'), "", "y"}));
}

TEST_F(Type_Utilities, extract_words_with_other_classes_and_bad_texts) {
    TypeMV::Word_List list(2);
    // With the default classes '.' would be an ordinary letter and the second word would be "b.c".
    TypeMV::Extract_Words(list, Text::From("a b.c"), Text::From("."), Text::From(";"),
                          Text::From(" "));
    EXPECT_EQ(Content(list[0]), "a");
    EXPECT_EQ(Content(list[1]), "b");
    // The same list is filled again, so "c" must replace the earlier "b"; the ';' ends "a" and b
    // is skipped.
    TypeMV::Extract_Words(list, Text::From("a;b c"), Text::From("."), Text::From(";"),
                          Text::From(" "));
    EXPECT_EQ(Content(list[0]), "a");
    EXPECT_EQ(Content(list[1]), "c");

    TypeMV::Word_List untouched(1, Text::From("keep"));
    // An empty text raises an error, while one of only blanks gives empty words.
    EXPECT_THROW(TypeMV::Extract_Words(untouched, Text(), TypeMV::Stop_Chars, TypeMV::Break_Chars,
                                       TypeMV::White_Space),
                 lang::Constraint_Error);
    // This text has content but begins at position 2, and extraction, like Trim, demands one that
    // begins at 1.
    EXPECT_THROW(TypeMV::Extract_Words(untouched, Text(2, 3, 'a'), TypeMV::Stop_Chars,
                                       TypeMV::Break_Chars, TypeMV::White_Space),
                 lang::Constraint_Error);
}

} // namespace
