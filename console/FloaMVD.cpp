/*
 * Shows floats on the direct console or in a text file, and reads them from the console. Plain Put
 * and Get go to TextMVD's Float_IO, while Ask_Float formats its own question, reads an edited line
 * and converts it with Reply_Value. Every operation but Start calls Unit.Require, so Start must
 * have run.
 */
#include "console/FloaMVD.hpp"

#include <optional>
#include <string>

#include "lang/Literals.hpp"
#include "lang/Reals.hpp"
#include "lang/Text.hpp"
#include "lang/Text_IO.hpp"

namespace FloaMVD {

lang::Unit Unit("FloaMVD");

void Start() {
    Unit.Start();
}

namespace {

// A reply line of up to 78 characters and the ENTER.
constexpr int Reply_Capacity = 79;

std::string Image(Long_Float item, int fore, int aft, int exp) {
    return lang::Float_Image(item, fore, aft, exp);
}

// A real literal, else the whole text as an integer literal, else nothing.
std::optional<Long_Float> Reply_Value(std::string_view reply) {
    if (const auto real = lang::Real_Literal(reply)) return *real;
    // This second try lets a reply of "7" count as 7.0. An integer beyond 2 to the power 53 may be
    // rounded by the cast, as a double cannot hold each one exactly.
    if (const auto whole = lang::Integer_Literal(reply)) return static_cast<Long_Float>(*whole);
    return std::nullopt;
}

} // namespace

void Put(Long_Float item, int fore, int aft, int exp) {
    Unit.Require();
    Long_Float_IO::Put(item, fore, aft, exp);
}

void Get(Long_Float& item, int width) {
    Unit.Require();
    Long_Float_IO::Get(item, width);
}

Long_Float Ask_Float(std::string_view prompt, Long_Float default_value, Long_Float low,
                     Long_Float high, int fore, int aft, int exp) {
    Unit.Require();
    lang::Before_Question();
    // Formed once: a layout the field widths do not allow fails before anything is shown.
    const std::string low_image = Image(low, fore, aft, exp);
    const std::string high_image = Image(high, fore, aft, exp);
    const std::string default_image = Image(default_value, fore, aft, exp);
    for (;;) {
        TextMVD::Put(std::string(prompt) + "(" + low_image + ".." + high_image + ") [" +
                     default_image + "]:  ");
        lang::Text reply(1, Reply_Capacity);
        int last = 0;
        TextMVD::Get_Line(reply, last);
        if (last == 0) return default_value; // not held to the bounds

        // Only the first last characters were typed; the rest of the buffer must not reach the
        // conversion.
        const auto value = Reply_Value(reply.View().substr(0, static_cast<std::size_t>(last)));
        // Tested first because the range test below dereferences value. Both bounds are inclusive,
        // and either message leads back to the question without a pause.
        if (!value) {
            TextMVD::New_Line();
            TextMVD::Put_Line("Unrecognized.  Please enter a float number like " + default_image +
                              ".");
        } else if (*value < low || *value > high) {
            TextMVD::New_Line();
            TextMVD::Put_Line("Out of range.  Please enter a value between " + low_image + " and " +
                              high_image + ".");
        } else {
            return *value;
        }
    }
}

void Put_Line(Long_Float item, int fore, int aft, int exp) {
    Unit.Require();
    Put(item, fore, aft, exp);
    TextMVD::New_Line();
}

void Put_Line(lang::Text_File& file, Long_Float item, int fore, int aft, int exp) {
    Unit.Require();
    // The image and its line end go to the file in one call, whereas the console form writes them
    // in two.
    file.Put_Line(Image(item, fore, aft, exp));
}

} // namespace FloaMVD
