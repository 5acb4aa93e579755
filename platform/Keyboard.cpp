// The keyboard's part that is the same on every host: telnet commands dropped, the ENTER and
// escape rules, edited lines, keys, the standard input's text reads, the idle limit's setting.
// The host's own source gives the raw bytes (Next_Byte), the echo, the terminal's modes and the
// rest of an ENTER.
#include "platform/Keyboard.hpp"

#include <chrono>
#include <string>
#include <utility>

namespace platform {
namespace {

constexpr unsigned char NUL = 0, BS = 8, LF = 10, CR = 13, SUB = 26, ESC = 27, DEL = 127;
constexpr unsigned char IAC = 255, SB = 250, SE = 240, WILL = 251;

bool Is_Printable(unsigned char byte) {
    return byte >= 32 && byte <= 126;
}

int idle_limit_seconds = 0;
long long read_deadline_ms = 0;
bool time_ended = false;
int idle_warning_seconds = 0;
std::string idle_warning_text;

} // namespace

void Set_Idle_Limit(int seconds) {
    idle_limit_seconds = seconds > 0 ? seconds : 0;
}

int Idle_Limit() {
    return idle_limit_seconds;
}

void Set_Idle_Warning(int warn_seconds, std::string text) {
    idle_warning_seconds = warn_seconds > 0 ? warn_seconds : 0;
    idle_warning_text = std::move(text);
}

int Idle_Warning_Seconds() {
    return idle_warning_seconds;
}

const std::string& Idle_Warning_Text() {
    return idle_warning_text;
}

long long Monotonic_Ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void Set_Read_Deadline(long long monotonic_ms) {
    read_deadline_ms = monotonic_ms > 0 ? monotonic_ms : 0;
}

long long Read_Deadline() {
    return read_deadline_ms;
}

bool Time_Ended() {
    if (!time_ended && read_deadline_ms > 0 && Monotonic_Ms() >= read_deadline_ms)
        time_ended = true;
    return time_ended;
}

Keyboard& Standard_Keyboard() {
    static Keyboard keyboard(0, 1);
    return keyboard;
}

Report_Reader::Step Report_Reader::Feed(unsigned char byte) {
    held_.push_back(static_cast<char>(byte));
    const bool digit = byte >= '0' && byte <= '9';
    switch (state_) {
    case State::Start:
        if (byte == ESC) {
            state_ = State::Bracket;
            return Step::Held;
        }
        break;
    case State::Bracket:
        if (byte == '[') {
            state_ = State::Row;
            row_ = column_ = digits_ = 0;
            return Step::Held;
        }
        break;
    case State::Row:
        if (digit && digits_ < 4) {
            row_ = row_ * 10 + (byte - '0');
            ++digits_;
            return Step::Held;
        }
        if (byte == ';' && digits_ > 0) {
            state_ = State::Column;
            digits_ = 0;
            return Step::Held;
        }
        break;
    case State::Column:
        if (digit && digits_ < 4) {
            column_ = column_ * 10 + (byte - '0');
            ++digits_;
            return Step::Held;
        }
        if (byte == 'R' && digits_ > 0) {
            held_.clear();
            state_ = State::Start;
            return Step::Report;
        }
        break;
    }
    // No report: what was held is keys; an ESC that broke it off may begin the next report.
    keys_.swap(held_);
    held_.clear();
    state_ = State::Start;
    if (byte == ESC && keys_.size() > 1) {
        keys_.pop_back();
        held_.push_back(static_cast<char>(ESC));
        state_ = State::Bracket;
    }
    return Step::Keys;
}

std::string Report_Reader::Take_Keys() {
    std::string keys;
    keys.swap(keys_);
    return keys;
}

std::string Report_Reader::Take_Held() {
    std::string held;
    held.swap(held_);
    state_ = State::Start;
    return held;
}

Fault Keyboard::Next_Data(unsigned char& byte) {
    for (;;) {
        if (!type_ahead_.empty()) { // data already, telnet commands dropped when it was read
            byte = static_cast<unsigned char>(type_ahead_.front());
            type_ahead_.erase(0, 1);
            return Fault::None;
        }
        if (const Fault fault = Next_Input_Data(byte); fault != Fault::None) return fault;
        if (late_reports_ == 0) return Fault::None;
        switch (late_reader_.Feed(byte)) {
        case Report_Reader::Step::Held:
            break;
        case Report_Reader::Step::Report:
            --late_reports_;
            break;
        case Report_Reader::Step::Keys:
            type_ahead_ = late_reader_.Take_Keys();
            break;
        }
    }
}

Fault Keyboard::Next_Input_Data(unsigned char& byte) {
    enum class Telnet { Data, Command, Option, Sub, Sub_Command };
    Telnet state = Telnet::Data;
    for (;;) {
        if (const Fault fault = Next_Byte(byte); fault != Fault::None) return fault;
        switch (state) {
        case Telnet::Data:
            if (byte != IAC) return Fault::None;
            state = Telnet::Command;
            break;
        case Telnet::Command:
            if (byte == IAC) return Fault::None; // IAC IAC: the data byte 255
            state = byte >= WILL ? Telnet::Option : byte == SB ? Telnet::Sub : Telnet::Data;
            break;
        case Telnet::Option:
            state = Telnet::Data;
            break;
        case Telnet::Sub:
            if (byte == IAC) state = Telnet::Sub_Command;
            break;
        case Telnet::Sub_Command: // IAC SE ends it; IAC IAC is a 255 inside it
            state = byte == SE ? Telnet::Data : Telnet::Sub;
            break;
        }
    }
}

Fault Keyboard::Next_Char(unsigned char& byte) {
    for (;;) {
        if (has_char_pending_) {
            byte = char_pending_;
            has_char_pending_ = false;
        } else if (const Fault fault = Next_Data(byte); fault != Fault::None) {
            return fault;
        }
        if (decoder_ == nullptr || byte < 0x80) return Fault::None;
        // One UTF-8 character, whole: its lead byte tells how many follow. A byte that cannot
        // continue it is judged on its own; what was read before it is dropped.
        const int follow = byte >= 0xF0 && byte <= 0xF4 ? 3
                           : byte >= 0xE0 && byte <= 0xEF ? 2
                           : byte >= 0xC2 && byte <= 0xDF ? 1
                                                          : 0;
        if (follow == 0) continue; // no lead byte: nothing a terminal of UTF-8 would send
        char32_t code = byte & (0x3F >> follow);
        int taken = 0;
        for (; taken < follow; ++taken) {
            if (const Fault fault = Next_Data(byte); fault != Fault::None) return fault;
            if ((byte & 0xC0) != 0x80) break;
            code = code << 6 | (byte & 0x3F);
        }
        if (taken < follow) {
            char_pending_ = byte;
            has_char_pending_ = true;
            continue;
        }
        const int decoded = decoder_(code);
        if (decoded < 0 || decoded > 255) continue; // a character with no byte: no key at all
        byte = static_cast<unsigned char>(decoded);
        return Fault::None;
    }
}

void Keyboard::Give_Back_Keys(std::string_view bytes) {
    type_ahead_.append(bytes);
}

Fault Keyboard::Read_Data_Until(unsigned char& byte, long long stop_ms, bool& timed_out) {
    Enter_Key_Mode();
    timed_out = false;
    stop_ms_ = stop_ms > 0 ? stop_ms : 1;
    stopped_ = false;
    const Fault fault = Next_Input_Data(byte);
    stop_ms_ = 0;
    if (fault == Fault::End && stopped_) {
        timed_out = true;
        stopped_ = false;
        return Fault::None;
    }
    return fault;
}

Fault Keyboard::Skip_Escape() {
    // Cursor keys and the like: ESC [ parameters final-byte, or ESC O final-byte. A byte that
    // cannot continue the sequence is a key of its own, so ESC then ENTER still ends the line.
    unsigned char byte = 0;
    if (const Fault fault = Next_Char(byte); fault != Fault::None) return fault;
    if (byte == '[') {
        do {
            if (const Fault fault = Next_Char(byte); fault != Fault::None) return fault;
        } while (byte >= 0x20 && byte <= 0x3F); // parameter and intermediate bytes
    } else if (byte == 'O') {
        if (const Fault fault = Next_Char(byte); fault != Fault::None) return fault;
    } else {
        Keep(byte); // a lone ESC: what follows is judged on its own
        return Fault::None;
    }
    if (byte < 0x40 || byte > 0x7E) Keep(byte);
    return Fault::None;
}

Fault Keyboard::Next_After_Enter(unsigned char& byte) {
    for (;;) {
        if (has_pending_) {
            byte = pending_;
            has_pending_ = false;
        } else if (const Fault fault = Next_Char(byte); fault != Fault::None) {
            return fault;
        }
        if (after_cr_) {
            after_cr_ = false;
            if (byte == LF || byte == NUL) continue;
        }
        return Fault::None;
    }
}

Fault Keyboard::Next_Key(unsigned char& key) {
    for (;;) {
        if (const Fault fault = Next_After_Enter(key); fault != Fault::None) return fault;
        if (key != ESC) return Fault::None;
        if (const Fault fault = Skip_Escape(); fault != Fault::None) return fault;
    }
}

Fault Keyboard::Read_Line(std::string& typed, int capacity) {
    typed.clear();
    const std::size_t room = capacity > 1 ? static_cast<std::size_t>(capacity - 1) : 0;
    Enter_Key_Mode();
    for (;;) {
        unsigned char key = 0;
        if (const Fault fault = Next_Key(key); fault != Fault::None) return fault;
        Fault echoed = Fault::None;
        if (key == CR || key == LF) {
            after_cr_ = key == CR;
            return Echo("\r");
        }
        if (Is_Printable(key)) {
            if (typed.size() < room) {
                typed.push_back(static_cast<char>(key));
                echoed = Echo(std::string_view(typed).substr(typed.size() - 1));
            } else {
                echoed = Echo("\a");
            }
        } else if (key == BS || key == DEL) {
            if (!typed.empty()) {
                typed.pop_back();
                echoed = Echo("\b \b");
            }
        }
        if (echoed != Fault::None) return echoed;
    }
}

Fault Keyboard::Read_Key(char& key) {
    Enter_Key_Mode();
    for (;;) {
        unsigned char byte = 0;
        if (const Fault fault = Next_Key(byte); fault != Fault::None) return fault;
        if (byte == CR || byte == LF) {
            after_cr_ = byte == CR;
            key = '\r';
            return Echo("\r");
        }
        // BS and DEL have nothing to erase here, so like every other control byte they wait
        // for the next key.
        if (Is_Printable(byte)) {
            key = static_cast<char>(byte);
            return Echo(std::string_view(&key, 1));
        }
    }
}

class Keyboard::Own_Settings {
  public:
    explicit Own_Settings(Keyboard& keyboard)
        : keyboard_(keyboard), was_key_mode_(keyboard.key_mode_) {
        keyboard_.Leave_Key_Mode();
    }
    ~Own_Settings() {
        if (was_key_mode_) keyboard_.Enter_Key_Mode();
    }
    Own_Settings(const Own_Settings&) = delete;
    Own_Settings& operator=(const Own_Settings&) = delete;

