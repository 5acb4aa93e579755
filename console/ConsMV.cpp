#include "console/ConsMV.hpp"

#include "lang/Text_IO.hpp"

namespace ConsMV {

lang::Unit Unit("ConsMV");
std::string Identification;
std::string Description;

namespace {

constexpr std::string_view Identification_Text =
    "ConsMV v1.01  Morvel kit, by the Tollvane developers";
constexpr std::size_t Identification_Length = 64;
static_assert(Identification_Text.size() <= Identification_Length);

constexpr std::string_view Pause_Prompt = "Please press ENTER to continue...";

void Put_Text(std::string_view text) {
    lang::Standard_Output().Put(text);
}

void Put_Text_Line(std::string_view text) {
    lang::Standard_Output().Put_Line(text);
}

// A reply of up to room characters; see lang::Get_Standard_Line.
std::string Read(std::size_t room) {
    return lang::Get_Standard_Line(room);
}

} // namespace

void Start() {
    Identification = std::string(Identification_Text);
    Identification.resize(Identification_Length, ' ');
    Description = "Text input/output via the standard console.\r\n"
                  "Takes the place of the standard text input/output and its error kinds for "
                  "console work.";
    Unit.Start();
}

void Demonstrate() {
    Unit.Require();
    Put_Text_Line(Identification);
    Put_Text_Line({});
    Put_Text_Line(Description);
    Put_Text_Line({});
    Put_Text_Line("No demonstration is currently available.");
    Pause(Pause_Prompt);
}

void Ask_String(lang::Text& item, std::string_view prompt, std::string_view default_text) {
    Unit.Require();
    Put_Text(prompt);
    if (!default_text.empty()) Put_Text("[" + std::string(default_text) + "]:  ");
    const auto length = static_cast<std::size_t>(item.Length());
    // One more than Item holds, so a reply of exactly Item's length still takes its line end.
    const std::string reply = Read(length + 1);
    const std::string_view answer =
        !reply.empty() ? std::string_view(reply).substr(0, length) : default_text.substr(0, length);
    for (std::size_t i = 0; i < length; ++i)
        item(item.First() + static_cast<int>(i)) = i < answer.size() ? answer[i] : '\0';
}

void Skip_Line() {
    Unit.Require();
    Read(80);
}

void Pause(std::string_view prompt) {
    Unit.Require();
    Put_Text(prompt);
    Read(1);
}

void Ask_Yes_No(bool& answer, std::string_view prompt, bool default_answer) {
    Unit.Require();
    const std::string question =
        std::string(prompt) + "(Y/N) [" + (default_answer ? "Y" : "N") + "]: ";
    for (;;) {
        Put_Text(question);
        const std::string reply = Read(2);
        if (reply.empty()) {
            answer = default_answer;
            return;
        }
        switch (reply[0]) {
        case 'T':
        case 'Y':
        case 't':
        case 'y':
            answer = true;
            return;
        case 'F':
        case 'N':
        case 'f':
        case 'n':
            answer = false;
            return;
        default:
            Put_Text_Line("Please enter 'Y' or 'N'.");
        }
    }
}

void Put(bool item) {
    Unit.Require();
    Put_Text(item ? "TRUE" : "FALSE");
}

void Put_Line(bool item) {
    Unit.Require();
    Put_Text_Line(item ? "TRUE" : "FALSE");
}

} // namespace ConsMV
