/*
 * Sends coloured text, cursor moves and PC screen files to a terminal that may or may not
 * understand ANSI sequences and UTF-8. Detect or Use settles the current terminal, and Use sets
 * the matching output translator and keyboard decoder. A Frame starts from the screen's last known
 * colours and gathers sequences and encoded text; Draw sends them in one write past the output
 * translation, then records the frame's colours as the screen's. The free drawing functions each
 * build and draw one Frame. The unit must be started before Detect, Draw or Show_File.
 */
#include "door/ScreMVD.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "console/ConsMVD.hpp"
#include "console/TextMVD.hpp"
#include "lang/Failures.hpp"
#include "lang/Text_IO.hpp"
#include "lang/Text_Input.hpp"
#include "platform/Keyboard.hpp"

namespace ScreMVD {

lang::Unit Unit("ScreMVD");
std::string Identification;

void Start() {
    Identification = lang::Identification_Line("ScreMVD v1.00", 64);
    Unit.Start();
}

namespace {

// Every byte's character as the PC shows it: 32..126 are themselves, 0 a blank.
constexpr std::array<char32_t, 256> Characters = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// A byte's UTF-8 form, up to three bytes, with its length.
struct Encoded {
    // One byte more than the longest form needs; the spare zero lets Packed_Table pack every entry
    // into 32 bits.
    std::array<char, 4> bytes{};
    std::uint8_t length = 0;
};

// Chooses the shortest form by range: 0xE9 becomes C3 A9, and 0x2500 becomes E2 94 80. Three bytes
// reach 0xFFFF, well above the largest value in Characters, so there is no four-byte case.
constexpr Encoded Encode(char32_t c) {
    Encoded e;
    if (c < 0x80) {
        e.bytes[0] = static_cast<char>(c);
        e.length = 1;
    } else if (c < 0x800) {
        e.bytes[0] = static_cast<char>(0xC0 | (c >> 6));
        e.bytes[1] = static_cast<char>(0x80 | (c & 0x3F));
        e.length = 2;
    } else {
        e.bytes[0] = static_cast<char>(0xE0 | (c >> 12));
        e.bytes[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        e.bytes[2] = static_cast<char>(0x80 | (c & 0x3F));
        e.length = 3;
    }
    return e;
}

constexpr std::array<Encoded, 256> Encoded_Table = [] {
    std::array<Encoded, 256> table{};
    for (std::size_t b = 0; b < 256; ++b)
        table[b] = Encode(Characters[b]);
    return table;
}();

// The same for the translation's inner loop: the bytes (the first in the lowest), the length.
constexpr std::array<std::uint32_t, 256> Packed_Table = [] {
    std::array<std::uint32_t, 256> table{};
    for (std::size_t b = 0; b < 256; ++b) {
        // Plain bytes are themselves: the control range's glyphs are for Put_Glyphs only.
        const Encoded e = b < 128 ? Encode(static_cast<char32_t>(b)) : Encoded_Table[b];
        // Runs from the last byte down so that the first ends in the lowest eight bits: C3 A9
        // packs to 0x0000A9C3. Translate copies the value as memory, which gives the right order
        // on a little-endian machine.
        for (int i = 3; i >= 0; --i)
            table[b] = table[b] << 8 | static_cast<unsigned char>(e.bytes[static_cast<std::size_t>(i)]);
    }
    return table;
}();
constexpr std::array<std::uint8_t, 256> Length_Table = [] {
    // Has to agree with Packed_Table entry by entry: below 128 it is 1, because Encoded_Table's
    // lengths there belong to the control range's glyphs.
    std::array<std::uint8_t, 256> table{};
    for (std::size_t b = 0; b < 256; ++b)
        table[b] = b < 128 ? 1 : Encoded_Table[b].length;
    return table;
}();

// The characters of 128..255, sorted, for the way back.
struct Back {
    char32_t character;
    unsigned char byte;
};
// Built on the first call and then kept. The sort order is what the binary search in Cp437_Of
// depends on.
const std::array<Back, 128>& Back_Table() {
    static const std::array<Back, 128> table = [] {
        std::array<Back, 128> back{};
        for (std::size_t b = 128; b < 256; ++b)
            back[b - 128] = {Characters[b], static_cast<unsigned char>(b)};
        std::sort(back.begin(), back.end(),
                  [](const Back& a, const Back& b) { return a.character < b.character; });
        return back;
    }();
    return table;
}

// The text matters beyond display: Said compares it with "default", so that word must stay the
// same here, in Default_Terminal and in the session's own origins.
SessMV::Origin Other(std::string_view what) {
    SessMV::Origin origin;
    origin.other = what;
    return origin;
}

// What nothing has said: 80 x 25, not ANSI, CP437.
Terminal Default_Terminal() {
    // Every field gets a value, which lets Detect and Demonstrate dereference them without
    // testing.
    Terminal t;
    t.ansi = {false, Other("default"), {}};
    t.utf8 = {false, Other("default"), {}};
    t.width = {80, Other("default"), {}};
    t.height = {25, Other("default"), {}};
    return t;
}

// The screen as the last write left it.
Terminal current = Default_Terminal();
// -1 makes Attribute send a complete setting that starts with a reset, since there is nothing
// known to change from.
int screen_foreground = -1, screen_background = -1; // not known until the first colour
bool screen_blink = false;

bool Is_Ansi() {
    // A terminal handed to Use may leave the field empty; that counts as no.
    return current.ansi.value.value_or(false);
}
bool Is_Utf8() {
    return current.utf8.value.value_or(false);
}

// The PC's colour order to ANSI's.
constexpr std::array<int, 8> Ansi_Color = {0, 4, 2, 6, 1, 5, 3, 7};

// {"0", "1", "33"} gives 0;1;33, and an empty list gives an empty string.
std::string Joined(const std::vector<std::string>& parameters) {
    std::string joined;
    for (const std::string& p : parameters) {
        if (!joined.empty()) joined += ';';
        joined += p;
    }
    return joined;
}

// A value that was said: by the session itself (not its own default), the terminal or a door.
template <class T> bool Said(const SessMV::Field<T>& field) {
    // Having a value is not enough: the 80 columns of Default_Terminal are present but were not
    // said, so Detect may still replace them.
    return field.value.has_value() && field.origin.other != "default";
}

// Changes a to z only and does not depend on the locale.
std::string Upper(std::string_view text) {
    std::string upper(text);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return upper;
}

} // namespace

// The view points into a constant table, so it stays valid. Below 32 it gives the glyph, where
// Translate would pass the control byte through.
std::string_view Utf8_Of(unsigned char byte) {
    const Encoded& e = Encoded_Table[byte];
    return {e.bytes.data(), e.length};
}

void Translate(std::string_view cp437, std::string& out) {
    const std::size_t start = out.size();
    // Three bytes for each input byte is the longest result; the extra 8 leave room for the
    // fixed-size copies below to run past the last character. Ten bytes reserve 38. What out
    // already held is kept, because the result is appended.
    out.resize(start + cp437.size() * 3 + 8);
    char* to = out.data() + start;
    const auto* from = reinterpret_cast<const unsigned char*>(cp437.data());
    const unsigned char* const end = from + cp437.size();
    // Copies four bytes whatever the length and advances by the real length, so the next character
    // overwrites the surplus.
    auto one = [&](unsigned char byte) {
        std::memcpy(to, &Packed_Table[byte], 4); // room for four is always there
        to += Length_Table[byte];
    };
    // Eight bytes at a time: copied whole while none has its top bit, else each from the table.
    for (; end - from >= 8; from += 8) {
        std::uint64_t word;
        std::memcpy(&word, from, 8);
        // Tests the top bits of all eight bytes at once. One high byte sends the whole block
        // through the table, where plain bytes still come out as themselves, so both ways give the
        // same text.
        if ((word & 0x8080808080808080ULL) == 0) {
            std::memcpy(to, &word, 8);
            to += 8;
            continue;
        }
        for (int i = 0; i < 8; ++i)
            one(from[i]);
    }
    for (; from != end; ++from)
        one(*from);
    // Cuts off the reserve that was not used.
    out.resize(static_cast<std::size_t>(to - out.data()));
}

// lower_bound gives the first entry not below character, so equality has to be checked before its
// byte is used: 0xE9 gives 130. The table holds only the upper half, so a plain letter such as A
// gives -1 too.
int Cp437_Of(char32_t character) {
    const auto& back = Back_Table();
    const auto at = std::lower_bound(back.begin(), back.end(), character,
                                     [](const Back& b, char32_t c) { return b.character < c; });
    return at != back.end() && at->character == character ? at->byte : -1;
}

// Counts the bytes that do not have the form 10xxxxxx, one for each character: C3 A9 counts 1.
// Character width is not considered.
std::size_t Columns_Of_Utf8(std::string_view utf8) {
    return static_cast<std::size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// ---- the terminal in use

const Terminal& Current() {
    return current;
}

void Use(const Terminal& terminal) {
    // Colours recorded under the other mode say nothing reliable about this one, so they become
    // unknown and the next colour is sent in full.
    if (terminal.ansi.value != current.ansi.value) {
        screen_foreground = screen_background = -1;
        screen_blink = false;
    }
    // Must come before Is_Utf8, which reads current.
    current = terminal;
    const bool utf8 = Is_Utf8();
    // Output and keyboard switch together; with null neither uses the functions here, so leaving
    // UTF-8 also removes the earlier hooks.
    lang::Set_Output_Translator(utf8 ? &Translate : nullptr);
    platform::Standard_Keyboard().Set_Character_Decoder(utf8 ? &Cp437_Of : nullptr);
}

// Changes one field of a copy and passes it to Use, which keeps the colour state and the hooks in
// step with current.
void Use_Ansi(bool ansi) {
    Terminal t = current;
    t.ansi = {ansi, Other("door"), {}};
    Use(t);
}

void Use_Utf8(bool utf8) {
    Terminal t = current;
    t.utf8 = {utf8, Other("door"), {}};
    Use(t);
}

Terminal From_Session(const SessMV::Session& session) {
    // Starts from the defaults and copies only what was said, so an empty session field cannot
    // remove a fallback value.
    Terminal t = Default_Terminal();
    if (Said(session.ansi)) t.ansi = session.ansi;
    if (Said(session.width)) t.width = session.width;
    if (Said(session.height)) t.height = session.height;
    if (Said(session.encoding)) {
        const std::string name = Upper(*session.encoding.value);
        // Any other encoding name gives false but keeps the session's origin, so Detect treats the
        // answer as settled.
        t.utf8 = {name == "UTF-8" || name == "UTF8", session.encoding.origin, {}};
    }
    return t;
}

// Takes what the session said, asks the terminal for the rest with two cursor reports, and falls
// back to the defaults. Any report means ANSI, the first one's position gives the size, and the
// second one's column tells UTF-8. Values that were said are not overwritten, and the result
// becomes the current terminal.
Terminal Detect(const SessMV::Session& session) {
    Unit.Require();
    Terminal t = From_Session(session);
    const bool ansi_said = Said(t.ansi), size_said = Said(t.width) && Said(t.height);
    const bool utf8_said = Said(t.utf8);
    // No queries go out when the session ruled ANSI out, since the sequences would appear as text,
    // or when ANSI, both dimensions and the encoding are all said.
    if ((ansi_said && !*t.ansi.value) || (ansi_said && size_said && utf8_said)) {
        Use(t);
        return t;
    }
    // Home the line, keep the cursor, the far corner and its report; the cursor back, a
    // zero-width character (three glyphs where UTF-8 is not understood) and a second report.
    constexpr std::string_view burst =
        "\r\x1b[s\x1b[255B\x1b[255C\x1b[6n\x1b[u\xef\xbb\xbf\x1b[6n";
    platform::Keyboard& keyboard = platform::Standard_Keyboard();
    keyboard.Enter_Key_Mode(); // before the queries: a terminal would echo an answer otherwise
    TextMVD::Put_Bytes(burst);
    platform::Report_Reader reader;
    struct Position {
        int row, column;
    };
    std::vector<Position> reports;
    std::string keys;
    // One deadline for both reports: typing that arrives meanwhile does not extend it.
    const long long stop = platform::Monotonic_Ms() + Detect_Wait_Ms;
    while (reports.size() < 2) {
        unsigned char byte = 0;
        bool timed_out = false;
        // A failed read and a timeout end the wait alike; a report that already arrived still
        // counts below.
        if (keyboard.Read_Data_Until(byte, stop, timed_out) != platform::Fault::None || timed_out)
            break; // an input that has ended tells the next read so
        // The reader separates answers from typing: bytes that may still become a report are held,
        // and those that turn out to be keys are collected for return to the keyboard.
        switch (reader.Feed(byte)) {
        case platform::Report_Reader::Step::Held:
            break;
        case platform::Report_Reader::Step::Report:
            reports.push_back({reader.Row(), reader.Column()});
            break;
        case platform::Report_Reader::Step::Keys:
            keys += reader.Take_Keys();
            break;
        }
    }
    // What the caller typed during the wait must not be lost to the next read.
    keyboard.Give_Back_Keys(keys);
    // Passes the number of answers still owed, 0 to 2, and the reader with any half-read one,
    // because a report arriving after the deadline would otherwise look like typing.
    keyboard.Drop_Late_Reports(static_cast<int>(2 - reports.size()), reader);
    const SessMV::Origin answered = Other("terminal's report");
    const SessMV::Origin silent = Other("no answer");
    if (!ansi_said) t.ansi = {!reports.empty(), reports.empty() ? silent : answered, {}};
    // The moves of 255 stop at the screen's edge, so the first report is the bottom right corner:
    // row 25, column 80 means 80 x 25. A report with a zero in it leaves the size as it was.
    if (!reports.empty() && reports[0].row > 0 && reports[0].column > 0) {
        if (!Said(t.width)) t.width = {reports[0].column, answered, {}};
        if (!Said(t.height)) t.height = {reports[0].row, answered, {}};
    }
    // The second report starts from column 1. UTF-8 leaves the cursor there, or at 2 if the
    // character is given a column, while three separate glyphs move it to 4; hence the limit of 3.
    // With fewer than two reports the answer is no.
    if (!utf8_said)
        t.utf8 = reports.size() == 2 ? SessMV::Field<bool>{reports[1].column < 3, answered, {}}
                                     : SessMV::Field<bool>{false, silent, {}};
    // The queries off the screen: the line cleared, or overwritten with blanks where the
    // terminal showed them as text.
    if (*t.ansi.value)
        TextMVD::Put_Bytes("\r\x1b[K");
    else
        TextMVD::Put_Bytes("\r" + std::string(burst.size() - 1, ' ') + "\r");
    Use(t);
    return t;
}

// ---- drawing

Frame::Frame()
    : foreground_(screen_foreground), background_(screen_background), blink_(screen_blink),
      ansi_(Is_Ansi()) {}

// body carries its own final letter, as in 5;10H. There is no ANSI test here, so callers make it
// first.
void Frame::Sequence(std::string_view body) {
    bytes_ += "\x1b[";
    bytes_ += body;
}

void Frame::Count(int count, char final) {
    // Nothing is sent for zero or less, because terminals commonly take a count of 0 as 1.
    if (count <= 0) return;
    bytes_ += "\x1b[";
    // A count of 1 is the default and is left out: one step up is ESC [ A, twelve are ESC [ 12 A.
    if (count > 1) bytes_ += std::to_string(count);
    bytes_ += final;
}

// Expects foreground 0 to 15 and background 0 to 7, as the callers' masks ensure. It builds a
// setting from a reset and, when the present colours are known, a list of changes, and sends the
// shorter one.
void Frame::Attribute(int foreground, int background, bool blink) {
    if (!ansi_) return;
    // Besides saving bytes, this guarantees that the list of changes below is not empty; an empty
    // one would send a bare m, which terminals take as a reset.
    if (foreground == foreground_ && background == background_ && blink == blink_) return;
    const bool bright = foreground >= 8;
    // A reset is taken to give 7 on 0, so those two colours are not spelled out after it.
    std::vector<std::string> from_reset = {"0"};
    if (bright) from_reset.push_back("1");
    if (blink) from_reset.push_back("5");
    if ((foreground & 7) != 7) from_reset.push_back("3" + std::to_string(Ansi_Color[foreground & 7]));
    if (background != 0) from_reset.push_back("4" + std::to_string(Ansi_Color[background]));
    std::string sent = Joined(from_reset);
    // From 7 on 0 to 14 on 1 the changes 1;33;44 beat 0;1;33;44. The way back would be 22;37;40,
    // so the single 0 is sent instead. Equal lengths go to the changes.
    if (foreground_ >= 0) {
        std::vector<std::string> changes;
        if (bright != (foreground_ >= 8)) changes.push_back(bright ? "1" : "22");
        if (blink != blink_) changes.push_back(blink ? "5" : "25");
        if ((foreground & 7) != (foreground_ & 7))
            changes.push_back("3" + std::to_string(Ansi_Color[foreground & 7]));
        if (background != background_)
            changes.push_back("4" + std::to_string(Ansi_Color[background]));
        const std::string changed = Joined(changes);
        if (changed.size() <= sent.size()) sent = changed;
    }
    Sequence(sent + "m");
    foreground_ = foreground;
    background_ = background;
    blink_ = blink;
}

// The masks bring out-of-range colours into range: a background of 9 becomes 1.
Frame& Frame::Color(Pc_Color foreground, Pc_Color background, bool blink) {
    Attribute(foreground & 15, background & 7, blink);
    return *this;
}

// The part not given stays as it is. Where it is unknown, a background counts as 0 here, and
// Background and Blink take a foreground of 7.
Frame& Frame::Foreground(Pc_Color foreground) {
    Attribute(foreground & 15, background_ < 0 ? 0 : background_, blink_);
    return *this;
}

Frame& Frame::Background(Pc_Color background) {
    Attribute(foreground_ < 0 ? 7 : foreground_, background & 7, blink_);
    return *this;
}

Frame& Frame::Blink(bool on) {
    Attribute(foreground_ < 0 ? 7 : foreground_, background_ < 0 ? 0 : background_, on);
    return *this;
}

// Does not compare with the present colours as Attribute does, so it always sends the reset and
// makes unknown colours known.
Frame& Frame::Reset() {
    if (!ansi_) return *this;
    Sequence("0m");
    foreground_ = 7;
    background_ = 0;
    blink_ = false;
    return *this;
}

Frame& Frame::Move_To(int row, int column) {
    if (!ansi_) return *this;
    // Terminal positions count from 1, so zero and negative values are raised to it.
    row = std::max(row, 1);
    column = std::max(column, 1);
    // Leaves out what defaults to 1: row 5, column 10 is 5;10H, row 5, column 1 is 5H, and the top
    // left corner is H.
    if (column > 1)
        Sequence(std::to_string(row) + ";" + std::to_string(column) + "H");
    else if (row > 1)
        Sequence(std::to_string(row) + "H");
    else
        Sequence("H");
    return *this;
}

Frame& Frame::Up(int count) {
    if (ansi_) Count(count, 'A');
    return *this;
}

Frame& Frame::Down(int count) {
    if (ansi_) Count(count, 'B');
    return *this;
}

// The one move that also works without ANSI: blanks advance the cursor, though they overwrite what
// stands there.
Frame& Frame::Right(int count) {
    if (ansi_)
        Count(count, 'C');
    else if (count > 0)
        bytes_.append(static_cast<std::size_t>(count), ' ');
    return *this;
}

Frame& Frame::Left(int count) {
    if (ansi_) Count(count, 'D');
    return *this;
}

Frame& Frame::Clear() {
    // Erasing the screen does not itself move the cursor, so the home sequence follows.
    if (ansi_) bytes_ += "\x1b[2J\x1b[H";
    return *this;
}

Frame& Frame::Clear_To_End_Of_Line() {
    if (ansi_) Sequence("K");
    return *this;
}

Frame& Frame::Save_Cursor() {
    if (ansi_) Sequence("s");
    return *this;
}

Frame& Frame::Restore_Cursor() {
    if (ansi_) Sequence("u");
    return *this;
}

Frame& Frame::Hide_Cursor() {
    if (ansi_) Sequence("?25l");
    return *this;
}

Frame& Frame::Show_Cursor() {
    if (ansi_) Sequence("?25h");
    return *this;
}

// Text is encoded at this call, by the terminal then in use, while ansi_ was fixed when the frame
// was made. Settle the terminal before building a frame, or its parts may follow different
// settings.
Frame& Frame::Put(std::string_view text) {
    if (Is_Utf8())
        Translate(text, bytes_);
    else
        bytes_ += text;
    return *this;
}

Frame& Frame::Put_Line(std::string_view text) {
    Put(text);
    bytes_ += TextMVD::Line_End;
    return *this;
}

// Sent raw, control bytes would act on the terminal instead of showing. With UTF-8 they become
// their glyphs, otherwise a blank that keeps the column count; byte 10 therefore starts no new
// line here.
Frame& Frame::Put_Glyphs(std::string_view text) {
    const bool utf8 = Is_Utf8();
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 32 && byte != 127)
            Put(std::string_view(&c, 1));
        else if (utf8 && byte != 0)
            bytes_ += Utf8_Of(byte);
        else
            bytes_ += ' ';
    }
    return *this;
}

// The screen's colours are updated only after the write. Draw one frame before making the next,
// because a frame copies those colours when it is made. The buffer is not emptied, so a second
// Draw repeats the same bytes.
void Frame::Draw() {
    Unit.Require();
    TextMVD::Put_Bytes(bytes_);
    screen_foreground = foreground_;
    screen_background = background_;
    screen_blink = blink_;
}

// One write each.
void Color(Pc_Color foreground, Pc_Color background, bool blink) {
    // Each of these calls starts from the colours the previous Draw recorded, so separate colour
    // calls add up just as they do within one frame.
    Frame().Color(foreground, background, blink).Draw();
}
void Foreground(Pc_Color foreground) {
    Frame().Foreground(foreground).Draw();
}
void Background(Pc_Color background) {
    Frame().Background(background).Draw();
}
void Blink(bool on) {
    Frame().Blink(on).Draw();
}
void Reset() {
    Frame().Reset().Draw();
}
void Move_To(int row, int column) {
    Frame().Move_To(row, column).Draw();
}
void Up(int count) {
    Frame().Up(count).Draw();
}
void Down(int count) {
    Frame().Down(count).Draw();
}
void Left(int count) {
    Frame().Left(count).Draw();
}
void Right(int count) {
    Frame().Right(count).Draw();
}
void Clear() {
    Frame().Clear().Draw();
}
void Clear_To_End_Of_Line() {
    Frame().Clear_To_End_Of_Line().Draw();
}
void Save_Cursor() {
    Frame().Save_Cursor().Draw();
}
void Restore_Cursor() {
    Frame().Restore_Cursor().Draw();
}
void Hide_Cursor() {
    Frame().Hide_Cursor().Draw();
}
void Show_Cursor() {
    Frame().Show_Cursor().Draw();
}
void Put(std::string_view text) {
    Frame().Put(text).Draw();
}
void Put_Line(std::string_view text) {
    Frame().Put_Line(text).Draw();
}
void Put_Glyphs(std::string_view text) {
    Frame().Put_Glyphs(text).Draw();
}

// ---- screen files

std::string_view Shown_Part(std::string_view file) {
    constexpr std::size_t record = 128;
    // The size is tested first, because the subtraction would wrap around for a file shorter than
    // the record.
    if (file.size() >= record && file.substr(file.size() - record, 5) == "SAUCE") {
        std::size_t cut = file.size() - record;
        // Its comment block, "COMNT" and 64 bytes a line, stands right before it.
        const std::size_t comments = static_cast<unsigned char>(file[cut + 104]);
        const std::size_t block = 5 + 64 * comments;
        // Two comment lines make a block of 5 + 128 = 133 bytes, so a 1000-byte file is cut at 872
        // and then at 739. The block goes only if its mark is where the count says, and cut >=
        // block keeps the subtraction from wrapping.
        if (comments > 0 && cut >= block && file.substr(cut - block, 5) == "COMNT") cut -= block;
        file = file.substr(0, cut);
    }
    // The first 0x1A byte ends the text, with or without a record; when there is none, find gives
    // npos and everything is kept.
    return file.substr(0, file.find('\x1a'));
}

void Show_File(const std::string& name, bool pause) {
    Unit.Require();
    constexpr std::size_t Largest = 4 * 1024 * 1024;
    std::vector<std::string> names;
    // The third character, N or S, tells the two kinds apart: without ANSI only .ASC and .asc are
    // tried, with it the .ANS forms come first.
    for (const char* ext : {".ANS", ".ans", ".ASC", ".asc"})
        if (Is_Ansi() || ext[2] == 'S' || ext[2] == 's') names.push_back(name + ext);
    std::string bytes;
    bool found = false;
    for (const std::string& candidate : names) {
        try {
            bytes = lang::Read_Small_File(candidate, Largest);
        } catch (const lang::Name_Error&) {
            // Only a missing name moves on to the next candidate; any other error ends the search.
            continue;
        }
        if (bytes.size() > Largest) throw lang::Use_Error(candidate + ": larger than 4 MB");
        found = true;
        break;
    }
    // names always holds the two .ASC forms, so front and back exist.
    if (!found) throw lang::Name_Error(names.front() + " (nor " + names.back() + ")");
    std::string_view shown = Shown_Part(bytes);
    // One line less than the screen leaves room for the prompt: 24 of 25. The minimum of 1 matters
    // because counted is compared after its first increment and would never equal 0.
    const long long lines = std::max(1LL, current.height.value.value_or(25) - 1);
    while (!shown.empty()) {
        std::size_t piece = shown.size();
        if (pause) {
            long long counted = 0;
            for (std::size_t i = 0; i < shown.size(); ++i)
                if (shown[i] == '\n' && ++counted == lines) {
                    // Cuts just after the line feed, so the next piece starts on a new line: 60
                    // lines at 24 a page come as 24, 24 and 12.
                    piece = i + 1;
                    break;
                }
        }
        Put(shown.substr(0, piece));
        shown.remove_prefix(piece);
        // No prompt follows the last piece, since nothing remains to wait for.
        if (pause && !shown.empty()) ConsMVD::Pause(ConsMVD::Continue_Prompt);
    }
}

// ---- the demonstration

void Demonstrate(const std::vector<std::string>& words) {
    Unit.Require();
    const SessMV::Door_Words door = SessMV::Parse_Door_Words(words);
    SessMV::Session session = SessMV::Read_Session(door);
    // Connected before Detect, whose queries and answers travel over the standard output and
    // keyboard.
    SessMV::Connect(session);
    const Terminal t = Detect(session);
    auto yes = [](const SessMV::Field<bool>& f) { return *f.value ? "yes" : "no"; };
    TextMVD::Put_Line(std::string("ansi=") + yes(t.ansi) + " utf8=" + yes(t.utf8) +
                      " width=" + std::to_string(*t.width.value) +
                      " height=" + std::to_string(*t.height.value));
    TextMVD::Put_Line("ansi: " + t.ansi.origin.Text() + "  utf8: " + t.utf8.origin.Text() +
                      "  width: " + t.width.origin.Text() + "  height: " + t.height.origin.Text());
    constexpr int inner = 44;
    const std::string title = "Morvel screen";
    // The title has 13 characters, so 15 blanks stand before it and 16 after; the odd one goes to
    // the right.
    const int left = (inner - static_cast<int>(title.size())) / 2;
    Frame box;
    // The box bytes are CP437, which Put converts when the terminal uses UTF-8. Resetting before
    // each line end keeps the colours inside the box.
    box.Color(Light_Cyan, Black).Put("\xc9" + std::string(inner, '\xcd') + "\xbb").Reset();
    box.Put_Line("");
    box.Color(Light_Cyan, Black).Put("\xba").Color(Yellow, Blue);
    box.Put(std::string(left, ' ') + title + std::string(inner - left - title.size(), ' '));
    box.Color(Light_Cyan, Black).Put("\xba").Reset().Put_Line("");
    box.Color(Light_Cyan, Black).Put("\xba" + std::string(inner, ' ') + "\xba").Reset();
    box.Put_Line("");
    box.Color(Light_Cyan, Black).Put("\xc8" + std::string(inner, '\xcd') + "\xbc").Reset();
    box.Put_Line("");
    // The cursor stands one line below the box, so two up is the empty line, and two right passes
    // the border and one blank. Without ANSI the question simply follows under the box.
    if (*t.ansi.value) box.Up(2).Right(2); // the question on the box's empty line
    box.Draw();
    ConsMVD::Ask_Yes_No("Does the box look right? ", true);
    Down(1);
}

void Demonstrate() {
    Demonstrate({});
}

} // namespace ScreMVD
