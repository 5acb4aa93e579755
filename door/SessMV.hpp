// SessMV: the caller's session, as the BBS that started the door describes it.
//
// Every BBS tells a door who the caller is, how long they may stay and how they are connected
// through a drop file. A door reads it once at its start:
//
//     int main(int argc, char** argv) {
//         return Morvel::Run(argc, argv, [](const std::vector<std::string>& words) {
//             const SessMV::Door_Words door = SessMV::Parse_Door_Words(words);
//             SessMV::Session session = SessMV::Read_Session(door);
//             SessMV::Connect(session); // both consoles now talk to the caller's connection
//             ConsMVD::Put_Line("Hello, " + session.alias.value.value_or("caller") + "!");
//             ...
//         });
//     }
//
// The drop files read, each by its own name in any letter case:
//   DOOR.SYS      the 52-line form, the 31-line original, and the short six-line form;
//   DOOR32.SYS    11 lines (comm type, handle, baud, BBS, user number, real name, alias, level,
//                 minutes, emulation, node);
//   DORINFOx.DEF  13 lines; x is the node as every BBS names it: 1..9, 0 for node 10, A..Z
//                 (either case) for nodes 10..35 or 11..36, the node in hexadecimal, or 1;
//   CHAIN.TXT     the first 30 lines (the only old file with a screen width and height);
//   CALLINFO.BBS  the lines it is read for (name, location, level, minutes, colour, port);
//   SFDOORS.DAT   the lines it is read for (user number, name, baud, minutes, ANSI, level, node);
//   BBSDEV.DRP    19 lines, named by the environment variable BBSDEV_DRP.
//
// Read tolerantly: CR LF, LF, CR or mixed line ends; Ctrl-Z and whatever follows it dropped;
// blanks around values dropped; extra lines ignored; a value on a missing line is "not given";
// a number that is out of range or not a number is "not given" too, and why_not says why. A
// file that is no drop file of its kind at all (its first line cannot be that file's), a
// missing file, a FIFO, a device or a directory named as a file is a kit failure naming the file
// (and the line): name_error for a missing one, use_error for one that is not a plain file,
// data_error for one that is not a drop file. Nothing ever waits on a file. Password lines are
// skipped: a password is never kept, logged or shown.
//
// What the writers really write, where it can be told apart from the format:
//   DOOR.SYS line 1 "COMn" without its colon (WWIV) is a port all the same, and "COM0:STDIO",
//     "COM0:SOCKETn", "COM0:HANDLEn" name standard handles or a handle;
//   DOOR32.SYS line 9 is seconds, not minutes, when line 4 names WWIV; comm type 2 with handle
//     -1 (or 0) means standard handles, not a socket;
//   DORINFOx.DEF line 10: anything but 0 is ANSI (RBBS writes 2, the QuickBBS family 1);
//   CHAIN.TXT line 16 "   1234.00" (seconds, padded, with decimals) is 1234 seconds;
//   CALLINFO.BBS line 29 "COMn" or a bare port number;
//   CALLINFO.BBS line 6 and SFDOORS.DAT line 10: "COLOR"/"TRUE" is ANSI.
// Where the facts disagree (SFDOORS.DAT line 15, CHAIN.TXT lines 12 and 13), those lines are
// not read.
//
// The door words (Parse_Door_Words): -D FILE|DIR the drop file, or the directory to look in;
// -N NODE; -H HANDLE a socket handle or descriptor handed over; -L a local session; -T MINUTES
// the most time the door gives the caller; -P PORT a loop-back port the BBS listens on. A word
// may be joined to its value (-D/bbs/node1) and the letters are either case. The other words are
// the door's own.
//
// Where the drop file is looked for, when -D names no file: the directory -D names, else the
// file BBSDEV_DRP names, else the working directory. Of the known names found there, the newest
// is taken, with any written within ten seconds of it; among those, the first of DOOR32.SYS,
// BBSDEV.DRP, DOOR.SYS, DORINFOx.DEF, CHAIN.TXT, SFDOORS.DAT, CALLINFO.BBS. With no drop file
// and -L (or no drop file at all when the standard input is a terminal: a sysop trying the door
// by hand), the session is local with a sample caller ("Local Sysop", level 100, 60 minutes,
// ANSI): every value's origin then says "default".
//
// The time the caller must leave is kept as a deadline on the monotonic clock, from the minutes
// or seconds the file gives (BBSDEV.DRP: its logoff time), lowered by -T; Set_Time_Limit may
// lower it further, never raise it. Minutes_Left shows it. Once Connect has run, the kit keeps
// that time for the door: before the next question of either console once 5, 2 and 1 minutes
// are left it writes one line, "You have 5 minutes left." ("You have 1 minute left."; the
// minutes actually left when a question comes later than that), never between the keys of an
// answer; at the deadline every read of either console ends with end_error whose message is
// "time limit" (a hang-up's says "standard input", and Idle_Ended tells the idle limit). Under
// an idle limit (Morvel::Set_Idle_Limit) the caller is asked "Are you still there?" on a line of
// its own ten seconds before the limit ends the wait, once in each wait.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lang/Units.hpp"

