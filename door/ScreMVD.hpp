// ScreMVD: the caller's screen on the direct console: colour, the cursor, what the terminal is,
// and CP437 on every terminal.
//
// A door writes CP437, as doors always have, and draws with the operations below. What they
// send depends on the terminal in use (Current()):
//
//   an ANSI terminal  each operation writes the shortest ANSI sequence that does it, and only
//                     what changes: a colour already set is not sent again;
//   a plain terminal  every operation writes nothing, except Right, which writes its blanks so
//                     that words on a line stay apart. No escape sequence ever reaches it;
//   a UTF-8 terminal  every byte 128..255 of what either console writes becomes its UTF-8
//                     character (the box-drawing and block characters as the PC shows them);
//                     nothing changes for a CP437 terminal. Columns are counted in characters.
//                     Its keys are read as characters too: one character is one key, its
//                     CP437 byte (which the questions, taking 32..126, ignore like any byte
//                     from 128 up); a character CP437 lacks is no key at all.
//
// Each operation is one write of the direct console, in order with the rest of its output and
// the standard console's (which is flushed first). A Frame collects many for one write: a whole
// screen at once.
//
//     ScreMVD::Frame frame;
//     frame.Clear().Color(ScreMVD::Yellow, ScreMVD::Blue).Move_To(2, 10).Put("\xc9\xcd\xbb");
//     frame.Draw();
//
// What the terminal is comes from the session (its drop file's ANSI flag, screen size and
// encoding) where it says, and from the terminal itself where it does not: Detect sends one
// burst of queries (a cursor-position report at the far corner for ANSI and the size, then a
// zero-width character and a second report for UTF-8) and waits for the answers at most
// Detect_Wait_Ms in all, never longer. A terminal that does not answer is not ANSI (unless the
// session says it is) and the queries are wiped from its screen. Keys the caller types meanwhile
// stay type-ahead for the next question, in order; a report that comes too late is dropped
// where it arrives, never read as keys. Detect works on the line the cursor is on and leaves
// it empty, the cursor at its start: a door calls it before it writes anything there.
//
// Writing the last column of the bottom row scrolls the screen of some BBS terminals at once:
// a door that draws the whole screen leaves that cell alone. Clear homes the cursor itself,
// because some terminals do and some do not.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "door/SessMV.hpp"
#include "lang/Units.hpp"

namespace ScreMVD {

void Start();
extern lang::Unit Unit;

extern std::string Identification; // 64 characters, "ScreMVD v1.00 " first

// The longest Detect waits for the terminal's answers, in all.
inline constexpr int Detect_Wait_Ms = 1500;

// The terminal in use. Origins: the session's ("DOOR32.SYS line 10"), "terminal's report",
// "no answer", "door" (set by the program) or "default" (80 x 25, not ANSI, CP437).
struct Terminal {
    SessMV::Field<bool> ansi, utf8;
    SessMV::Field<long long> width, height;
};

// What the session says, the rest by default. A session's value from its own default (a local
// session's sample caller) counts as not said.
Terminal From_Session(const SessMV::Session& session);
// From_Session, then the terminal asked for what that leaves unknown (nothing is sent when the
// session says all, or says the terminal is not ANSI). Makes the result Current().
Terminal Detect(const SessMV::Session& session);
// The terminal in use; by default 80 x 25, not ANSI, CP437.
const Terminal& Current();
// A door's own choice; its values' origins are kept as given.
void Use(const Terminal& terminal);
// The same for one choice at a time, each with the origin "door".
void Use_Ansi(bool ansi);
void Use_Utf8(bool utf8);

// The 16 colours of the PC text screen, in its order.
enum Pc_Color {
    Black, Blue, Green, Cyan, Red, Magenta, Brown, Light_Gray,
    Dark_Gray, Light_Blue, Light_Green, Light_Cyan, Light_Red, Light_Magenta, Yellow, White
};

// Operations collected for one write. A frame starts from the screen's colour as the last
// write left it; Draw writes it and makes its colour the screen's.
class Frame {
  public:
    Frame();

