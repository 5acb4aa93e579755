// Integers as text: the image that prompts and messages show, and the text form, in a base,
// that the output operations write.
#pragma once

#include <string>

namespace lang {

// A blank for a value of 0 or more, "-" for a negative one, then the decimal digits: " 42", "-7".
std::string Integer_Image(long long value);

// "-" for a negative value, then the magnitude's digits in base: the digits alone in base 10,
// otherwise base "#" digits "#" with A..F for 10..15 ("16#FF#", "-2#101#"). A base outside
// 2 .. 16 raises constraint_error.
std::string Integer_Text(long long value, int base);

// text right-justified with leading blanks in a field of at least width characters.
std::string Right_Justified(const std::string& text, int width);

} // namespace lang
