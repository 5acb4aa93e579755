#include "platform/Host.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Files.hpp"
#include "platform/Keyboard.hpp"

namespace platform {

void Initialize() {
    std::signal(SIGPIPE, SIG_IGN);
    Ignore_File_Size_Signal(); // standard output may be a file under a size limit too
    Install_Terminal_Guards();
    // From the start, so that keys typed before the first question meet key mode too.
    Standard_Keyboard().Enter_Key_Mode();
}

namespace {

constexpr int Ending_Signals[] = {SIGINT, SIGTERM, SIGQUIT, SIGHUP};
constexpr int Ending_Count = sizeof Ending_Signals / sizeof Ending_Signals[0];

std::mutex hold_lock;
int hold_depth = 0;                          // holds alive, in every thread
struct sigaction held_actions[Ending_Count]; // what each signal did before the first hold
bool kept_aside[Ending_Count] = {};          // replaced by Keep_Ending_Signal meanwhile
volatile sig_atomic_t kept[Ending_Count] = {};

extern "C" void Keep_Ending_Signal(int signal_number) {
    for (int i = 0; i < Ending_Count; ++i)
        if (Ending_Signals[i] == signal_number) kept[i] = 1;
}

sigset_t Ending_Set() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal_number : Ending_Signals)
        sigaddset(&set, signal_number);
    return set;
}

} // namespace

static_assert(sizeof(sigset_t) <= 128, "room for the thread's mask");

Ending_Signals_Held::Ending_Signals_Held() {
    const sigset_t ending = Ending_Set();
    sigset_t outside;
    ::pthread_sigmask(SIG_BLOCK, &ending, &outside);
    std::memcpy(outside_, &outside, sizeof outside);
    // Other threads do not share this thread's mask: the signal's action is what they share,
    // so while a hold lives a signal that reaches any of them is only noted.
    const std::lock_guard<std::mutex> lock(hold_lock);
    if (hold_depth++ > 0) return;
    for (int i = 0; i < Ending_Count; ++i) {
        kept_aside[i] = false;
        if (::sigaction(Ending_Signals[i], nullptr, &held_actions[i]) != 0 ||
            (!(held_actions[i].sa_flags & SA_SIGINFO) && held_actions[i].sa_handler == SIG_IGN))
            continue;
        struct sigaction keep {};
        keep.sa_handler = Keep_Ending_Signal;
        keep.sa_mask = ending;
        keep.sa_flags = SA_RESTART;
        kept_aside[i] = ::sigaction(Ending_Signals[i], &keep, nullptr) == 0;
    }
}

Ending_Signals_Held::~Ending_Signals_Held() {
    bool raise_now[Ending_Count] = {};
    {
        const std::lock_guard<std::mutex> lock(hold_lock);
        if (--hold_depth == 0) {
            for (int i = 0; i < Ending_Count; ++i) {
                if (!kept_aside[i]) continue;
                ::sigaction(Ending_Signals[i], &held_actions[i], nullptr);
                kept_aside[i] = false;
                raise_now[i] = kept[i] != 0;
                kept[i] = 0;
            }
        }
    }
    // Those that waited in this thread's mask come in as the mask is put back; those that
    // another thread noted are sent again, now to their own actions.
    sigset_t outside;
    std::memcpy(&outside, outside_, sizeof outside);
    ::pthread_sigmask(SIG_SETMASK, &outside, nullptr);
    for (int i = 0; i < Ending_Count; ++i)
        if (raise_now[i]) ::kill(::getpid(), Ending_Signals[i]);
}

bool Ending_Signals_Held::Waiting() {
    // A hang-up is not among them: it ends the input, and the program then ends on its own.
    sigset_t waiting;
    sigemptyset(&waiting);
    const bool known = ::sigpending(&waiting) == 0;
    for (int i = 0; i < Ending_Count; ++i)
        if (Ending_Signals[i] != SIGHUP &&
            (kept[i] || (known && sigismember(&waiting, Ending_Signals[i]) == 1)))
            return true;
    return false;
}

Set_Id Drop_Set_Id_Rights() {
    const uid_t user = ::getuid();
    const gid_t group = ::getgid();
    uid_t real_user = 0, effective_user = 0, saved_user = 0;
    gid_t real_group = 0, effective_group = 0, saved_group = 0;
    if (::getresuid(&real_user, &effective_user, &saved_user) != 0 ||
        ::getresgid(&real_group, &effective_group, &saved_group) != 0)
        return Set_Id::Failed;
    if (effective_user == user && saved_user == user && effective_group == group &&
        saved_group == group)
        return Set_Id::None;
    // The group first: once the user is given up, the group could no longer be.
    if (::setresgid(group, group, group) != 0 || ::setresuid(user, user, user) != 0)
        return Set_Id::Failed;
    if (::getresuid(&real_user, &effective_user, &saved_user) != 0 ||
        ::getresgid(&real_group, &effective_group, &saved_group) != 0 || effective_user != user ||
        saved_user != user || effective_group != group || saved_group != group)
        return Set_Id::Failed;
    return Set_Id::Dropped;
}

