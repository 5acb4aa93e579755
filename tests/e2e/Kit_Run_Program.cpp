// A kit program run through Morvel::Run; its first word says how its body ends:
//   status N   returns N            words      writes its words, one a line
//   fail       a kit failure        foreign    an exception from outside the kit
//   ask        a yes/no question on the direct console, then a kit failure
//   throw      a yes/no question, then throws what no handler of type names (an int)
//   abort      a yes/no question, then abort()
//   mixed      a three-character reply on the standard console, then a yes/no question on the
//              direct console, which the rest of that reply's line answers: "[abc] YES"
//   idle-line  a two-second idle limit, then a line read on the standard console
//   streams    a line through std::cout and one through stdout, then a yes/no question
//   session-idle  a session connected (from the door words after it; local without any), an
//              idle limit of 11 seconds, a yes/no question
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/ConsMV.hpp"
#include "console/ConsMVD.hpp"
#include "door/SessMV.hpp"
#include "kit/Morvel.hpp"
#include "lang/Failures.hpp"
#include "lang/Text.hpp"
#include "lang/Text_IO.hpp"

int main(int argc, char** argv) {
    return Morvel::Run(argc, argv, [](const std::vector<std::string>& words) {
        const std::string how = words.empty() ? "" : words[0];
        if (how == "status" && words.size() == 2) return std::stoi(words[1]);
        if (how == "words") {
            for (const auto& word : words)
                lang::Standard_Output().Put_Line(word);
            return 0;
        }
        if (how == "fail") throw lang::Name_Error("ConfDesc.Dat", lang::Place_In("Kit_Run"));
        if (how == "foreign") throw std::runtime_error("outside the kit");
        if (how == "session-idle") { // the door words after it; -L when there are none
            const std::vector<std::string> door(words.begin() + 1, words.end());
            SessMV::Connect(SessMV::Read_Session(
                SessMV::Parse_Door_Words(door.empty() ? std::vector<std::string>{"-L"} : door)));
            Morvel::Set_Idle_Limit(11);
            ConsMVD::Ask_Yes_No("Go on? ", false);
            return 0;
        }
        if (how == "streams") {
            std::cout << "found at 1\n";
            std::printf("and by printf\n");
            ConsMVD::Ask_Yes_No("Go on? ", false);
            return 0;
        }
        if (how == "mixed") {
            lang::Text reply(1, 3);
            ConsMV::Ask_String(reply, "Name ", "X");
            const bool yes = ConsMVD::Ask_Yes_No("Go on? ", false);
            lang::Standard_Output().Put_Line("[" + reply.Str() + "] " + (yes ? "YES" : "NO"));
            return 0;
        }
        if (how == "idle-line") {
            Morvel::Set_Idle_Limit(2);
            lang::Text reply(1, 10);
            ConsMV::Ask_String(reply, "Name ", "X");
            return 0;
        }
        if (how == "ask" || how == "throw" || how == "abort") {
            ConsMVD::Ask_Yes_No("Go on? ", false);
            if (how == "throw") throw 42;
            if (how == "abort") std::abort();
            throw lang::Use_Error("UserRec.Bin", lang::Place_In("Kit_Run"));
        }
        return 99;
    });
}
