#include "platform/Keyboard.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include "platform/posix/Signals_Held.hpp"

namespace platform {
namespace {

constexpr unsigned char NUL = 0, LF = 10;

// What the signal handlers need. Written only outside them, with a fence before the flag, so a
// handler that sees guard_active also sees the settings.
volatile sig_atomic_t guard_active = 0;
int guard_fd = -1;
termios guard_saved{}; // the terminal's own settings
termios guard_keys{};  // key mode, for SIGCONT to put back

// Set by SIGHUP; from then on every read is the end of input.
volatile sig_atomic_t hung_up = 0;

void Restore_Guarded_Terminal() {
    if (guard_active) ::tcsetattr(guard_fd, TCSANOW, &guard_saved);
}

void Resume_Guarded_Key_Mode() {
    if (guard_active) ::tcsetattr(guard_fd, TCSANOW, &guard_keys);
}

extern "C" void Restore_And_Reraise(int signal_number) {
    const int saved_errno = errno;
    Restore_Guarded_Terminal();
    ::signal(signal_number, SIG_DFL);
    ::raise(signal_number); // delivered, with its default action, when the handler returns
    errno = saved_errno;
}

// The caller has gone: leave the terminal as we found it and let the read in progress (or the
// next one) report the end of input, so the program still ends through its own report.
extern "C" void Note_Hang_Up(int) {
    const int saved_errno = errno;
    Restore_Guarded_Terminal();
    hung_up = 1;
    errno = saved_errno;
}

extern "C" void Resume_Key_Mode(int) {
    const int saved_errno = errno;
    Resume_Guarded_Key_Mode();
    errno = saved_errno;
}

void Set_Handler(int signal_number, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = SA_RESTART; // other system calls go on; the wait for input does not
    sigemptyset(&action.sa_mask);
    ::sigaction(signal_number, &action, nullptr);
}

// Ctrl-Z: the shell (and whatever runs while we are stopped) gets the terminal as it was, and
// we stop with the default action from inside the handler, so we go on right here after fg.
extern "C" void Stop_With_Terminal_Back(int signal_number) {
    const int saved_errno = errno;
    Restore_Guarded_Terminal();
    ::signal(signal_number, SIG_DFL);
    sigset_t stop, before;
    sigemptyset(&stop);
    sigaddset(&stop, signal_number);
    ::sigprocmask(SIG_UNBLOCK, &stop, &before);
    ::kill(::getpid(), signal_number); // stops now; in an orphaned process group it is dropped
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
    Set_Handler(signal_number, Stop_With_Terminal_Back);
    Resume_Guarded_Key_Mode();
    errno = saved_errno;
}


} // namespace

struct Keyboard::Terminal_State {
    termios saved{}; // the terminal's own settings while it is in key mode
};


void Install_Terminal_Guards() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    struct Guard {
        int signal_number;
        void (*handler)(int);
    };
    for (const Guard guard :
         {Guard{SIGINT, Restore_And_Reraise}, Guard{SIGQUIT, Restore_And_Reraise},
          Guard{SIGABRT, Restore_And_Reraise}, // abort(), a failed assertion
          Guard{SIGTERM, Restore_And_Reraise}, Guard{SIGHUP, Note_Hang_Up},
          Guard{SIGTSTP, Stop_With_Terminal_Back}, Guard{SIGCONT, Resume_Key_Mode}}) {
        struct sigaction current {};
        if (::sigaction(guard.signal_number, nullptr, &current) == 0 &&
            current.sa_handler == SIG_IGN)
            continue; // whoever started us wants it ignored (nohup, a BBS shielding its doors)
        Set_Handler(guard.signal_number, guard.handler);
    }
}

Keyboard::Keyboard(int in_fd, int echo_fd)
    : in_fd_(in_fd), echo_fd_(echo_fd), terminal_(std::make_unique<Terminal_State>()) {}

Keyboard::~Keyboard() {
    Drop_Rest_Of_Enter();
    Leave_Key_Mode();
}

void Keyboard::Enter_Key_Mode() {
    termios& saved = terminal_->saved;
    if (key_mode_ || !::isatty(in_fd_) || ::tcgetattr(in_fd_, &saved) != 0) return;
    Install_Terminal_Guards();
    termios raw = saved;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
    // CR must arrive as CR (a caller's CR LF is one ENTER, not two), Ctrl-S and Ctrl-Q are
    // keys, and 8-bit bytes keep their top bit so telnet commands stay recognisable.
    raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | ISTRIP);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    guard_active = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    guard_fd = in_fd_;
    guard_saved = saved;
    guard_keys = raw;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    guard_active = 1;
    key_mode_ = ::tcsetattr(in_fd_, TCSANOW, &raw) == 0;
    if (!key_mode_) guard_active = 0;
}

void Keyboard::Leave_Key_Mode() {
    if (!key_mode_) return;
    ::tcsetattr(in_fd_, TCSANOW, &terminal_->saved);
    guard_active = 0;
    key_mode_ = false;
}