namespace {

// A descriptor on which a write outlasted the idle limit: the caller's side takes nothing, and
// every later write there ends at once, as reads do after a hang-up.
int stalled_fd = -1;

// The write under the idle limit: never more than the other side can take without waiting,
// after a wait for room that the limit bounds. A socket is sent to without waiting; a pipe that
// has room takes PIPE_BUF bytes at once; a terminal or another device is given a byte at a
// time, as it may have room for only a few. The limit starts again with every byte taken, as it
// does for every byte read.
Fault Write_Bounded(int fd, std::string_view bytes, int limit_seconds, const struct stat& info) {
    const bool socket = S_ISSOCK(info.st_mode);
    const std::size_t piece = S_ISFIFO(info.st_mode) ? PIPE_BUF : 1;
    auto now_ms = [] {
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
    };
    long long deadline = now_ms() + limit_seconds * 1000LL;
    while (!bytes.empty()) {
        const long long left = deadline - now_ms();
        pollfd ready{fd, POLLOUT, 0};
        const int woken = left > 0 ? ::poll(&ready, 1, static_cast<int>(left)) : 0;
        if (woken < 0) {
            if (errno == EINTR) continue;
            return Fault::Device;
        }
        if (woken == 0) {
            stalled_fd = fd;
            return Fault::End;
        }
        const ssize_t n = socket
                              ? ::send(fd, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL)
                              : ::write(fd, bytes.data(), std::min(bytes.size(), piece));
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
            return Fault::Device; // EPIPE among them: the caller has gone
        }
        if (n == 0) return Fault::Device;
        bytes.remove_prefix(static_cast<std::size_t>(n));
        deadline = now_ms() + limit_seconds * 1000LL;
    }
    return Fault::None;
}

} // namespace

Fault Write_All(int fd, std::string_view bytes) {
    if (fd == stalled_fd) return Fault::End;
    // Under an idle limit a caller who reads nothing (the connection full) cannot hold a write
    // for ever either. Files never wait, and keep their one write.
    if (const int limit = Idle_Limit(); limit > 0 && !bytes.empty()) {
        struct stat info {};
        if (::fstat(fd, &info) == 0 && !S_ISREG(info.st_mode) && !S_ISBLK(info.st_mode))
            return Write_Bounded(fd, bytes, limit, info);
    }
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) { // a non-blocking descriptor: wait
                pollfd ready{fd, POLLOUT, 0};
                if (::poll(&ready, 1, -1) >= 0 || errno == EINTR) continue;
            }
            return Fault::Device; // EPIPE among them: the caller has gone
        }
        if (n == 0) return Fault::Device; // no progress: do not spin
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return Fault::None;
}

namespace {

Fault As_Standard(int fd) {
    if (::dup2(fd, 0) < 0 || ::dup2(fd, 1) < 0) return Fault::Device;
    return Fault::None;
}

} // namespace

Fault Use_Handle_As_Standard(long long handle, bool serial) {
    struct stat info {};
    if (handle < 0 || handle > INT_MAX || ::fstat(static_cast<int>(handle), &info) != 0)
        return Fault::Use;
    const bool fits = serial ? S_ISCHR(info.st_mode) : S_ISSOCK(info.st_mode);
    if (!fits) return Fault::Use;
    const int fd = static_cast<int>(handle);
    if (fd <= 1)
        return fd == 0 ? (::dup2(0, 1) < 0 ? Fault::Device : Fault::None)
                       : (::dup2(1, 0) < 0 ? Fault::Device : Fault::None);
    const Fault fault = As_Standard(fd);
    if (fault == Fault::None) ::close(fd);
    return fault;
}

Fault Connect_Loopback_As_Standard(int port) {
    if (port <= 0 || port > 65535) return Fault::Use;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return Fault::Device;
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(static_cast<std::uint16_t>(port));
    where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int connected;
    do {
        connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&where), sizeof where);
    } while (connected != 0 && errno == EINTR);
    if (connected != 0) {
        ::close(fd);
        return Fault::Use;
    }
    const Fault fault = As_Standard(fd);
    ::close(fd);
    return fault;
}

bool Input_Is_Terminal() {
    return ::isatty(0) == 1;
}

std::string Clear_Screen_Sequence(bool home) {
    // SGR 0;37;40 is light grey on black; ED 2 erases the whole display; CUP 1;1 is home.
    std::string sequence = "\x1b[0;37;40m\x1b[2J";
    if (home) sequence += "\x1b[1;1H";
    return sequence;
}

int Today_Weekday() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (::localtime_r(&now, &local) == nullptr) return 0;
    return local.tm_wday;
}

void Delay(double seconds) {
    if (seconds <= 0) return;
    timespec left{};
    left.tv_sec = static_cast<time_t>(seconds);
    left.tv_nsec = static_cast<long>((seconds - static_cast<double>(left.tv_sec)) * 1e9);
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

std::vector<std::string> Command_Words(int argc, const char* const* argv) {
    std::vector<std::string> words;
    for (int i = 1; i < argc && words.size() < 30; ++i)
        words.emplace_back(argv[i]);
    return words;
}

} // namespace platform