  private:
    Keyboard& keyboard_;
    bool was_key_mode_;
};

Fault Keyboard::Read_Text_Char(char& item, bool& line_end) {
    const Own_Settings cooked(*this);
    for (;;) {
        unsigned char byte = 0;
        if (const Fault fault = Next_After_Enter(byte); fault != Fault::None) return fault;
        if (byte == SUB) continue; // Ctrl-Z: the old end-of-file mark, never a character
        last_text_ = byte;         // given back as the very byte, a CR ends its line once more
        line_end = byte == CR || byte == LF;
        if (line_end) {
            after_cr_ = byte == CR;
            item = '\n';
        } else {
            item = static_cast<char>(byte);
        }
        return Fault::None;
    }
}

Fault Keyboard::Read_Text(std::string& text, std::size_t room, bool& ended) {
    const Own_Settings cooked(*this); // once for the whole line
    text.clear();
    ended = false;
    while (text.size() < room) {
        char item = 0;
        bool line_end = false;
        const Fault fault = Read_Text_Char(item, line_end);
        if (fault == Fault::End && !text.empty()) {
            ended = true; // a last line without its line end is still a line
            return Fault::None;
        }
        if (fault != Fault::None) return fault;
        if (line_end) {
            ended = true;
            return Fault::None;
        }
        text.push_back(item);
    }
    return Fault::None;
}

} // namespace platform
