// Floating-point text: the Fore / Aft / Exp layout and real literals.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace lang {

// Item laid out with at least Fore characters before the point (sign included), exactly Aft
// digits after it, and, when Exp > 0, an exponent of at least Exp characters (sign included).
// The decimal digits are those of the double's exact value, correctly rounded.
std::string Float_Image(double item, int fore, int aft, int exp);

// A real literal at the start of text after leading blanks:
//   [+|-] digits . digits [ (E|e) [+|-] digits ]
// Characters after the literal are not looked at. used receives the number of characters up to
// the literal's end (leading blanks included). Nothing when the text does not start with one.
std::optional<double> Real_Literal(std::string_view text, std::size_t* used = nullptr);

} // namespace lang
