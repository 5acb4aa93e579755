// Keys and edited lines from an input descriptor, with echo to an output descriptor.
//
// Input is read one byte at a time, so nothing beyond the caller's answer is taken from a
// shared connection. Telnet commands in the stream are dropped whole before the key rules see
// the bytes; nothing is ever answered back. A terminal is put in key mode (non-canonical, no
// echo, CR arriving as CR, flow control off, signals and output processing left alone) at the
// first read, or earlier by Enter_Key_Mode, and kept so between reads: keys typed ahead are then
// judged exactly as the same bytes on a pipe. Its saved settings come back when the keyboard
// is destroyed (for the standard keyboard: at exit) and when a signal ends the program. The
// first time any keyboard puts a terminal in key mode the terminal guards below are installed,
// so a program that never called platform::Initialize gives its terminal back too.
//
// A hang-up in any form (a read of 0 bytes, EIO from a terminal, a reset connection, SIGHUP once
// the guards are installed) is Fault::End, at once and on every later read. So is a wait for a
// byte that outlasts the idle limit, when one is set.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/Host.hpp"

namespace platform {

// A terminal's cursor-position report, ESC [ row ; column R (one to four digits each), picked
// out of input bytes fed one at a time.
class Report_Reader {
  public:
    enum class Step {
        Held,   // the byte may belong to a report: it is held
        Report, // a report has ended: Row() and Column() tell it
        Keys,   // no report: Take_Keys() gives the bytes that were held and this one, in order
                // (but an ESC that may begin the next report, which stays held)
    };
    Step Feed(unsigned char byte);
    int Row() const { return row_; }
    int Column() const { return column_; }
    std::string Take_Keys();
    // The start of a report held when the feeding stops; the reader is then ready for a new one.
    std::string Take_Held();

  private:
    enum class State { Start, Bracket, Row, Column };
    State state_ = State::Start;
    std::string held_, keys_;
    int row_ = 0, column_ = 0;
    int digits_ = 0; // of the number being read
};

class Keyboard {
  public:
    Keyboard(int in_fd, int echo_fd);
    // Drops the rest of the last ENTER when it is already waiting, then gives a terminal its
    // saved settings back.
    ~Keyboard();
    Keyboard(const Keyboard&) = delete;
    Keyboard& operator=(const Keyboard&) = delete;

    // On a terminal: key mode from now on (nothing happens on other inputs, or when it is on).
    void Enter_Key_Mode();
    // The terminal's saved settings again, until the next Enter_Key_Mode or key read.
    void Leave_Key_Mode();
    // Forgets what the last reads left half-judged (a byte given back or read after ESC, the
    // rest of an ENTER), as a keyboard made anew would; the terminal's mode stays.
    void Forget_Input() {
        after_cr_ = false;
        has_pending_ = false;
        has_char_pending_ = false;
        type_ahead_.clear();
        late_reports_ = 0;
        late_reader_ = Report_Reader();
    }

    // Reads of the terminal's own answers (a cursor-position report), for a program that asks
    // for them: one byte of data from the input, telnet commands dropped, in key mode, waiting
    // until stop_ms on the Monotonic_Ms() clock at most (timed_out is then true and byte
    // untouched). The idle limit, the deadline and a hang-up end it as any read.
    Fault Read_Data_Until(unsigned char& byte, long long stop_ms, bool& timed_out);
    // Bytes read so that were the caller's keys after all: the next reads of either kind take
    // them first, in order, before anything still on the input.
    void Give_Back_Keys(std::string_view bytes);
    // Reports asked for and not yet come (in_progress: the reader that holds the start of the
    // first of them): the next reads drop them where they arrive, so a report never reaches a
    // read as keys or text. Anything else they meet is passed on as it is.
    void Drop_Late_Reports(int count, const Report_Reader& in_progress = {}) {
        late_reports_ = count > 0 ? count : 0;
        late_reader_ = in_progress;
    }

    // Input from a terminal that sends UTF-8: each character, its bytes read whole, becomes the
    // one byte decoder gives it (-1 for none: the character is no key at all); a byte that no
    // UTF-8 character can begin is dropped. Bytes below 128 are themselves. nullptr, the
    // default, takes every byte as it comes.
    using Character_Decoder = int (*)(char32_t character);
    void Set_Character_Decoder(Character_Decoder decoder) { decoder_ = decoder; }

    // Edited line input: at most capacity - 1 printable characters; BS or DEL erases; CR or LF
    // ends the line (echoed as one CR). typed receives the characters without the ENTER.
    Fault Read_Line(std::string& typed, int capacity);

    // One key with echo: a printable character, or CR for ENTER. Everything else is ignored.
    Fault Read_Key(char& key);

