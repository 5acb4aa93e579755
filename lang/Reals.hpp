// Floating-point text: the Fore / Aft / Exp layout and real literals.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace lang {

// Item laid out in a field of Fore + Aft + Exp + 1 characters (+ 2 with an exponent), widened
// when the number needs more, right-aligned with leading blanks:
//   Exp 0:  integer part (with its minus sign) "." Aft digits
//   Exp >0: one digit "." Aft digits "E" sign exponent-digits, sign and digits zero-padded to
//           at least Exp characters
// The digits are the double's exact value rounded to Aft places, an exact half away from zero.
// Aft 0 is written as Aft 1, so the text is always a real literal. A value that shows as zero
// has no minus sign. Fore, Aft and Exp lie in 0 .. 32767 and Item is finite, or constraint_error.
std::string Float_Image(double item, int fore, int aft, int exp);

// A real literal at the start of text after leading blanks:
//   [+|-] digits . digits [ (E|e) [+|-] digits ]
// Characters after the literal are not looked at; an E without digits belongs to them. used
// receives the number of characters up to the literal's end (leading blanks included). Nothing
// when the text does not start with a literal or its value is beyond the largest double; a
// value too small for a double is zero.
std::optional<double> Real_Literal(std::string_view text, std::size_t* used = nullptr);

} // namespace lang
