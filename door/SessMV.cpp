/*
 * Turns a BBS drop file, the command line's door words or a built-in local caller into one
 * Session, then puts the program on that caller's line. Read_Session picks the source, and
 * Parse_Drop_File chooses a parser by the file's name; each parser fills Session fields through a
 * Reader, which records beside a value the line it came from, or why it could not be read.
 * Command-line words are laid over the result. Connect then hands the deadline to the platform
 * layer, hooks the time warnings in before questions and switches the standard handles if needed.
 * Start must run first.
 */
#include "door/SessMV.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "console/ConsMVD.hpp"
#include "console/TextMVD.hpp"
#include "lang/Failures.hpp"
#include "lang/Text_IO.hpp"
#include "lang/Text_Input.hpp"
#include "platform/Host.hpp"
#include "platform/Keyboard.hpp"
#include "platform/Operator_Log.hpp"

namespace SessMV {

lang::Unit Unit("SessMV");
// Empty until Start fills it.
std::string Identification;

namespace {

using Clock = std::chrono::steady_clock;

// No drop file is longer than this; a longer file is none.
constexpr std::size_t Largest_Drop_File = 64 * 1024;

constexpr long long Most_Minutes = 10'000'000; // about nineteen years: "no limit" in practice

// Kept apart from the general sentence in Warn_Of_Time because the singular needs its own wording.
constexpr std::string_view One_Minute_Left = "You have 1 minute left.";
constexpr std::string_view Still_There = "\r\nAre you still there?\r\n";
constexpr int Still_There_Seconds = 10;
// Set_Time_Limit looks at this: before Connect a new limit changes just the Session, afterwards it
// must reach the platform's read deadline as well.
bool keeping_time = false; // Connect has started the time keeping

// The cast to unsigned char matters: toupper is undefined for negative values, and where char is
// signed the CP437 bytes from 128 up would be negative.
std::string Upper(std::string_view text) {
    std::string upper(text);
    for (auto& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

// Strips blanks and tabs at both ends and nothing else; a text made up of them comes back empty.
// Lines_Of has taken CR and LF away before this is called on a line.
std::string Trimmed(std::string_view text) {
    std::size_t from = 0, to = text.size();
    while (from < to && (text[from] == ' ' || text[from] == '\t'))
        ++from;
    while (to > from && (text[to - 1] == ' ' || text[to - 1] == '\t'))
        --to;
    return std::string(text.substr(from, to - from));
}

// The file's lines: CR LF, LF and CR each end one; Ctrl-Z ends the file.
std::vector<std::string> Lines_Of(std::string_view bytes) {
    // Without a Ctrl-Z, find gives npos and substr keeps the whole text.
    bytes = bytes.substr(0, bytes.find('\x1a'));
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(Trimmed(line));
            line.clear();
            // Steps over the LF of a CR LF pair, which would otherwise count as a second, empty
            // line and shift the number of each line after it.
            if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
        } else {
            line.push_back(c);
        }
    }
    // A last line without a line end still counts, while a file that does end in one gets no extra
    // empty line.
    if (!line.empty()) lines.push_back(Trimmed(line));
    return lines;
}

// A whole number written in the line (an optional sign, digits), within [low, high].
std::optional<long long> Number(std::string_view text, long long low, long long high,
                                std::string& why_not) {
    // Emptied first, so that after a success the caller finds no reason left over from an earlier
    // call.
    why_not.clear();
    if (text.empty()) {
        why_not = "empty";
        return std::nullopt;
    }
    std::size_t i = 0;
    const bool negative = text[0] == '-';
    if (text[0] == '-' || text[0] == '+') ++i;
    // A sign alone has no digits and is refused here; the loop below would pass it as 0.
    if (i == text.size()) {
        why_not = "not a number";
        return std::nullopt;
    }
    long long value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') {
            why_not = "not a number";
            return std::nullopt;
        }
        const int digit = text[i] - '0';
        // Tests before multiplying, because signed overflow is undefined. With value
        // 922337203685477580 a digit 7 gives exactly INT64_MAX and is taken, while for a digit 8
        // the quotient is 922337203685477579, which value exceeds, so the number is refused.
        if (value > (INT64_MAX - digit) / 10) {
            why_not = "out of range";
            return std::nullopt;
        }
        value = value * 10 + digit;
    }
    // Cannot overflow, as value lies in 0..INT64_MAX. The lowest number that can be read is
    // therefore -INT64_MAX.
    if (negative) value = -value;
    if (value < low || value > high) {
        why_not = "out of range " + std::to_string(low) + ".." + std::to_string(high);
        return std::nullopt;
    }
    return value;
}

// The drop file being read: its name and lines, and what it gave the session.
class Reader {
  public:
    // The lines are copied out of bytes, so bytes need not outlive the Reader. The Session is held
    // by reference and must. The methods are const yet write to that Session or to the field they
    // are handed.
    Reader(std::string file, std::string_view bytes, Session& session)
        : file_(std::move(file)), lines_(Lines_Of(bytes)), session_(session) {}

    std::size_t Count() const { return lines_.size(); }
    // Line n (1-based), trimmed; nothing when the file is shorter.
    std::optional<std::string> Line(int n) const {
        if (n < 1 || static_cast<std::size_t>(n) > lines_.size()) return std::nullopt;
        return lines_[static_cast<std::size_t>(n - 1)];
    }
    Origin At(int n) const { return Origin{file_, n, {}}; }