    // Standard input read as a text file. A terminal has its own saved settings back for the
    // length of each such read (it echoes and edits itself when cooked), and key mode again
    // after it if it was in key mode before. Every byte but the line ends and Ctrl-Z (skipped) is a
    // character. CR, LF, CR LF and CR NUL each end one line: a line ends at its CR, and an LF or
    // NUL that follows is dropped by the next read of either kind.

    // One character of the current line, or its line end (line_end true, the end consumed).
    Fault Read_Text_Char(char& item, bool& line_end);
    // Gives back the character or line end that Read_Text_Char has just read, for the next read
    // of either kind; only that one, and only before any other read.
    void Give_Back_Text() { Keep(last_text_); }
    // Up to room characters of the current line into text. When the line ends first its end is
    // consumed and ended is true; when room characters have been taken the read stops there,
    // leaving the rest of the line and its end for the next read. Input that ends inside a line
    // ends that line; the next read gets Fault::End.
    Fault Read_Text(std::string& text, std::size_t room, bool& ended);

    // True once a read has ended because no byte came within the idle limit; every read after
    // it then ends at once, as after a hang-up.
    bool Idle_Ended() const { return idle_ended_; }

  private:
    Fault Next_Byte(unsigned char& byte);        // raw byte from the descriptor
    Fault Next_Data(unsigned char& byte);        // type-ahead first, then the input's data
    Fault Next_Input_Data(unsigned char& byte);  // byte with telnet commands removed
    Fault Next_Char(unsigned char& byte);        // data, a UTF-8 character decoded when asked
    Fault Next_After_Enter(unsigned char& byte); // pending or data byte, rest of an ENTER dropped
    Fault Next_Key(unsigned char& key);          // data byte after the ENTER and escape rules
    Fault Skip_Escape();                         // the rest of a sequence that began with ESC
    Fault Echo(std::string_view bytes);
    void Drop_Rest_Of_Enter();
    class Own_Settings; // the terminal's saved settings for the life of one text read
    void Keep(unsigned char byte) {
        pending_ = byte;
        has_pending_ = true;
    }

    int in_fd_;
    int echo_fd_;
    bool after_cr_ = false; // the last ENTER was a CR: a following LF or NUL is part of it
    bool has_pending_ = false;
    unsigned char pending_ = 0; // a byte read after ESC that belongs to no sequence, or given back
    unsigned char last_text_ = 0; // the byte behind the last Read_Text_Char, for Give_Back_Text
    bool key_mode_ = false;       // the terminal is in key mode; terminal_ holds its own settings
    bool idle_ended_ = false;
    bool idle_warned_ = false; // the idle warning has been written in the wait in progress
    std::string type_ahead_;   // keys given back, for the next reads
    int late_reports_ = 0;
    Report_Reader late_reader_;
    Character_Decoder decoder_ = nullptr;
    bool has_char_pending_ = false; // a byte that broke off a UTF-8 character, judged next
    unsigned char char_pending_ = 0;
    long long stop_ms_ = 0; // Read_Data_Until's stop, while it reads
    bool stopped_ = false;  // the read reached it
    struct Terminal_State; // the host's terminal settings, kept out of this header
    std::unique_ptr<Terminal_State> terminal_;
};

// The keyboard of standard input, echoing to standard output.
Keyboard& Standard_Keyboard();

// Puts a terminal left in key mode back when SIGINT, SIGQUIT or SIGTERM ends the process, turns
// SIGHUP into the end of input, gives the terminal its saved settings back before SIGTSTP stops
// the process and puts key mode back on SIGCONT. A signal the process was started with ignored
// stays ignored. Installed once; later calls do nothing.
void Install_Terminal_Guards();

// The longest wait for one byte of input, in seconds, for every read of every keyboard from
// now on (0, the default, waits for ever). Measured by the monotonic clock, so a change of the
// wall clock neither shortens nor stretches it. A wait that outlasts it is the end of input.
// Write_All holds to it as well on POSIX hosts (Host.hpp).
void Set_Idle_Limit(int seconds);
int Idle_Limit();

// Milliseconds on the monotonic clock, for the deadline below.
long long Monotonic_Ms();

// The caller's deadline for every read of every keyboard, in Monotonic_Ms() terms; 0, the
// default, is none. A wait that reaches it is the end of input, and Time_Ended() is true from then
// on; every later read ends at once.
void Set_Read_Deadline(long long monotonic_ms);
long long Read_Deadline();
bool Time_Ended();

// A line written to the caller, through the keyboard's echo, once in a wait that lasts until
// warn_seconds before the idle limit ends it ("Are you still there?"); empty text (the default)
// for none.
void Set_Idle_Warning(int warn_seconds, std::string text);
int Idle_Warning_Seconds();
const std::string& Idle_Warning_Text();

} // namespace platform
