#include "console/TextMVD.hpp"

#include <string>

#include "lang/Text_IO.hpp"
#include "platform/Keyboard.hpp"

namespace TextMVD {

lang::Unit Unit("TextMVD");

void Start() {
    Unit.Start();
}

namespace {

void Write(std::string_view bytes) {
    Unit.Require();
    lang::Flush_Standard_Output();
    lang::Check(platform::Write_Output(bytes), "standard output");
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
    last = item.First() + static_cast<int>(typed.size()) - 1;
    Write(Line_End);
}

void Put_Line(std::string_view item) {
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
        text = line.View().substr(0, static_cast<std::size_t>(last));
    } else {
        lang::Text keys(1, width);
        Get(keys);
        text = keys.Str();
    }
    const auto value = lang::Real_Literal(text);
    if (!value) throw lang::Data_Error("not a real literal");
    item = *value;
}

} // namespace TextMVD