    // A missing or empty line leaves the field, its origin included, as it was; an optional text
    // that a BBS left blank therefore reads as not given.
    void Text(Field<std::string>& field, int n) const {
        const auto line = Line(n);
        if (!line || line->empty()) return;
        field.value = *line;
        field.origin = At(n);
    }
    // Two lines joined by a blank (first and last names), either of them alone.
    void Joined(Field<std::string>& field, int first, int last) const {
        // Trimming after the join removes the joining blank when one part is missing: "John" and
        // "" give "John". The origin is the first line, unless that is empty and the text came
        // from the last.
        const std::string a = Line(first).value_or(""), b = Line(last).value_or("");
        const std::string both = Trimmed(a + " " + b);
        if (both.empty()) return;
        field.value = both;
        field.origin = At(a.empty() ? last : first);
    }
    // Unlike Text, an empty line is not passed over: it ends up as a field without a value and
    // with the reason "empty". Just a line beyond the end of the file leaves the field untouched.
    void Whole(Field<long long>& field, int n, long long low, long long high) const {
        const auto line = Line(n);
        if (!line) return;
        Whole_In(field, n, *line, low, high);
    }
    // The number in part of line n.
    void Whole_In(Field<long long>& field, int n, std::string_view text, long long low,
                  long long high) const {
        // The origin is set on failure too, so that a report can name the line that could not be
        // read. A failure also drops any value the field had before.
        std::string why;
        const auto value = Number(Trimmed(text), low, high, why);
        field.origin = At(n);
        if (value) {
            field.value = *value;
            field.why_not.clear();
        } else {
            field.value.reset();
            field.why_not = why;
        }
    }
    void Flag(Field<bool>& field, int n, bool value) const {
        field.value = value;
        field.origin = At(n);
    }
    // Minutes and seconds are replaced together. With no seconds given, the older ones are
    // cleared; left in place, they would win over the new minutes in Begin_Deadline.
    void Minutes(long long minutes, int n, std::optional<long long> seconds = std::nullopt) const {
        session_.seconds_left = seconds;
        session_.minutes_left.value = minutes;
        session_.minutes_left.origin = At(n);
        session_.minutes_left.why_not.clear();
    }
    void Connection(Link link, int n) const {
        session_.connection.value = link;
        session_.connection.origin = At(n);
    }
    // Ends the parse with a Data_Error. Parsers call it when a line that identifies the format is
    // wrong, whereas a bad optional line just leaves its field without a value.
    [[noreturn]] void Not_This_File(int n, const std::string& why) const {
        throw lang::Data_Error(file_ + " line " + std::to_string(n) + ": " + why +
                               ": not a drop file of that name");
    }
    // A drop file is text: a control character in its first lines says it is something else.
    void Require_Text(std::string_view bytes) const {
        // Looks at no more than 512 bytes, and not beyond a Ctrl-Z, where the text ends. Bytes
        // from 128 up pass, since names may hold CP437 letters.
        const std::string_view head = bytes.substr(0, std::min<std::size_t>(bytes.size(), 512));
        int line = 1;
        for (const char c : head.substr(0, head.find('\x1a'))) {
            const auto byte = static_cast<unsigned char>(c);
            // Lines are counted by LF alone here, for the number in the message.
            if (c == '\n') ++line;
            if (byte < 32 && c != '\r' && c != '\n' && c != '\t')
                Not_This_File(line, "a control character");
        }
    }

  private:
    std::string file_;
    std::vector<std::string> lines_;
    Session& session_;
};

// The seconds or minutes a file gives on line n (or in text, a part of it), as minutes
// (seconds rounded down, and kept as well).
void Take_Minutes(const Reader& file, Session& session, int n, bool seconds,
                  std::optional<std::string_view> text = std::nullopt) {
    const auto line = file.Line(n);
    if (!line) return;
    // Read into a field of its own, so that an unreadable second figure cannot erase minutes which
    // an earlier call has already stored.
    Field<long long> read;
    file.Whole_In(read, n, text.value_or(*line), 0, seconds ? Most_Minutes * 60 : Most_Minutes);
    if (!read.value) {
        // The failure is noted in the session just when no earlier figure stands there; otherwise
        // the good figure keeps its value and origin.
        if (!read.why_not.empty() && !session.minutes_left.value) {
            session.minutes_left.origin = read.origin;
            session.minutes_left.why_not = read.why_not;
        }
        return;
    }
    // 3599 seconds become 59 minutes with the 3599 kept beside them, from which Begin_Deadline
    // sets the exact end.
    file.Minutes(seconds ? *read.value / 60 : *read.value, n,
                 seconds ? std::optional<long long>(*read.value) : std::nullopt);
}

// "COMn", "COMn:", "n": the port number; nothing when the line is none of those.
std::optional<long long> Port_Of(std::string text) {
    // "com2:" becomes "COM2:", then "2:", then "2". An empty text, or "COM" with nothing after it,
    // reaches Number empty and gives nothing.
    text = Upper(text);
    if (text.starts_with("COM")) text.erase(0, 3);
    if (!text.empty() && text.back() == ':') text.pop_back();
    std::string why;
    return Number(text, 0, 255, why);
}

// The words in the list must be in upper case, since just the line is converted. A missing line
// counts as no.
bool Yes(const std::optional<std::string>& line, std::initializer_list<std::string_view> yes) {
    if (!line) return false;
    const std::string upper = Upper(*line);
    return std::find(yes.begin(), yes.end(), upper) != yes.end();
}