// A telnet client's ENTER is CR LF or CR NUL, and the line ended at the CR. The LF or NUL, when
// it has already arrived, belongs to that ENTER and not to the next program on the connection,
// so it is taken, without waiting and without taking anything else. Only a byte that can be
// looked at first can be left in place, so a terminal keeps it (a terminal's ENTER is a lone
// CR).
void Keyboard::Drop_Rest_Of_Enter() {
    if (!after_cr_ || has_pending_ || !type_ahead_.empty()) return;
    after_cr_ = false;
    auto belongs = [](unsigned char byte) { return byte == LF || byte == NUL; };
    struct stat info {};
    if (::fstat(in_fd_, &info) != 0) return;
    unsigned char byte = 0;
    if (S_ISSOCK(info.st_mode)) {
        if (::recv(in_fd_, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 1 && belongs(byte))
            (void)::recv(in_fd_, &byte, 1, MSG_DONTWAIT);
    } else if (S_ISFIFO(info.st_mode)) {
        // tee copies what waits in the pipe into one of our own without consuming it.
        int copy[2];
        if (::pipe2(copy, O_NONBLOCK | O_CLOEXEC) != 0) return;
        if (::tee(in_fd_, copy[1], 1, SPLICE_F_NONBLOCK) == 1 && ::read(copy[0], &byte, 1) == 1 &&
            belongs(byte))
            (void)!::read(in_fd_, &byte, 1); // it is there, so the read cannot wait
        ::close(copy[0]);
        ::close(copy[1]);
    } else if (S_ISREG(info.st_mode)) {
        const off_t at = ::lseek(in_fd_, 0, SEEK_CUR);
        if (at >= 0 && ::pread(in_fd_, &byte, 1, at) == 1 && belongs(byte))
            ::lseek(in_fd_, at + 1, SEEK_SET);
    }
}

Fault Keyboard::Echo(std::string_view bytes) {
    return Write_All(echo_fd_, bytes);
}

Fault Keyboard::Next_Byte(unsigned char& byte) {
    // Waiting in ppoll rather than in read lets SIGHUP in only there, and a non-blocking
    // descriptor is waited for instead of spun on. A descriptor that can never be read would
    // never wake ppoll, so it is refused first.
    const int flags = ::fcntl(in_fd_, F_GETFL);
    if (flags < 0 || (flags & O_ACCMODE) == O_WRONLY) return Fault::Device;
    // SIGHUP is kept out except while waiting for input, so it cannot land between the look at
    // the flag and a read that would then block.
    const Signals_Held held({SIGHUP});
    // The waits that end the read: the idle limit, started again with every byte, and the
    // caller's deadline; and the idle warning a while before the limit.
    const int limit = Idle_Limit();
    const long long started = Monotonic_Ms();
    const long long idle_at = limit > 0 ? started + limit * 1000LL : 0;
    const long long warn_at =
        limit > 0 && !Idle_Warning_Text().empty() && Idle_Warning_Seconds() < limit
            ? idle_at - Idle_Warning_Seconds() * 1000LL
            : 0;
    idle_warned_ = false;
    for (;;) {
        if (hung_up || idle_ended_ || Time_Ended()) return Fault::End;
        const long long now = Monotonic_Ms();
        if (idle_at > 0 && now >= idle_at) {
            idle_ended_ = true; // the caller has walked away: the same end as a hang-up
            return Fault::End;
        }
        if (warn_at > 0 && now >= warn_at && !idle_warned_) {
            idle_warned_ = true;
            (void)Echo(Idle_Warning_Text());
            continue;
        }
        long long wake = 0;
        if (stop_ms_ > 0 && now >= stop_ms_) {
            stopped_ = true; // the asker gives up: no end of the input
            return Fault::End;
        }
        for (const long long at :
             {idle_at, idle_warned_ ? 0LL : warn_at, Read_Deadline(), stop_ms_})
            if (at > 0 && (wake == 0 || at < wake)) wake = at;
        timespec left{};
        if (wake > 0) {
            const long long ms = std::max(0LL, wake - now);
            left.tv_sec = static_cast<time_t>(ms / 1000);
            left.tv_nsec = static_cast<long>(ms % 1000) * 1'000'000L;
        }
        pollfd ready{in_fd_, POLLIN, 0};
        const int woken = ::ppoll(&ready, 1, wake > 0 ? &left : nullptr, held.Outside());
        if (woken < 0) {
            if (errno == EINTR) continue;
            return Fault::Device;
        }
        if (woken == 0) continue; // the times are looked at again above
        const ssize_t n = ::read(in_fd_, &byte, 1);
        if (n == 1) return Fault::None;
        if (n == 0) return Fault::End;
        switch (errno) {
        case EINTR:
        case EAGAIN:
#if EWOULDBLOCK != EAGAIN
        case EWOULDBLOCK:
#endif
            continue;
        case EIO:        // a terminal whose other side has closed
        case ECONNRESET: // a connection the caller's side reset
        case ENOTCONN:
        case EPIPE:
        case ETIMEDOUT:
            return Fault::End;
        default:
            return Fault::Device;
        }
    }
}

} // namespace platform