namespace SessMV {

void Start();
extern lang::Unit Unit;

extern std::string Identification; // 64 characters, "SessMV v1.00 " first

// Where a value came from: a drop file's line, or "command line", "environment", "default".
struct Origin {
    std::string file; // the drop file as it was named or found; empty when not from a file
    int line = 0;     // 1-based
    std::string other;
    // "DOOR.SYS line 10", "command line", "default"; "-" when the value was never given.
    std::string Text() const;
};

template <class T> struct Field {
    std::optional<T> value;
    Origin origin;
    std::string why_not; // a value that was there but could not be taken: why
};

enum class Link {
    Local,    // no caller's connection: the sysop at the console
    Stdio,    // the caller on standard input and output
    Socket,   // an inherited socket (a POSIX descriptor, a Windows SOCKET), in handle
    Loopback, // a loop-back port the BBS listens on, in port
};
std::string_view Name_Of(Link link); // "local", "stdio", "socket", "loopback"

struct Session {
    std::string format; // "DOOR.SYS (52 lines)", "DOOR32.SYS", ..., "local"
    Field<std::string> alias, real_name, location, user, bbs, sysop, encoding;
    Field<long long> level, node, baud, width, height, handle, port;
    Field<Link> connection;
    Field<bool> ansi, avatar, rip;
    Field<long long> minutes_left;         // as the session began
    std::optional<long long> seconds_left; // the same, where the file gives it in seconds
    bool serial = false;                   // handle is a serial line's (DOOR32.SYS comm type 1)
    std::optional<std::chrono::steady_clock::time_point> deadline;
};

struct Door_Words {
    std::optional<std::string> drop; // -D
    std::optional<long long> node, handle, minutes, port;
    bool local = false;
    std::vector<std::string> rest;   // the words the door kit did not take, in order
    std::vector<std::string> errors; // words it took but could not read ("-N x: not a number")
};

// The door kit's words of the command line, and the rest.
Door_Words Parse_Door_Words(const std::vector<std::string>& words);

// A drop file's bytes as the file of that name (its last path component, any case) holds them.
// data_error when it cannot be that file; use_error for a name that is no drop file's.
Session Parse_Drop_File(std::string_view name, std::string_view bytes);

// The drop file to read in a directory for a node (the rules above); empty when none is there.
std::string Find_Drop_File(const std::string& directory, std::optional<long long> node);

// The whole session for the door words: found, read, the words applied. name_error when no drop
// file is found and the session cannot be local.
Session Read_Session(const Door_Words& words);

// Minutes until the deadline (a part of one counted as one, 0 once passed); nothing when there
// is none.
std::optional<long long> Minutes_Left(const Session& session);
// Lowers the deadline to minutes from now; a later time than the BBS's is ignored.
void Set_Time_Limit(Session& session, long long minutes);

// After a read ended with end_error: whether it was the deadline (the caller's time is up) or
// the idle limit, rather than a hang-up; a door may then save the caller's game and say goodbye.
bool Time_Is_Up();
bool Idle_Ended();

// Makes the session's connection the one both consoles read and write: an inherited socket or
// a loop-back connection becomes standard input and output (connected once, here). A handle
// that is not a socket, or a port nothing listens on, is use_error; local and stdio change
// nothing. Starts the time keeping above.
void Connect(const Session& session);

// For a door that owns the caller's telnet connection itself (started by a listener, with no
// BBS in between): asks the caller's telnet client to leave the echo to the door and to send
// each key as it is typed (WILL ECHO, WILL SUPPRESS-GO-AHEAD), so the caller no longer sees
// every answer twice. The client's replies are dropped with the other telnet commands. Never
// sent unless a door calls it: a BBS has negotiated its own connection already.
void Negotiate_Telnet();

// Shows every value of the session found from the door words, NAME=VALUE  # ORIGIN, one a line,
// then asks one yes/no question over the session's connection.
void Demonstrate();
void Demonstrate(const std::vector<std::string>& words);

// A value as the charge log writes one: bytes below 32 and from 127 up, the double quote and the
// backslash as \xHH (two lower-case hex digits); quoted when it holds a blank or is empty.
std::string Shown(std::string_view bytes);

} // namespace SessMV
