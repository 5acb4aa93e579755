// Integer questions and integer output on the direct console.
//
// The question is one algorithm over the integer type and over the console it talks through
// (Ask_Integer_On), so the standard console asks its integer questions with the same code.
#pragma once

#include <limits>
#include <string>
#include <string_view>

#include "console/TextMVD.hpp"
#include "lang/Images.hpp"
#include "lang/Integers.hpp"
#include "lang/Literals.hpp"
#include "lang/Text.hpp"
#include "lang/Text_IO.hpp"
#include "lang/Units.hpp"

namespace InteMVD {

void Start();
extern lang::Unit Unit;

using Integer_IO = TextMVD::Integer_IO<lang::Integer>;
using Long_Integer_IO = TextMVD::Integer_IO<lang::Long_Integer>;
using Byte_Integer_IO = TextMVD::Integer_IO<lang::Byte_Integer>;

// The range of an integer type of the kit.
template <typename Int> struct Bounds {
    static constexpr long long First = std::numeric_limits<Int>::min();
    static constexpr long long Last = std::numeric_limits<Int>::max();
};
template <lang::Integer Low> struct Bounds<lang::Integer_Range<Low>> {
    static constexpr long long First = lang::Integer_Range<Low>::First;
    static constexpr long long Last = lang::Integer_Range<Low>::Last;
};

// The question: Prompt "(" Min ".." Max ") [" Default "]: " (images), then a reply read with
// Console::Read_Reply(width). ENTER alone is the default; a reply is judged by the integer
// literal rules and the type's range. Below Min, above Max and anything else get their messages
// and the question is asked again, with no limit; the default is tested like a typed number.
// Console gives Put (no line end), Put_Line and Read_Reply (the characters of one reply).
// Width outside 1 .. 32767 is constraint_error before anything is written.
template <typename Console, typename Int>
Int Ask_Integer_On(std::string_view prompt, Int default_value, Int min, Int max, int width) {
    lang::Before_Question();
    lang::Range_Check(width, 1, 32767);
    const long long low = static_cast<lang::Long_Integer>(min);
    const long long high = static_cast<lang::Long_Integer>(max);
    const std::string low_image = lang::Integer_Image(low), high_image = lang::Integer_Image(high);
    const std::string question =
        std::string(prompt) + "(" + low_image + ".." + high_image + ") [" +
        lang::Integer_Image(static_cast<lang::Long_Integer>(default_value)) + "]: ";
    for (;;) {
        Console::Put(question);
        const std::string reply = Console::Read_Reply(width);
        long long value = static_cast<lang::Long_Integer>(default_value);
        if (!reply.empty()) {
            const auto literal = lang::Integer_Literal(reply);
            if (!literal || *literal < Bounds<Int>::First || *literal > Bounds<Int>::Last) {
                Console::Put_Line("Please enter an integer number between " + low_image + " and " +
                                  high_image + " inclusive.");
                continue;
            }
            value = *literal;
        }
        if (value < low)
            Console::Put_Line("Please enter a value greater than or equal to " + low_image + ".");
        else if (value > high)
            Console::Put_Line("Please enter a value less than or equal to " + high_image + ".");
        else
            return static_cast<Int>(value);
    }
}

// The direct console as Ask_Integer_On talks through it: a reply of up to width - 1 characters
// on an edited line.
struct Direct_Console {
    static void Put(std::string_view text) { TextMVD::Put(text); }
    static void Put_Line(std::string_view text) { TextMVD::Put_Line(text); }
    static std::string Read_Reply(int width);
};

lang::Natural Ask_Integer(std::string_view prompt, lang::Natural default_value, lang::Natural min,
                          lang::Natural max, int width);
lang::Positive Ask_Integer(std::string_view prompt, lang::Positive default_value,
                           lang::Positive min, lang::Positive max, int width);
lang::Integer Ask_Integer(std::string_view prompt, lang::Integer default_value, lang::Integer min,
                          lang::Integer max, int width);
// Exactly width characters (1 .. 32767), base 2 .. 16; layout_error when too narrow.
void Put(lang::Text_File& file, lang::Integer item, int width, int base);
void Put(lang::Integer item, int width, int base);
// Skips blanks, tabs, line feeds and form feeds, then reads the longest run that can belong to
// a number; end_error for separators only, data_error for a bad literal or one outside Integer.
void Get(const lang::Text& from, lang::Integer& item, int& last);
// Right-justified in the whole of to.
void Put(lang::Text& to, lang::Integer item, int base);
// At least width characters (0 .. 32767) on a file, then its line end.
void Put_Line(lang::Text_File& file, lang::Integer item, int width, int base);
// Exactly width characters on the direct console, then its line end.
void Put_Line(lang::Integer item, int width, int base);
lang::Long_Integer Ask_Integer(std::string_view prompt, lang::Long_Integer default_value,
                               lang::Long_Integer min, lang::Long_Integer max, int width);
void Put_Line(lang::Text_File& file, lang::Long_Integer item, int width, int base);
void Put_Line(lang::Long_Integer item, int width, int base);
lang::Byte_Integer Ask_Integer(std::string_view prompt, lang::Byte_Integer default_value,
                               lang::Byte_Integer min, lang::Byte_Integer max, int width);
void Put_Line(lang::Text_File& file, lang::Byte_Integer item, int width, int base);
void Put_Line(lang::Byte_Integer item, int width, int base);

} // namespace InteMVD
