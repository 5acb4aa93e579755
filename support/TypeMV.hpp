// Character classes and a word splitter for command texts.
#pragma once

#include <vector>

#include "lang/Text.hpp"
#include "lang/Units.hpp"

namespace TypeMV {

void Start();
extern lang::Unit Unit;

// Set when the unit starts.
extern lang::Text Stop_Chars;  // "!"
extern lang::Text Break_Chars; // ","
extern lang::Text White_Space; // the codes 0 .. 32 in ascending order

// A word: exactly 79 characters, indexed 1 .. 79, NUL where unused.
inline constexpr int Word_Length = 79;
using Word_List = std::vector<lang::Text>;

// The characters of str that are not in chars, packed from str's first index; NUL after them.
lang::Text Delete(const lang::Text& str, const lang::Text& chars);
// Splits text into words, one per entry of words, from the first. Separators come between
// words; a stop character ends the extraction; after a break character the rest of its token
// is skipped. A word is cut to 79 characters, the rest of its token skipped. Every entry of
// words becomes a 79-character word, NUL where unused. An empty text raises constraint_error.
void Extract_Words(Word_List& words, const lang::Text& text, const lang::Text& stop_chars,
                   const lang::Text& break_chars, const lang::Text& separators);
// True when c is one of the characters of set.
bool Is_In(char c, const lang::Text& set);
// str from position 1 up to its last character that is not white space, indexed 1 .. L.
lang::Text Trim(const lang::Text& str);

} // namespace TypeMV