    // Foreground (all 16: 8..15 are bright) and background (0..7; a bright background is
    // shown as its dark twin, as the PC shows it with blink on), and blink.
    Frame& Color(Pc_Color foreground, Pc_Color background, bool blink = false);
    Frame& Foreground(Pc_Color foreground);
    Frame& Background(Pc_Color background);
    Frame& Blink(bool on);
    Frame& Reset(); // light grey on black, no blink
    // Row and column from 1; values below 1 are 1.
    Frame& Move_To(int row, int column);
    Frame& Up(int count = 1);
    Frame& Down(int count = 1);
    Frame& Left(int count = 1);
    Frame& Right(int count = 1);
    Frame& Clear(); // the whole screen, then the cursor home
    Frame& Clear_To_End_Of_Line();
    Frame& Save_Cursor();
    Frame& Restore_Cursor();
    Frame& Hide_Cursor();
    Frame& Show_Cursor();
    // CP437 text, as it is (translated on the way for a UTF-8 terminal).
    Frame& Put(std::string_view text);
    Frame& Put_Line(std::string_view text); // then the direct console's line end
    // CP437 text whose bytes 1..31 and 127 are shown as the PC's glyphs (the smiling faces,
    // arrows, card suits) on a UTF-8 terminal. A CP437 terminal would act on them, so there
    // each is a blank; NUL is a blank everywhere.
    Frame& Put_Glyphs(std::string_view text);

    const std::string& Bytes() const { return bytes_; }
    void Draw();

  private:
    void Attribute(int foreground, int background, bool blink);
    void Sequence(std::string_view body);
    void Count(int count, char final); // CSI [count] final; nothing for a count below 1
    std::string bytes_;
    int foreground_, background_; // -1 when not known: the next colour is sent whole
    bool blink_;
    bool ansi_;
};

// Each operation of Frame as one write of its own.
void Color(Pc_Color foreground, Pc_Color background, bool blink = false);
void Foreground(Pc_Color foreground);
void Background(Pc_Color background);
void Blink(bool on);
void Reset();
void Move_To(int row, int column);
void Up(int count = 1);
void Down(int count = 1);
void Left(int count = 1);
void Right(int count = 1);
void Clear();
void Clear_To_End_Of_Line();
void Save_Cursor();
void Restore_Cursor();
void Hide_Cursor();
void Show_Cursor();
void Put(std::string_view text);
void Put_Line(std::string_view text);
void Put_Glyphs(std::string_view text);

// The UTF-8 form of one CP437 byte: 128..255 as the PC shows them, 32..126 themselves, the
// others (0..31, 127) as their PC glyphs (0 as a blank).
std::string_view Utf8_Of(unsigned char byte);
// CP437 text in UTF-8: bytes 128..255 translated, the rest as they are; appended to out.
void Translate(std::string_view cp437, std::string& out);
// The CP437 byte 128..255 of a character, or -1 when CP437 has none there.
int Cp437_Of(char32_t character);
// Characters, not bytes: the columns the UTF-8 text takes (each character one).
std::size_t Columns_Of_Utf8(std::string_view utf8);

// A screen file for the terminal in use: name.ANS to an ANSI caller (name.ASC when there is no
// .ANS), name.ASC to others, the extension in either case. A SAUCE record and what follows a
// Ctrl-Z are not shown. With pause, the caller is asked to press ENTER after each screenful of
// lines (the terminal's height less one). name_error when neither file is there.
void Show_File(const std::string& name, bool pause);
// The bytes of a screen file to show: without its SAUCE record, and ending at a Ctrl-Z.
std::string_view Shown_Part(std::string_view file);

// Finds out the terminal (the session's door words given), writes
// "ansi=yes|no utf8=yes|no width=W height=H", then where each came from, draws a box of
// double lines around a coloured title and asks a yes/no question inside it.
void Demonstrate();
void Demonstrate(const std::vector<std::string>& words);

} // namespace ScreMVD
