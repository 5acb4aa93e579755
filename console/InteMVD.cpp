/*
 * Gives the integer question and integer output their concrete overloads for the kit's integer
 * types. The Ask_Integer overloads pass through Ask to Ask_Integer_On, which does the prompting
 * and checking and calls back into Direct_Console for its replies. Output goes to the
 * TextMVD::Integer_IO instance of the item's type.
 */
#include "console/InteMVD.hpp"

namespace InteMVD {

lang::Unit Unit("InteMVD");

void Start() {
    Unit.Start();
}

// The ENTER takes one of the width places, so bounds of -100 .. 100 need a width of 5 for "-100"
// to fit, and width 1 leaves room for ENTER alone.
std::string Direct_Console::Read_Reply(int width) {
    lang::Text reply(1, width);
    int last = 0;
    TextMVD::Get_Line(reply, last);
    // The buffer starts at 1, so last is also the number of characters typed. ENTER alone gives an
    // empty string, which Ask_Integer_On takes as the default.
    return reply.Str().substr(0, static_cast<std::size_t>(last));
}

namespace {

template <typename Int>
Int Ask(std::string_view prompt, Int default_value, Int min, Int max, int width) {
    // Checked here because Ask_Integer_On is shared with another console and does not consult this
    // Unit.
    Unit.Require();
    return Ask_Integer_On<Direct_Console>(prompt, default_value, min, max, width);
}

// Exactly width characters on the direct console, then the line end as a write of its own.
template <typename Int> void Put_Line_Direct(Int item, int width, int base) {
    Unit.Require();
    // A number too wide for the field raises layout_error here, before the line end is written.
    TextMVD::Integer_IO<Int>::Put(item, width, base);
    TextMVD::New_Line();
}

// Width is a minimum on a file: 12345 at width 3 is written whole, where the direct form would
// fail.
template <typename Int> void Put_Line_File(lang::Text_File& file, Int item, int width, int base) {
    Unit.Require();
    TextMVD::Integer_IO<Int>::Put_Line(file, item, width, base);
}

} // namespace

// The argument type selects the overload and with it the range a reply must fit before min and max
// are tested. With bounds 1 .. 10, a reply of 12 fits the type and gets the "less than or equal
// to" message.
lang::Natural Ask_Integer(std::string_view prompt, lang::Natural default_value, lang::Natural min,
                          lang::Natural max, int width) {
    return Ask(prompt, default_value, min, max, width);
}

lang::Positive Ask_Integer(std::string_view prompt, lang::Positive default_value,
                           lang::Positive min, lang::Positive max, int width) {
    return Ask(prompt, default_value, min, max, width);
}

lang::Integer Ask_Integer(std::string_view prompt, lang::Integer default_value, lang::Integer min,
                          lang::Integer max, int width) {
    return Ask(prompt, default_value, min, max, width);
}

void Put(lang::Text_File& file, lang::Integer item, int width, int base) {
    Unit.Require();
    Integer_IO::Put(file, item, width, base);
}

void Put(lang::Integer item, int width, int base) {
    Unit.Require();
    Integer_IO::Put(item, width, base);
}

void Get(const lang::Text& from, lang::Integer& item, int& last) {
    Unit.Require();
    Integer_IO::Get(from, item, last);
}

void Put(lang::Text& to, lang::Integer item, int base) {
    Unit.Require();
    Integer_IO::Put(to, item, base);
}

// Unit.Require is left to the helper, as in the other Put_Line and Ask_Integer overloads; an
// overload that calls Integer_IO directly has to make that call itself.
void Put_Line(lang::Text_File& file, lang::Integer item, int width, int base) {
    Put_Line_File(file, item, width, base);
}

void Put_Line(lang::Integer item, int width, int base) {
    Put_Line_Direct(item, width, base);
}

lang::Long_Integer Ask_Integer(std::string_view prompt, lang::Long_Integer default_value,
                               lang::Long_Integer min, lang::Long_Integer max, int width) {
    return Ask(prompt, default_value, min, max, width);
}

void Put_Line(lang::Text_File& file, lang::Long_Integer item, int width, int base) {
    Put_Line_File(file, item, width, base);
}

void Put_Line(lang::Long_Integer item, int width, int base) {
    Put_Line_Direct(item, width, base);
}

lang::Byte_Integer Ask_Integer(std::string_view prompt, lang::Byte_Integer default_value,
                               lang::Byte_Integer min, lang::Byte_Integer max, int width) {
    return Ask(prompt, default_value, min, max, width);
}

void Put_Line(lang::Text_File& file, lang::Byte_Integer item, int width, int base) {
    Put_Line_File(file, item, width, base);
}

void Put_Line(lang::Byte_Integer item, int width, int base) {
    Put_Line_Direct(item, width, base);
}

} // namespace InteMVD
