/*
 * Turns text calls into single checked writes to standard output, and fills characters, strings
 * and numbers from the standard keyboard. Output goes through Write and input through Keyboard;
 * both require the unit to be started and flush standard output first, so earlier output is not
 * overtaken and a prompt is out before a read waits. Get_Real builds on the two text reads, while
 * the integer functions only convert between numbers and text.
 */
#include "console/TextMVD.hpp"

#include <string>

#include "lang/Literals.hpp"
#include "lang/Text_IO.hpp"
#include "platform/Keyboard.hpp"

namespace TextMVD {

lang::Unit Unit("TextMVD");

void Start() {
    Unit.Start();
}

namespace {

// One write; through the output's translation unless the bytes are already the terminal's.
void Write(std::string_view bytes, bool translated = false) {
    Unit.Require();
    lang::Flush_Standard_Output();
    lang::Check(translated ? platform::Write_Output(bytes) : lang::Write_Standard_Output(bytes),
                "standard output");
}

platform::Keyboard& Keyboard() {
    Unit.Require();
    lang::Flush_Standard_Output();
    return platform::Standard_Keyboard();
}

} // namespace

void New_Line(int spacing) {
    for (int i = 0; i < spacing; ++i)
        Put_Line({});
}

void Get(char& item) {
    lang::Check(Keyboard().Read_Key(item), "standard input");
}

void Put(char item) {
    Write(std::string_view(&item, 1));
}

void Get(lang::Text& item) {
    for (int i = item.First(); i <= item.Last(); ++i)
        Get(item(i));
}

void Put(std::string_view item) {
    Write(item);
}

void Get_Line(lang::Text& item, int& last) {
    std::string typed;
    lang::Check(Keyboard().Read_Line(typed, item.Length()), "standard input");
    for (std::size_t i = 0; i < typed.size(); ++i)
        item(item.First() + static_cast<int>(i)) = typed[i];
    // An empty line gives First() - 1, so a loop from First() to last runs zero times.
    last = item.First() + static_cast<int>(typed.size()) - 1;
    Write(Line_End);
}

void Put_Bytes(std::string_view bytes) {
    Write(bytes, true);
}

void Put_Line(std::string_view item) {
    // Joined before writing, because a second Write for the line end would be a second write to
    // the terminal.
    std::string line(item);
    line += Line_End;
    Write(line);
}

void Get_Real(double& item, int width) {
    lang::Range_Check(width, 0, 32767);
    std::string text;
    if (width == 0) {
        lang::Text line(1, 15);
        int last = 0;
        Get_Line(line, last);
        // The line's indexes start at 1, so last is also the number of characters typed.
        text = line.View().substr(0, static_cast<std::size_t>(last));
    } else {
        lang::Text keys(1, width);
        Get(keys);
        text = keys.Str();
    }
    const auto value = lang::Real_Literal(text);
    if (!value) throw lang::Data_Error("not a real literal");
    // Reached only with a valid literal, so a failed read leaves item as it was.
    item = *value;
}

std::string Exact_Field(long long item, int width, int base) {
    lang::Range_Check(width, 1, 32767);
    return lang::Fitted(lang::Integer_Text(item, base), width);
}

void Put_Justified(lang::Text& to, long long item, int base) {
    const std::string field = lang::Fitted(lang::Integer_Text(item, base), to.Length());
    for (int i = 0; i < to.Length(); ++i)
        to(to.First() + i) = field[static_cast<std::size_t>(i)];
}

std::string Minimum_Field(long long item, int width, int base) {
    lang::Range_Check(width, 0, 32767);
    return lang::Right_Justified(lang::Integer_Text(item, base), width);
}

long long Get_Integer(const lang::Text& from, int& last, long long low, long long high) {
    const std::string_view text = from.View();
    const std::size_t start = text.find_first_not_of(" \t\n\f");
    if (start == std::string_view::npos) throw lang::End_Error("no number in the text");
    const std::size_t length = lang::Number_Run(text.substr(start));
    const auto value = lang::Integer_Literal(text.substr(start, length));
    if (length == 0 || !value) throw lang::Data_Error("not an integer literal");
    if (*value < low || *value > high)
        throw lang::Data_Error(lang::Range_Message(*value, low, high));
    // start counts from the view's beginning, so the first index is added back: two blanks and 42
    // in a text indexed from 1 give 1 + (2 + 2) - 1 = 4. A failure above leaves last untouched.
    last = from.First() + static_cast<int>(start + length) - 1;
    return *value;
}

} // namespace TextMVD
