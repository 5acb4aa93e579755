// Question dialogue on the direct console: yes/no, one character, text, pause, screen clear.
#pragma once

#include <string>
#include <string_view>

#include "lang/Text.hpp"
#include "lang/Units.hpp"

namespace ConsMVD {

void Start();
extern lang::Unit Unit;

extern std::string Identification; // 65 characters, "ConsMVD v1.00" first
extern std::string Description;

// The words both consoles, the error report and the gate share.
inline constexpr std::string_view Continue_Prompt = "Please press ENTER to continue...";
inline constexpr std::string_view Yes_Or_No_Help = "Please enter 'Y' or 'N'.";

void Demonstrate();
// Prompt, "(Y/N) [Y]: " or "(Y/N) [N]: ", one typed character; ENTER takes the default.
bool Ask_Yes_No(std::string_view prompt, bool default_answer);
void Put_Line(bool item);
void Put(bool item);
// The prompt of a one-character question: Prompt, the valid answers as "(a/b/c)", then the
// default as "[d]:  ". Both consoles ask it so.
std::string Character_Question(std::string_view prompt, char default_answer,
                               std::string_view valid_answers);
// Default '\0' means none; empty Valid_Answers accepts any character.
char Ask_Character(std::string_view prompt, char default_answer, std::string_view valid_answers,
                   bool upper_case);
// Item receives the typed text, or the default on ENTER, padded with NUL.
void Ask_String(lang::Text& item, std::string_view prompt, std::string_view default_text);
void Skip_Line();
void Pause(std::string_view prompt);
void Clear_Screen(bool home);

} // namespace ConsMVD
