// Integers as text: the image that prompts and messages show, and the text form, in a base,
// that the output operations write.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace lang {

// A blank for a value of 0 or more, "-" for a negative one, then the decimal digits: " 42", "-7".
std::string Integer_Image(long long value);

// "-" for a negative value, then the magnitude's digits in base: the digits alone in base 10,
// otherwise base "#" digits "#" with A..F for 10..15 ("16#FF#", "-2#101#"). A base outside
// 2 .. 16 raises constraint_error.
std::string Integer_Text(long long value, int base);

// text right-justified with leading blanks in a field of at least width characters.
std::string Right_Justified(const std::string& text, int width);

// text right-justified with leading blanks in exactly width characters; layout_error when it
// needs more.
std::string Fitted(const std::string& text, int width);

// The length of the longest run at the start of text that can belong to an integer or real
// literal: a sign, digits and underscores, a based part between # or : (extended digits and a
// point inside), a point part, an exponent letter with its sign and digits. Whether the run is
// a valid literal is for the literal rules to say.
std::size_t Number_Run(std::string_view text);

} // namespace lang
