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

#include "lang/Text.hpp"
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

} // namespace ConsMV
