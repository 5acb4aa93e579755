/*
 * Asks yes/no, character and text questions on the direct console, reading and writing through
 * TextMVD. Each reply is an edited line taken into a lang::Text one place longer than the
 * characters wanted, and a last of 0 means ENTER alone. Character_Question only builds a string
 * and needs no started unit; the other operations call Unit.Require, so Start must have run. The
 * loops repeat without limit until a reply is acceptable.
 */
#include "console/ConsMVD.hpp"

#include "console/TextMVD.hpp"
#include "lang/Text_IO.hpp"
#include "platform/Host.hpp"

namespace ConsMVD {

lang::Unit Unit("ConsMVD");
std::string Identification;
std::string Description;

namespace {

// A line with room for one typed character: the character, or '\0' for ENTER alone.
char Read_One() {
    lang::Text reply(1, 2);
    int last = 0;
    TextMVD::Get_Line(reply, last);
    return last == 0 ? '\0' : reply(1);
}

} // namespace

void Start() {
    Identification = lang::Identification_Line("ConsMVD v1.00", 65);
    Description = "Complements TextMVD for direct console text I/O.";
    Unit.Start();
}

void Demonstrate() {
    Unit.Require();
    TextMVD::Put_Line(Identification);
    TextMVD::New_Line();
    TextMVD::Put_Line(Description);
    TextMVD::New_Line();
    TextMVD::Put_Line("No demonstration is currently available.");
    Pause(Continue_Prompt);
}

bool Ask_Yes_No(std::string_view prompt, bool default_answer) {
    lang::Before_Question();
    Unit.Require();
    const std::string question =
        std::string(prompt) + "(Y/N) [" + (default_answer ? "Y" : "N") + "]: ";
    for (;;) {
        TextMVD::Put(question);
        // Read_One turns ENTER into '\0', which is why the default is a case of its own here. An
        // unknown letter prints the help and falls out of the switch into the next round.
        switch (Read_One()) {
        case '\0':
            return default_answer;
        case 'T':
        case 'Y':
        case 't':
        case 'y':
            return true;
        case 'F':
        case 'N':
        case 'f':
        case 'n':
            return false;
        default:
            TextMVD::Put_Line(Yes_Or_No_Help);
        }
    }
}

void Put_Line(bool item) {
    Unit.Require();
    TextMVD::Put_Line(item ? "TRUE" : "FALSE");
}

void Put(bool item) {
    Unit.Require();
    TextMVD::Put(item ? "TRUE" : "FALSE");
}

// With prompt "Go", default 'Y' and answers "YN" the result is "Go(Y/N) [Y]:  "; with default '\0'
// it is "Go(Y/N):  ". When there are neither answers nor a default, the prompt comes back
// unchanged, so it must bring its own punctuation.
std::string Character_Question(std::string_view prompt, char default_answer,
                               std::string_view valid_answers) {
    std::string question(prompt);
    if (!valid_answers.empty()) {
        question += '(';
        for (std::size_t i = 0; i < valid_answers.size(); ++i) {
            if (i > 0) question += '/';
            question += valid_answers[i];
        }
        question += ')';
        question += default_answer != '\0' ? " " : ":  ";
    }
    if (default_answer != '\0') {
        question += '[';
        question += default_answer;
        question += "]:  ";
    }
    return question;
}

char Ask_Character(std::string_view prompt, char default_answer, std::string_view valid_answers,
                   bool upper_case) {
    Unit.Require();
    lang::Before_Question();
    const std::string question = Character_Question(prompt, default_answer, valid_answers);
    for (;;) {
        TextMVD::Put(question);
        char answer = Read_One();
        if (answer == '\0') answer = default_answer;
        // Folding comes before the lookup, so with upper_case the letters in valid_answers must be
        // capitals: a typed 'a' is looked up as 'A' and is not found in "abc".
        if (upper_case && answer >= 'a' && answer <= 'z')
            answer = static_cast<char>(answer - 'a' + 'A');
        // With no list even '\0' is returned, which is what ENTER gives when there is no default.
        if (valid_answers.empty()) return answer;
        // The test for '\0' makes ENTER without a default ask again, even if the list itself
        // contains that character.
        if (answer != '\0' && valid_answers.find(answer) != std::string_view::npos) return answer;
    }
}

void Ask_String(lang::Text& item, std::string_view prompt, std::string_view default_text) {
    lang::Before_Question();
    Unit.Require();
    std::string question(prompt);
    if (!default_text.empty()) question += "[" + std::string(default_text) + "]:  ";
    TextMVD::Put(question);

    lang::Text reply(1, item.Length() + 1);
    int last = 0;
    TextMVD::Get_Line(reply, last);
    // A default longer than the item is cut to the item's length.
    const std::string_view answer =
        last > 0 ? reply.View().substr(0, static_cast<std::size_t>(last))
                 : default_text.substr(0, static_cast<std::size_t>(item.Length()));
    // The loop runs over the item, not the answer, so index i never passes the item's end and the
    // places after a short answer are cleared.
    for (int i = 0; i < item.Length(); ++i)
        item(item.First() + i) =
            i < static_cast<int>(answer.size()) ? answer[static_cast<std::size_t>(i)] : '\0';
}

void Skip_Line() {
    Unit.Require();
    lang::Text line(1, 80);
    int last = 0;
    TextMVD::Get_Line(line, last);
}

void Pause(std::string_view prompt) {
    lang::Before_Question();
    Unit.Require();
    TextMVD::Put(prompt);
    // One place is room for the ENTER and no typed character, by the same count that gives
    // Read_One two places.
    lang::Text line(1, 1);
    int last = 0;
    TextMVD::Get_Line(line, last);
}

void Clear_Screen(bool home) {
    Unit.Require();
    TextMVD::Put(platform::Clear_Screen_Sequence(home));
}

} // namespace ConsMVD
