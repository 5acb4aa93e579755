// The direct console: every Put, Put_Line and character is one write to standard output, lines
// end LF CR, and keys and edited lines come from the keyboard with echo.
#pragma once

#include <cmath>
#include <limits>
#include <string_view>

#include "lang/Images.hpp"
#include "lang/Reals.hpp"
#include "lang/Text.hpp"
#include "lang/Text_IO.hpp"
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
// Bytes already in the terminal's own encoding, past the output's translation (a screen's
// frame, a terminal query), in one write.
void Put_Bytes(std::string_view bytes);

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

// The integer text form of item in base, right-justified in exactly width characters (1 ..
// 32767); layout_error when it needs more. Checks come first: nothing is written on failure.
std::string Exact_Field(long long item, int width, int base);
// The text form right-justified in the whole of to; layout_error when to is too short.
void Put_Justified(lang::Text& to, long long item, int base);
// The same in at least width characters (0 .. 32767): a longer number is written whole.
std::string Minimum_Field(long long item, int width, int base);
// Skips blanks, tabs, line feeds and form feeds from from's first index, then converts the
// longest run that can belong to a number; last is the index of its last character. end_error
// when only separators are there, data_error when the run is no valid literal or lies outside
// low .. high.
long long Get_Integer(const lang::Text& from, int& last, long long low, long long high);

// Console output and the standard text input and output of an integer type.
template <typename Int> struct Integer_IO {
    // The text form in exactly width characters, one write, no line end.
    static void Put(Int item, int width, int base) { TextMVD::Put(Exact_Field(item, width, base)); }
    // The same to a text file open for output.
    static void Put(lang::Text_File& file, Int item, int width, int base) {
        file.Put(Exact_Field(item, width, base));
    }
    // The text form in at least width characters (0 .. 32767), then the file's line end.
    static void Put_Line(lang::Text_File& file, Int item, int width, int base) {
        file.Put_Line(Minimum_Field(item, width, base));
    }
    // Right-justified in the whole of to; layout_error when to is too short.
    static void Put(lang::Text& to, Int item, int base) { Put_Justified(to, item, base); }
    // Item unchanged on failure.
    static void Get(const lang::Text& from, Int& item, int& last) {
        int end = 0;
        const long long value = Get_Integer(from, end, std::numeric_limits<Int>::min(),
                                            std::numeric_limits<Int>::max());
        item = static_cast<Int>(value);
        last = end;
    }
};

template <typename Float> void Float_IO<Float>::Get(Float& item, int width) {
    double value = 0;
    Get_Real(value, width);
    // A narrower type cannot hold every double; converting one it cannot hold is undefined.
    if (std::fabs(value) > static_cast<double>(std::numeric_limits<Float>::max()))
        throw lang::Data_Error("real literal beyond the type's range");
    item = static_cast<Float>(value);
}

} // namespace TextMVD
