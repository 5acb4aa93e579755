// A program that holds one dialogue through both consoles in turn: a direct-console question,
// a standard-console question, a number read from standard input, a direct question again,
// then the answers on standard output.
#include <string>

#include "console/ConsMV.hpp"
#include "console/ConsMVD.hpp"
#include "kit/Morvel.hpp"
#include "lang/Report.hpp"
#include "lang/Text_IO.hpp"
#include "platform/Host.hpp"

int main() {
    platform::Initialize();
    return lang::Run_Main([] {
        Morvel::Start_Units();
        const bool first = ConsMVD::Ask_Yes_No("First? ", false);
        lang::Text name(1, 12);
        ConsMV::Ask_String(name, "Name ", "GUEST");
        lang::Standard_Output().Put("Amount ");
        double amount = 0;
        ConsMV::Get(amount);
        ConsMV::Skip_Line(); // the rest of the amount's line
        const bool last = ConsMVD::Ask_Yes_No("Last? ", true);
        ConsMV::Put_Line(first);
        lang::Standard_Output().Put_Line(name.Str().substr(0, name.Str().find('\0')));
        ConsMV::Put_Line(amount, 0, 2, 0);
        ConsMV::Put_Line(last);
        return 0;
    });
}
