// Operations on texts held in fixed-length buffers: searching, copying, splitting, fields,
// deleting, squeezing, stripping, shifting, upper-casing, merging, number images and values,
// numeric ranges and the valid answers of one-character questions.
//
// A buffer holds its content from position 1 and NUL after it. Operations index position 1
// directly, so a text whose first index is not 1 raises constraint_error where they do.
//
// The guarded operations (Copy, Define_Valid_Answers, the Long_Integer Image, both Locate,
// Merge, Parse_Between, both Split) report any failure of their statements with
// ErroMV::Report ("Unknown error" in the operation) and then raise the same failure again; a
// failure passing through several of them is reported by each, innermost first. Checks of the
// parameters' own types (Natural, Positive, and Integer: the int parameters must lie in
// -32768 .. 32767) come first and are not reported.
#pragma once

#include <array>
#include <vector>

#include "lang/Integers.hpp"
#include "lang/Text.hpp"
#include "lang/Units.hpp"
#include "support/ErroMV.hpp"

namespace StriMV {

void Start();
extern lang::Unit Unit;

// One entry per character code 0 .. 127; true means the character belongs to the set.
using Char_Set = std::array<bool, 128>;
// The sets of answers 1, 2, ...: entry 0 is answer 1.
using Answer_Sets = std::vector<Char_Set>;

// Source(first .. last) into destination from position 1, NUL after it; last 0 stands for
// source's last index. first beyond last clears destination. The slice must lie inside source
// and fit destination (constraint_error otherwise, destination unchanged).
void Copy(lang::Text& destination, const lang::Text& source, int first, lang::Natural last);
// Compiles a definition such as "YN,0-9,,A-CX": one group per answer, separated by commas; an
// empty group accepts everything; "-" makes a range; blanks, tabs and NULs are ignored; the
// last group also governs every answer after it. An empty definition accepts everything
// everywhere. answers is changed only when the whole definition compiles.
void Define_Valid_Answers(Answer_Sets& answers, const lang::Text& definition);
// The characters of str that are not in chars, packed from str's first index; NUL after them.
lang::Text Delete(const lang::Text& str, const lang::Text& chars);
// value right-justified in exactly width characters: with sign, "+" or "-" in the leftmost
// place; without, no sign at all; zero fill turns the blanks into "0". A value too long for
// width keeps its last width characters, indexed as they stood (12345 in 3 is "345", 4 .. 6).
lang::Text Image(lang::Long_Integer value, lang::Positive width, bool sign, bool zero_fill);
lang::Text Image(lang::Integer value, lang::Positive width, bool sign, bool zero_fill);
// True when str is an integer literal of digits and signs only, within min .. max.
bool Is_Integer(const lang::Text& str, lang::Long_Integer min, lang::Long_Integer max);
// The first position from start on holding search_char, or 0.
lang::Natural Locate(char search_char, const lang::Text& str, int start);
// The first position from start (at least 1) where hunted_str stands whole inside str, or
// str's last index + 1. An empty hunted_str is found at start when start lies inside str.
lang::Positive Locate(const lang::Text& hunted_str, const lang::Text& str, int start);
// bottom with every character of top that is not NUL laid over it, each at its own index; the
// result spans both. Positions neither supplies are NUL.
lang::Text Merge(const lang::Text& top, const lang::Text& bottom);
void Fill(char with_char, lang::Text& str);
// Field number field (from 0) of source, fields separated by delimiter, into destination as by
// Copy; all NUL when the field is empty or beyond the last.
void Parse_Between(lang::Text& destination, char delimiter, int field, const lang::Text& source);
// Two unsigned numbers separated by one non-digit ("5-10") from start on: low the first, high
// the larger of both (0 unless a non-digit follows the second inside str), stop the last
// position examined (unchanged when start lies beyond str).
void Parse_Range(const lang::Text& str, int start, lang::Natural& low, lang::Natural& high,
                 lang::Positive& stop);
// str moved count places towards its start (negative: towards its end), NUL where nothing
// moves in.
lang::Text Shift(const lang::Text& str, int count);
// For each answer: "Answer" and its image, then one line per code: two blanks, the character,
// "TRUE" or "FALSE". On standard output.
void Show_Valid_Answers(const Answer_Sets& answers);
// The character at position separates: left gets what is before it, right what is after it,
// each as by Copy. Position 0 leaves left all NUL and copies source whole into right, which
// must be exactly as long.
void Split(lang::Text& left, lang::Text& right, const lang::Text& source, lang::Natural position);
// Splits at the occurrence-th separator; with fewer (or occurrence below 1) left gets all of
// source and right is all NUL.
void Split(lang::Text& left, lang::Text& right, const lang::Text& source, char separator,
           int occurrence);
// Blanks, tabs and NULs removed, the rest packed from position 1, blanks after them.
lang::Text Squeeze(const lang::Text& str);
// str without its trailing NULs, tabs and blanks; empty (1 .. 0) when nothing else remains.
lang::Text Strip(const lang::Text& str);
// Every character through CharMV::To_Upper.
lang::Text To_Upper(const lang::Text& str);
// number = the integer literal in str, in -32768 .. 32767, and error OK; ERROR_CONSTRAINT
// (number unchanged) when str is no such literal.
void Value(ErroMV::Error_Kind& error, lang::Integer& number, const lang::Text& str);
// The real literal at the start of str (after blanks); data_error when there is none or it
// lies beyond the double's range.
double Value(const lang::Text& str);

} // namespace StriMV
