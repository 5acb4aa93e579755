#include "platform/Keyboard.hpp"

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace platform {
namespace {

constexpr unsigned char BEL = 7, BS = 8, LF = 10, CR = 13, ESC = 27, DEL = 127;
constexpr unsigned char IAC = 255, SB = 250, SE = 240, WILL = 251;

// The settings to put back if a signal ends the process while a terminal is in our mode.
// Written only outside signal handlers, read only inside them.
volatile sig_atomic_t guard_active = 0;
int guard_fd = -1;
termios guard_saved{};

extern "C" void Restore_And_Reraise(int signal_number) {
    if (guard_active) ::tcsetattr(guard_fd, TCSANOW, &guard_saved);
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

// Puts a terminal into key-at-a-time mode for the life of one read operation.
class Raw_Mode {
  public:
    explicit Raw_Mode(int fd) : fd_(fd) {
        if (!::isatty(fd) || ::tcgetattr(fd, &saved_) != 0) return;
        termios raw = saved_;
        raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
        raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON);
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        guard_fd = fd;
        guard_saved = saved_;
        guard_active = 1;
        active_ = ::tcsetattr(fd, TCSANOW, &raw) == 0;
        if (!active_) guard_active = 0;
    }
    ~Raw_Mode() {
        if (!active_) return;
        ::tcsetattr(fd_, TCSANOW, &saved_);
        guard_active = 0;
    }
    Raw_Mode(const Raw_Mode&) = delete;
    Raw_Mode& operator=(const Raw_Mode&) = delete;

  private:
    int fd_;
    termios saved_{};
    bool active_ = false;
};

} // namespace

void Install_Terminal_Guards() {
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction action {};
        action.sa_handler = Restore_And_Reraise;
        sigemptyset(&action.sa_mask);
        ::sigaction(signal_number, &action, nullptr);
    }
}

Keyboard& Standard_Keyboard() {
    static Keyboard keyboard(0, 1);
    return keyboard;
}

Fault Keyboard::Echo(std::string_view bytes) { return Write_All(echo_fd_, bytes); }

Fault Keyboard::Next_Byte(unsigned char& byte) {
    for (;;) {
        const ssize_t n = ::read(in_fd_, &byte, 1);
        if (n == 1) return Fault::None;
        if (n == 0) return Fault::End;
        switch (errno) {
        case EINTR:
            continue;
        case EAGAIN: { // a non-blocking descriptor: wait for it rather than spin
            pollfd ready{in_fd_, POLLIN, 0};
            ::poll(&ready, 1, -1);
            continue;
        }
        case EIO:
        case ECONNRESET:
        case ENOTCONN:
        case EPIPE:
            return Fault::End; // the caller hung up
        default:
            return Fault::Device;
        }
    }
}

Fault Keyboard::Next_Data(unsigned char& byte) {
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
        case Telnet::Sub_Command:
            state = byte == SE ? Telnet::Data : Telnet::Sub;
            break;
        }
    }
}

Fault Keyboard::Next_Key(unsigned char& key) {
    for (;;) {
        if (has_pending_) {
            key = pending_;
            has_pending_ = false;
        } else if (const Fault fault = Next_Data(key); fault != Fault::None) {
            return fault;
        }
        if (after_cr_) {
            after_cr_ = false;
            if (key == LF || key == 0) continue;
        }
        if (key != ESC) return Fault::None;

        // Cursor keys and the like: ESC [ parameters final-byte, or ESC O x.
        unsigned char next = 0;
        if (const Fault fault = Next_Data(next); fault != Fault::None) return fault;
        if (next == '[') {
            do {
                if (const Fault fault = Next_Data(next); fault != Fault::None) return fault;
            } while (next < 0x40 || next > 0x7E);
        } else if (next == 'O') {
            if (const Fault fault = Next_Data(next); fault != Fault::None) return fault;
        } else {
            pending_ = next; // a lone ESC: the byte after it is a key of its own
            has_pending_ = true;
        }
    }
}

Fault Keyboard::Read_Line(std::string& typed, int capacity) {
    typed.clear();
    const std::size_t room = capacity > 1 ? static_cast<std::size_t>(capacity - 1) : 0;
    Raw_Mode mode(in_fd_);
    for (;;) {
        unsigned char key = 0;
        if (const Fault fault = Next_Key(key); fault != Fault::None) return fault;
        Fault echoed = Fault::None;
        if (key == CR || key == LF) {
            after_cr_ = key == CR;
            return Echo("\r");
        }
        if (key >= 32 && key <= 126) {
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
    Raw_Mode mode(in_fd_);
    for (;;) {
        unsigned char byte = 0;
        if (const Fault fault = Next_Key(byte); fault != Fault::None) return fault;
        if (byte == CR || byte == LF) {
            after_cr_ = byte == CR;
            key = '\r';
            return Echo("\r");
        }
        if (byte >= 32 && byte <= 126) {
            key = static_cast<char>(byte);
            return Echo(std::string_view(&key, 1));
        }
    }
}

} // namespace platform
