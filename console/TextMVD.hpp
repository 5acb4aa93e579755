// The direct console: every Put, Put_Line and character is one write to standard output, lines
// end LF CR, and keys and edited lines come from the keyboard with echo.
#pragma once

#include <cmath>
#include <limits>
#include <string_view>

#include "lang/Reals.hpp"
#include "lang/Text.hpp"
#include "lang/Units.hpp"

namespace TextMVD {

void Start();
extern lang::Unit Unit;

inline constexpr std::string_view Line_End = "\n\r";

void New_Line(int spacing = 1);
void Get(char& item);
void Put(char item);
// Fills every position of item, first to last, with one key each; no ENTER is needed.
void Get(lang::Text& item);
void Put(std::string_view item);
// Edited line input with a capacity of item's length; last := first + count - 1. A line end
// follows on the screen.
void Get_Line(lang::Text& item, int& last);
void Put_Line(std::string_view item);

// Console output and input of a floating-point type.
template <typename Float> struct Float_IO {
    // Item in the Fore / Aft / Exp layout, one write, no line end.
    static void Put(Float item, int fore, int aft, int exp) {
        TextMVD::Put(lang::Float_Image(static_cast<double>(item), fore, aft, exp));
    }
    // Width 0: an edited line of up to 14 characters. Width above 0: exactly Width keys, no
    // ENTER. Raises data_error when the text is not a real literal of the type.
    static void Get(Float& item, int width);
};

// Defined here so every instance shares one body.
void Get_Real(double& item, int width);

template <typename Float> void Float_IO<Float>::Get(Float& item, int width) {
    double value = 0;
    Get_Real(value, width);
    // A narrower type cannot hold every double; converting one it cannot hold is undefined.
    if (std::fabs(value) > static_cast<double>(std::numeric_limits<Float>::max()))
        throw lang::Data_Error("real literal beyond the type's range");
    item = static_cast<Float>(value);
}

} // namespace TextMVD
