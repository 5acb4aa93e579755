// Question dialogue over the standard text files: output buffered with lines ending CR LF,
// replies read as lines of standard input, so a line-oriented caller (a pipe, a cooked
// terminal, a telnet client in line mode) can hold the whole dialogue. It mixes freely with the
// direct console: both read the one keyboard, and standard output is flushed before every read
// and every direct write.
//
// A reply longer than a question's buffer is cut; its rest, with its line end, is what the next
// read of any question gets. The end of the input raises end_error and leaves an out parameter
// as it was.
#pragma once

#include <string>
#include <string_view>

#include "lang/Integers.hpp"
#include "lang/Text.hpp"
#include "lang/Text_IO.hpp"
#include "lang/Text_Input.hpp"
#include "lang/Units.hpp"

namespace ConsMV {

void Start();
extern lang::Unit Unit;

extern std::string Identification; // 64 characters, "ConsMV v1.01" first
extern std::string Description;    // two lines joined by CR LF

// Identification, Description and a pause.
void Demonstrate();
// Prompt, then "[" Default "]:  " unless Default is empty; a reply of up to Item's length, or
// the default on ENTER, padded with NUL. A default longer than Item is cut to Item's length.
void Ask_String(lang::Text& item, std::string_view prompt, std::string_view default_text);
// Drops up to 80 characters of the current line (and its end when the line is no longer).
void Skip_Line();
// Prompt, then one line: ENTER ends the wait, and so does a typed character, whose line's rest
// stays for the next read.
void Pause(std::string_view prompt);
// Prompt "(Y/N) [Y]: " or "(Y/N) [N]: "; the first of up to two characters decides: T, Y, t, y
// or F, N, f, n; ENTER takes the default; anything else is explained and asked again.
void Ask_Yes_No(bool& answer, std::string_view prompt, bool default_answer);
void Put(bool item);      // "TRUE" or "FALSE"
void Put_Line(bool item); // and the line end
// Prompt, then "(A/B/C)" for Valid_Answers (empty: any character) followed by a blank, or by
// ":  " when there is no default; then "[" Default "]:  " unless Default is NUL. The first of
// up to two characters, or Default on ENTER, upper-cased a..z when Upper_Case, is the answer
// when Valid_Answers is empty or holds it; otherwise the question is asked again, silently.
void Ask_Character(char& answer, std::string_view prompt, char default_answer,
                   std::string_view valid_answers, bool upper_case);

// The integer question of InteMVD through standard input and output: Prompt "(" Min ".." Max
// ") [" Default "]: ", a reply of up to Width characters (1 .. 32767; a longer one leaves its
// rest for the next attempt), the answer in Item.
void Ask_Integer(lang::Long_Integer& item, std::string_view prompt,
                 lang::Long_Integer default_value, lang::Long_Integer min, lang::Long_Integer max,
                 int width);
void Ask_Integer(lang::Natural& item, std::string_view prompt, lang::Natural default_value,
                 lang::Natural min, lang::Natural max, int width);
void Ask_Integer(lang::Positive& item, std::string_view prompt, lang::Positive default_value,
                 lang::Positive min, lang::Positive max, int width);
// The integer text form in base (2 .. 16), right-justified in at least width (0 .. 32767)
// characters; a longer number is written whole.
void Put(lang::Integer item, int width, int base);
void Put_Line(lang::Integer item, int width, int base);
void Put(lang::Long_Integer item, int width, int base);
void Put_Line(lang::Long_Integer item, int width, int base);

// Float text input and output of Long_Float, in the layout of lang::Float_Image.
using Long_Float = double;
inline constexpr int Default_Fore = 2, Default_Aft = 14, Default_Exp = 3;

// Width 0: skips blanks, tabs and line ends, then reads the longest run that can belong to a
// number. Width n > 0: reads the next n characters of the line (fewer when the line ends first;
// its end stays), which must be one real literal between blanks. data_error when the text is
// not a real literal, end_error at the end of the input; Item unchanged on failure.
void Get(lang::Input_Text_File& file, Long_Float& item, int width = 0);
void Get(Long_Float& item, int width = 0);
void Put(lang::Text_File& file, Long_Float item, int fore = Default_Fore, int aft = Default_Aft,
         int exp = Default_Exp);
void Put(Long_Float item, int fore = Default_Fore, int aft = Default_Aft, int exp = Default_Exp);
// A real literal after leading blanks; last is the index of its last character.
void Get(const lang::Text& from, Long_Float& item, int& last);
// Right-justified in the whole of to; layout_error when to is too short.
void Put(lang::Text& to, Long_Float item, int aft = Default_Aft, int exp = Default_Exp);

// Prompt "(" Min ".." Max ") [" Default "]:  " in the layout; a reply of up to 79 characters.
// ENTER alone returns Default, whatever the bounds. Text that is no real literal, and a value
// outside Min .. Max, are explained with a pause and asked again.
Long_Float Ask_Float(std::string_view prompt, Long_Float default_value, Long_Float min,
                     Long_Float max, int fore, int aft, int exp);
void Put_Line(Long_Float item, int fore, int aft, int exp);

} // namespace ConsMV
