// Character tests and conversions that the other kit units share. Characters are the 128
// codes 0 .. 127.
#pragma once

#include "lang/Text.hpp"
#include "lang/Units.hpp"

namespace CharMV {

void Start();
extern lang::Unit Unit;

// A text of one character, indexed 1 .. 1.
lang::Text To_String(char c);
// c when it is blank to tilde (32 .. 126), otherwise NUL.
char Printable(char c);
// True exactly for "0" to "9".
bool Is_Digit(char c);
// "a" to "z" become capitals; everything else stays. A code outside 0 .. 127 raises
// constraint_error.
char To_Upper(char c);

} // namespace CharMV