void Door_Sys(const Reader& file, Session& session) {
    const std::string first = Upper(file.Line(1).value_or(""));
    if (!first.starts_with("COM")) {
        // The short form: name, port, baud, minutes, G or M, A or S.
        std::string why;
        const auto port = Number(file.Line(2).value_or(""), 0, 255, why);
        if (!port)
            file.Not_This_File(1, "neither a port (COMn:) nor the short form's name and port");
        session.format = "DOOR.SYS (short form)";
        file.Text(session.real_name, 1);
        // Port 0 means the console itself. Any other port number is not opened: the caller is
        // reached through the standard handles.
        file.Connection(*port == 0 ? Link::Local : Link::Stdio, 2);
        file.Whole(session.baud, 3, 0, 1'000'000'000);
        Take_Minutes(file, session, 4, false);
        if (const auto mode = file.Line(5); mode && !mode->empty())
            file.Flag(session.ansi, 5, Upper(*mode).starts_with("G"));
        return;
    }
    // The line count chooses the label alone. The reads below are the same for each length, as
    // lines that are not there leave their fields unset.
    session.format = file.Count() >= 52   ? "DOOR.SYS (52 lines)"
                     : file.Count() >= 31 ? "DOOR.SYS (31 lines)"
                                          : "DOOR.SYS";
    // COMn: or COMn (no colon, as WWIV writes it); COM0:STDIO, COM0:SOCKETn, COM0:HANDLEn.
    const std::size_t colon = first.find(':');
    const std::string port =
        first.substr(3, colon == std::string::npos ? std::string::npos : colon - 3);
    // For "COM0:SOCKET5" port is "0" and this is "SOCKET5"; for "COM1:" it is empty. The line was
    // put in upper case above, so the comparisons below ignore case.
    const std::string after = colon == std::string::npos ? "" : first.substr(colon + 1);
    std::string why;
    const auto number = Number(port, 0, 255, why);
    if (!number) file.Not_This_File(1, "COM" + port + " is no port");
    // What follows the colon is looked at before the port number. Otherwise COM0:STDIO would be
    // taken for a local session because of its 0.
    if (after == "STDIO") {
        file.Connection(Link::Stdio, 1);
    } else if (after.starts_with("SOCKET") || after.starts_with("HANDLE")) {
        // SOCKET and HANDLE both have six letters, hence substr(6) for either. When no number
        // follows, the field keeps the reason and the connection falls back to the standard
        // handles.
        file.Whole_In(session.handle, 1, after.substr(6), 0, INT64_MAX);
        file.Connection(session.handle.value ? Link::Socket : Link::Stdio, 1);
    } else {
        file.Connection(*number == 0 ? Link::Local : Link::Stdio, 1);
    }
    file.Whole(session.baud, 2, 0, 1'000'000'000);
    file.Whole(session.node, 4, 0, 65535);
    file.Text(session.real_name, 10);
    file.Text(session.location, 11);
    // Line 14 is the password: never read.
    file.Whole(session.level, 15, 0, 1'000'000'000);
    Take_Minutes(file, session, 19, false);
    Take_Minutes(file, session, 18, true); // seconds, where given: the finer figure
    if (const auto graphics = file.Line(20); graphics && !graphics->empty()) {
        const std::string mode = Upper(*graphics);
        // RIP counts as ANSI too, so that a RIP caller gets both flags.
        file.Flag(session.ansi, 20, mode == "GR" || mode == "RIP");
        if (mode == "RIP") file.Flag(session.rip, 20, true);
    }
    file.Whole(session.height, 21, 1, 1000);
    file.Text(session.user, 26);
    file.Text(session.sysop, 35);
    file.Text(session.alias, 36);
}

void Door32_Sys(const Reader& file, Session& session) {
    session.format = "DOOR32.SYS";
    Field<long long> type;
    // Read into a local field because the number is not itself part of the session; it decides at
    // the end how handle and connection are understood.
    file.Whole(type, 1, 0, 4);
    if (!type.value)
        file.Not_This_File(1, "comm type " + file.Line(1).value_or("(none)") + " is not 0..4");
    // -1 is let through as a way of writing "no handle"; the switch below deals with it.
    file.Whole(session.handle, 2, -1, INT64_MAX);
    file.Whole(session.baud, 3, 0, 1'000'000'000);
    file.Text(session.bbs, 4);
    file.Text(session.user, 5);
    file.Text(session.real_name, 6);
    file.Text(session.alias, 7);
    file.Whole(session.level, 8, 0, 1'000'000'000);
    // WWIV writes seconds on line 9 (60 times the minutes); every other writer minutes.
    const bool wwiv = Upper(file.Line(4).value_or("")).find("WWIV") != std::string::npos;
    Take_Minutes(file, session, 9, wwiv);
    Field<long long> emulation;
    file.Whole(emulation, 10, 0, 4);
    // A readable 0 sets all three flags to no, whereas a missing or out-of-range number leaves
    // them unknown. From 1 to 4 ansi is yes, with 2 adding avatar and 3 adding rip.
    if (emulation.value) {
        file.Flag(session.ansi, 10, *emulation.value >= 1);
        file.Flag(session.avatar, 10, *emulation.value == 2);
        file.Flag(session.rip, 10, *emulation.value == 3);
    }
    file.Whole(session.node, 11, 0, 65535);
    switch (*type.value) {
    case 0:
        file.Connection(Link::Local, 1);
        session.handle = {};
        break;
    case 2:
    case 3: // RLogin, a socket like telnet's
    case 4:
        // Comm type 2 with handle -1 (or none) is the caller on standard handles.
        if (!session.handle.value || *session.handle.value <= 0) {
            file.Connection(Link::Stdio, file.Line(2) ? 2 : 1);
            session.handle = {};
        } else {
            file.Connection(Link::Socket, 1);
        }
        break;
    default: // 1: a serial line's handle
        // Connect passes this flag on with the handle, so the platform layer knows it is given a
        // serial line and not a socket. Without a handle above 0 the standard handles are used.
        session.serial = session.handle.value && *session.handle.value > 0;
        file.Connection(session.serial ? Link::Socket : Link::Stdio, 1);
        break;
    }
}

void Dorinfo_Def(const Reader& file, Session& session) {
    session.format = "DORINFOx.DEF";
    if (file.Count() < 4) file.Not_This_File(static_cast<int>(file.Count()) + 1, "too short");
    file.Text(session.bbs, 1);
    file.Joined(session.sysop, 2, 3);
    // The port line is what proves the format here, since the lines before it are free text.
    // "COM0" or "0" makes the session local.
    const auto port = Port_Of(file.Line(4).value_or(""));
    if (!port) file.Not_This_File(4, "no port (COMn)");
    file.Connection(*port == 0 ? Link::Local : Link::Stdio, 4);
    if (const auto speed = file.Line(5)) // "2400 BAUD,N,8,1": the number before the blank
        file.Whole_In(session.baud, 5, speed->substr(0, speed->find_first_of(" ,")), 0,
                      1'000'000'000);
    file.Joined(session.real_name, 7, 8);
    file.Text(session.location, 9);
    // Any text but "0" counts as ANSI; an empty line leaves the flag unknown.
    if (const auto graphics = file.Line(10); graphics && !graphics->empty())
        file.Flag(session.ansi, 10, *graphics != "0");
    file.Whole(session.level, 11, 0, 1'000'000'000);
    Take_Minutes(file, session, 12, false);
}

void Chain_Txt(const Reader& file, Session& session) {
    session.format = "CHAIN.TXT";
    std::string why;
    // The number is checked for its form alone; the line is stored below as text.
    if (!Number(file.Line(1).value_or(""), 0, INT64_MAX, why))
        file.Not_This_File(1, "no user number");
    file.Text(session.user, 1);
    file.Text(session.alias, 2);
    file.Text(session.real_name, 3);
    file.Whole(session.width, 9, 1, 1000);
    file.Whole(session.height, 10, 1, 1000);
    file.Whole(session.level, 11, 0, 1'000'000'000);
    if (const auto ansi = file.Line(14); ansi && !ansi->empty())
        file.Flag(session.ansi, 14, *ansi == "1");
    if (const auto remote = file.Line(15); remote && !remote->empty())
        file.Connection(*remote == "0" ? Link::Local : Link::Stdio, 15);
    // "    1234.00": seconds, padded, with decimals.
    const std::string seconds = file.Line(16).value_or("");
    // "1234.00" is cut at the point to "1234", giving 20 minutes with 1234 seconds kept. Without a
    // point the whole line is used.
    Take_Minutes(file, session, 16, true, std::string_view(seconds).substr(0, seconds.find('.')));
    // The word KB stands in place of a speed here; it is passed over so that baud reads as not
    // given instead of as a failed number.
    if (const auto baud = file.Line(20); baud && Upper(*baud) != "KB")
        file.Whole(session.baud, 20, 0, 1'000'000'000);
    file.Text(session.bbs, 22);
    file.Text(session.sysop, 23);
}

void Callinfo_Bbs(const Reader& file, Session& session) {
    session.format = "CALLINFO.BBS";
    if (file.Count() < 2 || file.Line(1)->empty()) file.Not_This_File(1, "no caller's name");
    file.Text(session.real_name, 1);
    file.Text(session.location, 3);
    file.Whole(session.level, 4, 0, 1'000'000'000);
    Take_Minutes(file, session, 5, false);
    // Anything that does not begin with M, in either case, counts as ANSI.
    if (const auto colour = file.Line(6); colour && !colour->empty())
        file.Flag(session.ansi, 6, !Upper(*colour).starts_with("M"));
    // Line 7 is the password: never read.
    file.Text(session.user, 8);
    Take_Minutes(file, session, 9, true);
    file.Whole(session.height, 23, 1, 1000);
    if (const auto where = file.Line(28); where && !where->empty())
        file.Connection(Upper(*where) == "LOCAL" ? Link::Local : Link::Stdio, 28);
    file.Whole(session.baud, 31, 0, 1'000'000'000);
    file.Whole(session.node, 35, 0, 65535);
}

void Sfdoors_Dat(const Reader& file, Session& session) {
    session.format = "SFDOORS.DAT";
    std::string why;
    if (!Number(file.Line(1).value_or(""), 0, INT64_MAX, why))
        file.Not_This_File(1, "no user number");
    file.Text(session.user, 1);
    file.Text(session.real_name, 2);
    // Line 3 is the password: never read.
    file.Whole(session.baud, 5, 0, 1'000'000'000);
    // The speed also tells the connection: 0 is local, any other number the standard handles. If
    // it cannot be read the connection stays unset, and Read_Session fills in the standard
    // handles.
    if (session.baud.value)
        file.Connection(*session.baud.value == 0 ? Link::Local : Link::Stdio, 5);
    Take_Minutes(file, session, 7, false);
    if (const auto ansi = file.Line(10); ansi && !ansi->empty())
        file.Flag(session.ansi, 10, Yes(ansi, {"TRUE"}));
    file.Whole(session.level, 11, 0, 1'000'000'000);
    file.Whole(session.node, 24, 0, 65535);
    file.Text(session.location, 32);
}

// Seconds since 1970 of an RFC 3339 time (2026-12-24T14:52:08+01:00, Z, a fraction allowed).
std::optional<long long> Rfc3339_Seconds(std::string_view text) {
    // Returns nothing when the digits would run past the end, so the fixed positions can be tried
    // before the length is known.
    auto digits = [&](std::size_t at, std::size_t n) -> std::optional<int> {
        if (at + n > text.size()) return std::nullopt;
        int value = 0;
        for (std::size_t i = at; i < at + n; ++i) {
            if (text[i] < '0' || text[i] > '9') return std::nullopt;
            value = value * 10 + (text[i] - '0');
        }
        return value;
    };
    const auto year = digits(0, 4), month = digits(5, 2), day = digits(8, 2), hour = digits(11, 2),
               minute = digits(14, 2), second = digits(17, 2);
    // The order of these tests matters: the length is checked before any separator is indexed. At
    // least 20 characters are needed because a zone must follow the 19 of date and time, which
    // also makes text[19] valid below. A second of 60 is accepted for leap seconds.
    if (!year || !month || !day || !hour || !minute || !second || text.size() < 20 ||
        text[4] != '-' || text[7] != '-' ||
        (text[10] != 'T' && text[10] != 't' && text[10] != ' ') || text[13] != ':' ||
        text[16] != ':' || *month < 1 || *month > 12 || *day < 1 || *day > 31 || *hour > 23 ||
        *minute > 59 || *second > 60)
        return std::nullopt;
    std::size_t at = 19;
    if (text[at] == '.') {
        ++at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9')
            ++at;
    }
    // Seconds the written time is ahead of UTC: +01:00 gives 3600, -05:00 gives -18000. It is
    // subtracted at the end.
    long long offset = 0;
    if (at < text.size() && (text[at] == 'Z' || text[at] == 'z')) {
        ++at;
    } else if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        const auto oh = digits(at + 1, 2), om = digits(at + 4, 2);
        if (!oh || !om || at + 3 >= text.size() || text[at + 3] != ':') return std::nullopt;
        offset = (text[at] == '-' ? -1 : 1) * (*oh * 3600LL + *om * 60LL);
        at += 6;
    } else {
        return std::nullopt;
    }
    // Anything left after the zone makes the whole time invalid.
    if (at != text.size()) return std::nullopt;
    // Days from 1970-01-01 to the civil date, in eras of 400 years from March.
    const int y = *year - (*month <= 2 ? 1 : 0);
    // Rounds down for negative years too: January of year 0 has y = -1, which gives era -1 and
    // year_of_era 399 rather than a negative year.
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int year_of_era = y - era * 400;
    // Counting from March puts the leap day at the end of the year, so month lengths follow one
    // formula. December is month 9: (153 * 9 + 2) / 5 = 275 days before it, and the 24th gives day
    // 298.
    const int day_of_year = (153 * (*month + (*month > 2 ? -3 : 9)) + 2) / 5 + *day - 1;
    const int day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    // 146097 is the days in 400 years, 719468 those from 0000-03-01 to 1970-01-01. For 2026-12-24:
    // era 5, year 26, day_of_era 9490 + 6 - 0 + 298 = 9794, so 730485 + 9794 - 719468 = 20811
    // days.
    const long long days = static_cast<long long>(era) * 146097 + day_of_era - 719468;
    // For 14:52:08+01:00 on that day: 20811 * 86400 + 53528 - 3600 = 1798120328.
    return days * 86400 + *hour * 3600LL + *minute * 60LL + *second - offset;
}

void Bbsdev_Drp(const Reader& file, Session& session) {
    session.format = "BBSDEV.DRP";
    // Any 1.x is accepted; a different major version is refused, since its lines could mean
    // something else.
    if (!file.Line(1) || !file.Line(1)->starts_with("1."))
        file.Not_This_File(1, "no format version 1.x");
    const std::string type = Upper(file.Line(2).value_or(""));
    const std::string parameters = file.Line(3).value_or("");
    if (type == "LOCAL") {
        file.Connection(Link::Local, 2);
    } else if (type == "SOCKET") {
        // A handle handed over, or a loop-back address and port the BBS listens on.
        const std::size_t colon = parameters.rfind(':');
        // The last colon separates the port, which keeps "[::1]:5000" whole as host "[::1]" and
        // port 5000.
        if (colon != std::string::npos) {
            const std::string host = parameters.substr(0, colon);
            if (host == "127.0.0.1" || host == "localhost" || host == "[::1]") {
                file.Whole_In(session.port, 3, parameters.substr(colon + 1), 1, 65535);
                if (session.port.value) file.Connection(Link::Loopback, 3);
            } else {
                // Another host is not connected to: the port stays without a value, the reason is
                // kept for the report, and the connection is left unset here.
                session.port.origin = file.At(3);
                session.port.why_not = "not a loop-back address";
            }
        } else {
            file.Whole_In(session.handle, 3, parameters, 0, INT64_MAX);
            if (session.handle.value) file.Connection(Link::Socket, 3);
        }
    } else if (type == "STDIO" || type == "FOSSIL" || type == "SERIAL") {
        file.Connection(Link::Stdio, 2);
    }
    file.Text(session.alias, 4);
    file.Text(session.user, 5);
    file.Whole(session.width, 6, 1, 1000);
    file.Whole(session.height, 7, 1, 1000);
    if (const auto ansi = file.Line(8); ansi && !ansi->empty())
        file.Flag(session.ansi, 8, Yes(ansi, {"Y"}));
    if (const auto rip = file.Line(9); rip && !rip->empty())
        file.Flag(session.rip, 9, Yes(rip, {"Y"}));
    if (const auto logoff = file.Line(11); logoff && !logoff->empty()) {
        if (const auto at = Rfc3339_Seconds(*logoff)) {
            // The file gives a time of day, so the wall clock is needed at this one point. What
            // remains is a length of time, which Begin_Deadline adds to the steady clock, so later
            // changes of the system time do not move the end.
            const long long left = *at - static_cast<long long>(std::time(nullptr));
            // A logoff time already past gives 0, and one very far off is held to Most_Minutes.
            const long long seconds = std::clamp(left, 0LL, Most_Minutes * 60);
            file.Minutes(seconds / 60, 11, seconds);
        } else {
            session.minutes_left.origin = file.At(11);
            session.minutes_left.why_not = "not an RFC 3339 time";
        }
    }
    file.Text(session.encoding, 12);
    file.Text(session.bbs, 15);
    file.Text(session.sysop, 16);
    // The word SYSOP may stand in place of a number and is stored as level 255.
    if (Upper(file.Line(17).value_or("")) == "SYSOP") {
        session.level.value = 255;
        session.level.origin = file.At(17);
    } else {
        file.Whole(session.level, 17, 0, 1'000'000'000);
    }
    file.Whole(session.node, 18, 0, 65535);
}

// The order is a ranking: Find_Drop_File compares these values and prefers the earlier kind among
// files written at about the same time. Moving an entry changes which file a door reads.
enum class Kind { Door32, Bbsdev, Door, Dorinfo, Chain, Sfdoors, Callinfo };

// The kind of drop file a name is (its last component, any case).
std::optional<Kind> Kind_Of(std::string_view name) {
    // Both separators are looked for on every platform, because a path may come from a BBS's
    // command line in either style.
    const std::size_t slash = name.find_last_of("/\\");
    const std::string base = Upper(slash == std::string_view::npos ? name : name.substr(slash + 1));
    if (base == "DOOR32.SYS") return Kind::Door32;
    if (base == "BBSDEV.DRP") return Kind::Bbsdev;
    if (base == "DOOR.SYS") return Kind::Door;
    if (base == "CHAIN.TXT") return Kind::Chain;
    if (base == "SFDOORS.DAT") return Kind::Sfdoors;
    if (base == "CALLINFO.BBS") return Kind::Callinfo;
    // Seven letters, a mark of one or two characters and the four of ".DEF" make 12 or 13.
    // Dorinfo_For relies on these limits when it cuts the mark out.
    if (base.starts_with("DORINFO") && base.ends_with(".DEF") && base.size() >= 12 &&
        base.size() <= 13)
        return Kind::Dorinfo;
    return std::nullopt;
}

// The DORINFO names a node may have, as the BBSes name them.
bool Dorinfo_For(std::string_view base, std::optional<long long> node) {
    // For "DORINFO1A.DEF", 13 characters long, this takes 13 - 11 = 2 characters from position 7:
    // "1A". The name must have passed Kind_Of; a shorter one would make the subtraction wrap.
    const std::string mark = Upper(base.substr(7, base.size() - 11));
    // With no node known, a DORINFO file of any mark will do.
    if (!node) return true;
    const long long n = *node;
    // The mark 1 suits every node. The other names differ because numbering schemes disagree from
    // node 10 on: node 10 may be 0 or A, node 11 B or A, and node 26 Q, P or, in hexadecimal, 1A.
    std::vector<std::string> names = {"1"};
    if (n >= 1 && n <= 9) names.push_back(std::to_string(n));
    if (n == 10) names.push_back("0");
    if (n >= 10 && n <= 35) names.push_back(std::string(1, static_cast<char>('A' + (n - 10))));
    if (n >= 11 && n <= 36) names.push_back(std::string(1, static_cast<char>('A' + (n - 11))));
    char hex[16];
    std::snprintf(hex, sizeof hex, "%llX", n);
    names.push_back(hex);
    return std::find(names.begin(), names.end(), mark) != names.end();
}

// Going through u8string makes the path read its bytes as UTF-8; from a plain string, Windows
// would take them in its own code page. Name_Of below is the way back.
std::filesystem::path Path_Of(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Name_Of(const std::filesystem::path& path) {
    const std::u8string utf8 = path.u8string();
    return std::string(utf8.begin(), utf8.end());
}

// The sysop at the console, with a caller to play.
Session Local_Session() {
    Session session;
    session.format = "local";
    // Marks each value as made up here. The screen unit's header says that such a value counts as
    // not said, so the terminal is still asked.
    const Origin chosen{{}, 0, "default"};
    session.alias = {"Sysop", chosen, {}};
    session.real_name = {"Local Sysop", chosen, {}};
    session.location = {"the console", chosen, {}};
    session.level = {100, chosen, {}};
    session.node = {1, chosen, {}};
    session.connection = {Link::Local, chosen, {}};
    session.ansi = {true, chosen, {}};
    session.minutes_left = {60, chosen, {}};
    return session;
}

// The time keeping of the connected session (its deadline is the host's read deadline): the
// lowest warning given.
long long warned_at = 0; // minutes: 0 before any warning

// Whole minutes, a part of one counted as one: 60 at the start of an hour, 0 once passed.
long long Minutes_To(Clock::time_point deadline) {
    // The cast drops parts of a second, then adding 59 rounds up to minutes: 3600 seconds give 60,
    // 61 give 2, 1 gives 1.
    const auto left = std::chrono::duration_cast<std::chrono::seconds>(deadline - Clock::now());
    return left.count() <= 0 ? 0 : (left.count() + 59) / 60;
}

// Before a question: a line when the time left has come down to 5, 2 or 1 minutes.
void Warn_Of_Time() {
    // Zero is the platform's sign for no deadline, the same that Keep_Time sets. Other values are
    // milliseconds on the steady clock and are turned back into a time point below.
    const long long deadline_ms = platform::Read_Deadline();
    if (deadline_ms == 0) return;
    const long long left = Minutes_To(Clock::time_point{std::chrono::milliseconds(deadline_ms)});
    // The marks are tried from the lowest, so one call writes at most one warning. With 4 minutes
    // left, 1 and 2 do not apply and 5 does: the line says 4 and warned_at becomes 5. At 3 minutes
    // nothing is written; at 2 the next warning comes.
    for (const long long mark : {1LL, 2LL, 5LL}) {
        if (left > mark || left == 0 || (warned_at != 0 && warned_at <= mark)) continue;
        warned_at = mark;
        TextMVD::Put_Line(left == 1 ? std::string(One_Minute_Left)
                                    : "You have " + std::to_string(left) + " minutes left.");
        return;
    }
}

void Keep_Time(std::optional<Clock::time_point> deadline) {
    platform::Set_Read_Deadline(deadline ? std::chrono::duration_cast<std::chrono::milliseconds>(
                                               deadline->time_since_epoch())
                                               .count()
                                         : 0);
}

void Begin_Deadline(Session& session) {
    // The exact seconds go first, as the minutes were rounded down from them. With neither known
    // the deadline stays unset, which means no limit.
    if (session.seconds_left)
        session.deadline = Clock::now() + std::chrono::seconds(*session.seconds_left);
    else if (session.minutes_left.value)
        session.deadline = Clock::now() + std::chrono::minutes(
                                              std::min(*session.minutes_left.value, Most_Minutes));
}

} // namespace

std::string Origin::Text() const {
    if (!file.empty()) {
        const std::size_t slash = file.find_last_of("/\\");
        return (slash == std::string::npos ? file : file.substr(slash + 1)) + " line " +
               std::to_string(line);
    }
    return other.empty() ? "-" : other;
}

std::string_view Name_Of(Link link) {
    static constexpr std::array<std::string_view, 4> names = {"local", "stdio", "socket",
                                                              "loopback"};
    // The value of link is the index, so the names must stand in the order of Link's enumerators,
    // and a new one needs its name added here.
    return names[static_cast<std::size_t>(link)];
}

void Start() {
    Identification = lang::Identification_Line("SessMV v1.00", 64);
    Unit.Start();
}

Door_Words Parse_Door_Words(const std::vector<std::string>& words) {
    Unit.Require();
    Door_Words door;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        // A lone "-" or "/" is too short to be a flag and goes to the door's own words.
        const bool flag = word.size() >= 2 && (word[0] == '-' || word[0] == '/');
        const char letter =
            flag ? static_cast<char>(std::toupper(static_cast<unsigned char>(word[1]))) : '\0';
        if (!flag || std::string_view("DNHLTP").find(letter) == std::string_view::npos) {
            door.rest.push_back(word);
            continue;
        }
        // -L takes no value, so it counts just when it stands alone; a longer word beginning with
        // -L is left for the door below.
        if (letter == 'L' && word.size() == 2) {
            door.local = true;
            continue;
        }
        if (letter == 'L') {
            door.rest.push_back(word);
            continue;
        }
        std::string value = word.substr(2);
        // The value may be joined on (-N3) or be the next word (-N 3).
        if (value.empty()) {
            if (i + 1 == words.size()) {
                door.errors.push_back(word + ": no value follows");
                continue;
            }
            // The next word is consumed whatever it looks like: "-N -L" tries to read "-L" as the
            // node, reports it as not a number, and does not set local.
            value = words[++i];
        }
        if (letter == 'D') {
            door.drop = value;
            continue;
        }
        std::string why;
        // A handle may be 0 or more, the others start at 1. The port ends at 65535, and
        // Most_Minutes bounds both the minutes and the node.
        const auto number = Number(Trimmed(value), letter == 'H' ? 0 : 1,
                                   letter == 'H'   ? INT64_MAX
                                   : letter == 'P' ? 65535
                                                   : Most_Minutes,
                                   why);
        if (!number) {
            door.errors.push_back(std::string(1, '-') + letter + " " + value + ": " + why);
            continue;
        }
        (letter == 'N'   ? door.node
         : letter == 'H' ? door.handle
         : letter == 'T' ? door.minutes
                         : door.port) = *number;
    }
    return door;
}

Session Parse_Drop_File(std::string_view name, std::string_view bytes) {
    Unit.Require();
    const auto kind = Kind_Of(name);
    // The name alone picks the parser; the content is then checked against it, first by
    // Require_Text and then by the parser itself.
    if (!kind) throw lang::Use_Error(std::string(name) + " is the name of no drop file");
    if (bytes.size() > Largest_Drop_File)
        throw lang::Data_Error(std::string(name) + " is longer than any drop file");
    Session session;
    const Reader file{std::string(name), bytes, session};
    // Comes before any parser, so that a binary file is refused before its bytes can end up in
    // session fields.
    file.Require_Text(bytes);
    switch (*kind) {
    case Kind::Door32:
        Door32_Sys(file, session);
        break;
    case Kind::Bbsdev:
        Bbsdev_Drp(file, session);
        break;
    case Kind::Door:
        Door_Sys(file, session);
        break;
    case Kind::Dorinfo:
        Dorinfo_Def(file, session);
        break;
    case Kind::Chain:
        Chain_Txt(file, session);
        break;
    case Kind::Sfdoors:
        Sfdoors_Dat(file, session);
        break;
    case Kind::Callinfo:
        Callinfo_Bbs(file, session);
        break;
    }
    // The clock starts when the file is parsed, not at Connect, so time spent between the two
    // counts against the caller.
    Begin_Deadline(session);
    return session;
}

std::string Find_Drop_File(const std::string& directory, std::optional<long long> node) {
    Unit.Require();
    struct Found {
        std::string name;
        Kind kind;
        std::filesystem::file_time_type written;
    };
    std::vector<Found> found;
    std::error_code error;
    // The forms taking an error code are used, so a directory that cannot be read ends the loop
    // instead of throwing; the files found until then still count.
    for (std::filesystem::directory_iterator entry(Path_Of(directory), error), end;
         !error && entry != end; entry.increment(error)) {
        const std::string base = Name_Of(entry->path().filename());
        const auto kind = Kind_Of(base);
        // The node filters just the DORINFO names, as they alone carry a node mark.
        if (!kind || (*kind == Kind::Dorinfo && !Dorinfo_For(base, node))) continue;
        std::error_code status_error;
        if (!entry->is_regular_file(status_error)) continue;
        found.push_back({Name_Of(entry->path()), *kind, entry->last_write_time(status_error)});
    }
    // Must come before max_element, whose result for an empty list could not be dereferenced.
    if (found.empty()) return {};
    // The newest, and any written within ten seconds of it; of those, the first kind.
    const auto newest =
        std::max_element(found.begin(), found.end(), [](const Found& a, const Found& b) {
            return a.written < b.written;
        })->written;
    const Found* best = nullptr;
    for (const Found& file : found) {
        // A DOOR32.SYS 8 seconds older than the newest file, a DOOR.SYS, is still considered and
        // wins by kind; at 11 seconds it would be left out as an older call's. The newest file
        // itself passes this test, so best is set when the loop ends.
        if (newest - file.written > std::chrono::seconds(10)) continue;
        // The name settles a tie within one kind, so the choice does not depend on the order in
        // which the directory lists its files.
        if (best == nullptr || file.kind < best->kind ||
            (file.kind == best->kind && file.name < best->name))
            best = &file;
    }
    return best->name;
}

Session Read_Session(const Door_Words& words) {
    Unit.Require();
    Session session;
    const Origin command{{}, 0, "command line"};
    std::string file;
    // The sources in order: -L skips every file, then -D, then the environment's BBSDEV_DRP, then
    // a search of the working directory.
    if (!words.local) {
        if (words.drop) {
            std::error_code error;
            if (std::filesystem::is_directory(Path_Of(*words.drop), error)) {
                file = Find_Drop_File(*words.drop, words.node);
                if (file.empty()) throw lang::Name_Error("no drop file in " + *words.drop);
            } else {
                file = *words.drop;
            }
        } else if (const auto named = platform::Environment_Value("BBSDEV_DRP");
                   named && !named->empty()) {
            file = *named;
        } else {
            file = Find_Drop_File(".", words.node);
            // Having no file is an error just when input is not a terminal and neither handle nor
            // port was given. In the other cases the local session stands in, with any handle or
            // port laid over it below.
            if (file.empty() && !platform::Input_Is_Terminal() && !words.handle && !words.port)
                throw lang::Name_Error(
                    "no drop file in the working directory (-D names one, -L plays locally)");
        }
    }
    if (file.empty()) {
        session = Local_Session();
    } else {
        // Checked before reading, so a wrong name is reported as such and the file is not opened.
        if (!Kind_Of(file)) throw lang::Use_Error(file + " is the name of no drop file");
        const std::string bytes = lang::Read_Small_File(file, Largest_Drop_File);
        session = Parse_Drop_File(file, bytes);
    }
    // From here the command line is laid over what was read, and its origin replaces the file's.
    if (words.node) session.node = {*words.node, command, {}};
    if (words.local) session.connection = {Link::Local, command, {}};
    if (words.handle) {
        session.handle = {*words.handle, command, {}};
        session.connection = {Link::Socket, command, {}};
    }
    // Set after the handle, so when both are given the loop-back port decides the connection.
    if (words.port) {
        session.port = {*words.port, command, {}};
        session.connection = {Link::Loopback, command, {}};
    }
    if (!session.connection.value) session.connection = {Link::Stdio, {{}, 0, "default"}, {}};
    if (words.minutes) {
        // The command line can shorten the time but not lengthen it: against 30 minutes from the
        // file, 20 replaces them and 45 changes nothing.
        if (!session.minutes_left.value || *words.minutes < *session.minutes_left.value) {
            session.minutes_left = {*words.minutes, command, {}};
            // The seconds belong to the figure just replaced and would contradict the new one.
            session.seconds_left.reset();
        }
        Set_Time_Limit(session, *words.minutes);
    }
    return session;
}

std::optional<long long> Minutes_Left(const Session& session) {
    if (!session.deadline) return std::nullopt;
    return Minutes_To(*session.deadline);
}

void Set_Time_Limit(Session& session, long long minutes) {
    const auto wanted = Clock::now() + std::chrono::minutes(std::clamp(minutes, 0LL, Most_Minutes));
    // Moves the deadline earlier or sets a first one, and ignores a later time. A limit of 0 ends
    // the time at once.
    if (!session.deadline || wanted < *session.deadline) session.deadline = wanted;
    if (keeping_time) Keep_Time(session.deadline);
}

bool Time_Is_Up() {
    return platform::Time_Ended();
}

bool Idle_Ended() {
    return platform::Standard_Keyboard().Idle_Ended();
}

void Connect(const Session& session) {
    Unit.Require();
    // The time keeping: every read ends at the deadline; the warnings come before questions.
    keeping_time = true;
    // A new connection starts without any warning given, so each mark can be announced again.
    warned_at = 0;
    Keep_Time(session.deadline);
    lang::Set_Before_Question(Warn_Of_Time);
    platform::Set_Idle_Warning(Still_There_Seconds, std::string(Still_There));
    // Local and Stdio need nothing more, as the standard handles already lead to the caller. The
    // other two replace those handles, and what is written afterwards goes over the new link.
    const Link link = session.connection.value.value_or(Link::Stdio);
    if (link == Link::Socket) {
        if (!session.handle.value) throw lang::Use_Error("no socket handle given");
        // serial tells the platform layer how to treat the handle; Door32_Sys sets it for a serial
        // line.
        lang::Check(platform::Use_Handle_As_Standard(*session.handle.value, session.serial),
                    "handle " + std::to_string(*session.handle.value) + " is no socket");
    } else if (link == Link::Loopback) {
        if (!session.port.value) throw lang::Use_Error("no loop-back port given");
        lang::Check(platform::Connect_Loopback_As_Standard(static_cast<int>(*session.port.value)),
                    "nothing listens on the loop-back port " + std::to_string(*session.port.value));
    }
}

std::string Shown(std::string_view bytes) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string value;
    // Becomes true for an empty text or one holding a blank; the result is then put in quotes so
    // that its ends can be seen.
    bool blank = bytes.empty();
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        // Quote and backslash are written as codes as well, so neither can be confused with the
        // marks this function adds. The byte 130 comes out as \x82.
        if (byte < 32 || byte >= 127 || byte == '"' || byte == '\\') {
            value += "\\x";
            value += hex[byte >> 4];
            value += hex[byte & 15];
        } else {
            blank = blank || byte == ' ';
            value += c;
        }
    }
    return blank ? '"' + value + '"' : value;
}

namespace {

template <class T> std::string Value_Text(const Field<T>& field) {
    if (!field.value) return "-";
    // if constexpr compiles just the branch that fits T, which is needed because to_string would
    // not compile for a string. Whatever is not text, flag or link is taken as a number.
    if constexpr (std::is_same_v<T, std::string>)
        return Shown(*field.value);
    else if constexpr (std::is_same_v<T, bool>)
        return *field.value ? "yes" : "no";
    else if constexpr (std::is_same_v<T, Link>)
        return std::string(Name_Of(*field.value));
    else
        return std::to_string(*field.value);
}

template <class T> void Show(std::string_view name, const Field<T>& field) {
    std::string line = std::string(name) + "=" + Value_Text(field);
    line += "  # " + field.origin.Text();
    if (!field.value && !field.why_not.empty()) line += " (" + field.why_not + ")";
    TextMVD::Put_Line(line);
}

} // namespace

void Negotiate_Telnet() {
    Unit.Require();
    // Telnet's IAC WILL ECHO and IAC WILL SUPPRESS-GO-AHEAD: together they ask the client to stop
    // echoing by itself and to send keys as they are typed. The bytes are sent without waiting for
    // an answer.
    constexpr std::string_view will_echo = "\xff\xfb\x01", will_suppress_go_ahead = "\xff\xfb\x03";
    TextMVD::Put_Bytes(std::string(will_echo) + std::string(will_suppress_go_ahead));
}

void Demonstrate(const std::vector<std::string>& words) {
    Unit.Require();
    const Door_Words door = Parse_Door_Words(words);
    for (const auto& error : door.errors)
        TextMVD::Put_Line("ignored: " + error);
    Session session = Read_Session(door);
    // Has to come before the report, so that the lines below reach the caller over the session's
    // own link.
    Connect(session);
    TextMVD::Put_Line("format=" + session.format);
    Show("alias", session.alias);
    Show("real_name", session.real_name);
    Show("location", session.location);
    Show("user", session.user);
    Show("level", session.level);
    Show("node", session.node);
    Show("connection", session.connection);
    Show("handle", session.handle);
    Show("baud", session.baud);
    Show("ansi", session.ansi);
    Show("rip", session.rip);
    Show("width", session.width);
    Show("height", session.height);
    Show("encoding", session.encoding);
    // A copy, so that the time remaining now can be shown with the origin of the first figure
    // while the session keeps what it was given.
    Field<long long> left = session.minutes_left;
    left.value = Minutes_Left(session);
    Show("minutes_left", left);
    Show("bbs", session.bbs);
    Show("sysop", session.sysop);
    ConsMVD::Ask_Yes_No("Is this what the BBS meant? ", true);
}

void Demonstrate() {
    Demonstrate({});
}

} // namespace SessMV
