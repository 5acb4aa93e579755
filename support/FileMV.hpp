// Text files: copying line by line, deleting by name, scanning for the first occurrence of a
// text, and integers and floats written to an open text file.
#pragma once

#include <string>
#include <string_view>

#include "lang/Integers.hpp"
#include "lang/Text.hpp"
#include "lang/Text_IO.hpp"
#include "lang/Units.hpp"

namespace FileMV {

void Start();
extern lang::Unit Unit;

extern std::string Identification; // 64 characters, "FileMV v1.00 " first

// Asks for a file, a text and whether case matters, and shows where Scan finds the text.
void Demonstrate();

// Copies the lines of a text file, in order: empty ones too, the last one ended even when the
// source does not end it, every one ending CR LF; a line of more than 255 characters arrives
// as lines of 255 and the rest. The copy replaces to_name only when complete (to_name may name
// the source itself); on any failure to_name is as it was. A missing source is name_error; a
// source or destination that is not a plain file is use_error. One pass in the caller's own
// thread: each block read, rewritten and written in turn.
void Copy_File(std::string_view from_name, std::string_view to_name);
// Deletes a plain file that may be written, without changing it first: missing is name_error;
// a directory, FIFO, device or a file we may not write is use_error.
void Delete_File(std::string_view file_name);
// Where hunted first occurs in the file (trailing blanks, tabs and NULs of the name dropped),
// counting its characters from 1 without line ends (LF or CR LF), so a match may run across
// one: 0 when it does not occur, -1 when the scan fails (no such file, not a plain file, a read
// error, an empty hunted in a file that has characters, a position beyond Long_Integer).
// Without case, "a" to "z" match their capitals; other bytes match only themselves.
lang::Long_Integer Scan(const lang::Text& file_name, const lang::Text& hunted, bool case_sensitive);

// Item as the standard integer output writes it: in base (2 .. 16; "16#FF#" unless 10),
// right-justified in at least width characters; longer numbers whole.
void Put(lang::Text_File& file, lang::Integer item, lang::Natural width, int base);
void Put_Line(lang::Text_File& file, lang::Integer item, lang::Natural width, int base);
void Put(lang::Text_File& file, lang::Long_Integer item, lang::Natural width, int base);
void Put_Line(lang::Text_File& file, lang::Long_Integer item, lang::Natural width, int base);
// Item in the Fore / Aft / Exp layout of lang::Float_Image, then the line end.
void Put_Line(lang::Text_File& file, double item, lang::Natural fore, lang::Natural aft,
              lang::Natural exp);

namespace Testing {
// The widest lanes, in bytes (64, 32 or 16), that Scan and Copy_File may use where the host has
// them: lowered so that the narrower ones can be checked and measured on a host with wider ones.
extern int Widest_Lanes;
// Set by the tests to scan every file in pieces of this many bytes, as long files are; 0, the
// default, leaves it to the file's length.
extern long long Piece_Bytes;
// Set by the tests to copy every file read ahead in pieces of this many bytes, as long files
// are read; 0, the default, leaves it to the file's length.
extern long long Read_Ahead_Piece;
} // namespace Testing

} // namespace FileMV
