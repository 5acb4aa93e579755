#include "platform/Keyboard.hpp"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "platform/windows/Windows_Host.hpp"

namespace platform {
namespace {

using windows::Handle_Of;

constexpr unsigned char NUL = 0, LF = 10, CR = 13;

using Clock = std::chrono::steady_clock;


bool Is_Console(HANDLE handle) {
    DWORD mode = 0;
    return ::GetConsoleMode(handle, &mode) != 0;
}

// What a failed read of a pipe or a file means: the other side closing is the caller gone.
Fault Read_Error(DWORD error) {
    switch (error) {
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
    case ERROR_PIPE_NOT_CONNECTED:
    case ERROR_HANDLE_EOF:
    case ERROR_OPERATION_ABORTED:
        return Fault::End;
    default:
        return Fault::Device;
    }
}

Fault Socket_Error(int error) {
    switch (error) {
    case WSAECONNRESET:
    case WSAECONNABORTED:
    case WSAENOTCONN:
    case WSAESHUTDOWN:
    case WSAETIMEDOUT:
    case WSAENETRESET:
        return Fault::End;
    default:
        return Fault::Device;
    }
}

// An anonymous pipe cannot be waited on with a time limit, nor can a console's line, so while an
// idle limit is set their reads (one byte of a pipe, one line of a console) are made by a thread
// of the keyboard's own and waited for here. A read that outlasts the limit stays in progress,
// and the bytes it brings are kept for the next read of the same handle. The thread shares its
// state, so a keyboard can go while it still waits in a read.
class Pipe_Reader {
  public:
    Pipe_Reader() = default;
    Pipe_Reader(const Pipe_Reader&) = delete;
    Pipe_Reader& operator=(const Pipe_Reader&) = delete;
    ~Pipe_Reader() {
        const std::lock_guard lock(state_->mutex);
        state_->abandoned = true; // the thread ends once no read holds it
        state_->changed.notify_all();
    }

    // True when the read of at most size bytes has ended (ok, bytes and error tell how); false
    // when the deadline came.
    bool Read(HANDLE handle, Clock::time_point deadline, std::size_t size, std::string& bytes,
              DWORD& error, bool& ok) {
        State& state = *state_;
        std::unique_lock lock(state.mutex);
        if (!started_) {
            std::thread([shared = state_] { Serve(*shared); }).detach();
            started_ = true;
        }
        // A read of another handle (the descriptor now names another file) is not ours.
        while (state.busy && state.handle != handle) {
            if (state.done) {
                state.busy = state.done = false;
                break;
            }
            if (state.changed.wait_until(lock, deadline) == std::cv_status::timeout) return false;
        }
        if (!state.busy) {
            state.handle = handle;
            state.size = size;
            state.busy = true;
            state.done = false;
            state.changed.notify_all();
        }
        while (!state.done) {
            if (state.changed.wait_until(lock, deadline) == std::cv_status::timeout) return false;
        }
        bytes = std::move(state.bytes);
        error = state.error;
        ok = state.ok;
        state.busy = state.done = false;
        return true;
    }

    // The read in progress goes, once a limit has ended the input for good: where one handle is
    // the input and the output (a serial line, a duplex pipe), Windows would hold every write
    // behind it, the caller's last line among them.
    void Cancel() {
        const std::lock_guard lock(state_->mutex);
        if (state_->thread != nullptr && state_->busy && !state_->done)
            ::CancelSynchronousIo(state_->thread);
    }

    // Whether a read in progress or finished holds the handle's next byte.
    bool Holds(HANDLE handle) const {
        const std::lock_guard lock(state_->mutex);
        return state_->busy && state_->handle == handle;
    }

  private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        bool busy = false; // a read was asked for and its result not yet taken
        bool done = false; // that read has ended
        HANDLE handle = nullptr;
        std::size_t size = 1;
        std::string bytes;
        DWORD error = 0;
        bool ok = false;
        bool abandoned = false;
        HANDLE thread = nullptr; // the reading thread, for CancelSynchronousIo
    };

    static void Serve(State& state) {
        std::unique_lock lock(state.mutex);
        ::DuplicateHandle(::GetCurrentProcess(), ::GetCurrentThread(), ::GetCurrentProcess(),
                          &state.thread, 0, FALSE, DUPLICATE_SAME_ACCESS);
        for (;;) {
            state.changed.wait(lock, [&] { return (state.busy && !state.done) || state.abandoned; });
            if (state.abandoned) {
                if (state.thread != nullptr) ::CloseHandle(state.thread);
                state.thread = nullptr;
                return;
            }
            const HANDLE handle = state.handle;
            std::string bytes(state.size, '\0');
            lock.unlock();
            DWORD got = 0;
            const BOOL ok =
                ::ReadFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
            const DWORD error = ok ? ERROR_SUCCESS : ::GetLastError();
            bytes.resize(got);
            lock.lock();
            state.bytes = std::move(bytes);
            state.error = error;
            state.ok = ok != 0;
            state.done = true;
            state.changed.notify_all();
        }
    }

    std::shared_ptr<State> state_ = std::make_shared<State>();
    bool started_ = false;
};

// Milliseconds to the deadline for a wait, INFINITE without a limit, 0 once it has passed.
DWORD Wait_Time(bool limited, Clock::time_point deadline) {
    if (!limited) return INFINITE;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left <= 0 ? 0 : static_cast<DWORD>(left) + 1;
}

} // namespace

struct Keyboard::Terminal_State {
    HANDLE console = nullptr; // the console in key mode
    DWORD saved = 0;          // its own mode
    std::string keys;         // console bytes not yet taken: of a key (a repeat, a multibyte key)
                              // or of a line the console edited, for the next read of either kind
    Pipe_Reader pipe_reader;  // reads of a pipe while an idle limit is set
};

void Install_Terminal_Guards() {
    windows::Install_Console_Guard();
}


Keyboard::Keyboard(int in_fd, int echo_fd)
    : in_fd_(in_fd), echo_fd_(echo_fd), terminal_(std::make_unique<Terminal_State>()) {}

Keyboard::~Keyboard() {
    Drop_Rest_Of_Enter();
    Leave_Key_Mode();
}

void Keyboard::Enter_Key_Mode() {
    if (key_mode_) return;
    const HANDLE console = Handle_Of(in_fd_);
    DWORD saved = 0;
    if (console == INVALID_HANDLE_VALUE || ::GetConsoleMode(console, &saved) == 0) return;
    Install_Terminal_Guards();
    // No line editing, no echo, and Ctrl-C a key like any other; ENTER arrives as CR.
    const DWORD keys = saved & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT |
                                                   ENABLE_PROCESSED_INPUT);
    terminal_->console = console;
    terminal_->saved = saved;
    windows::Guard_Console_Input(console, saved);
    key_mode_ = ::SetConsoleMode(console, keys) != 0;
    if (!key_mode_) windows::Release_Console_Input();
}

void Keyboard::Leave_Key_Mode() {
    if (!key_mode_) return;
    ::SetConsoleMode(terminal_->console, terminal_->saved);
    windows::Release_Console_Input();
    key_mode_ = false;
}

// A telnet client's ENTER is CR LF or CR NUL, and the line ended at the CR. The LF or NUL, when
// it has already arrived, belongs to that ENTER and not to the next program on the connection,
// so it is taken, without waiting and without taking anything else. Only a byte that can be
// looked at first can be left in place: a pipe that can be peeked, a socket, a file. A console's
// ENTER is a lone CR.
void Keyboard::Drop_Rest_Of_Enter() {
    if (!after_cr_ || has_pending_ || !type_ahead_.empty()) return;
    after_cr_ = false;
    auto belongs = [](unsigned char byte) { return byte == LF || byte == NUL; };
    const HANDLE handle = Handle_Of(in_fd_);
    if (handle == INVALID_HANDLE_VALUE || Is_Console(handle)) return;
    unsigned char byte = 0;
    DWORD got = 0;
    if (windows::Is_Socket(handle)) {
        const SOCKET socket = reinterpret_cast<SOCKET>(handle);
        u_long waiting = 0;
        if (::ioctlsocket(socket, FIONREAD, &waiting) == 0 && waiting > 0 &&
            ::recv(socket, reinterpret_cast<char*>(&byte), 1, MSG_PEEK) == 1 && belongs(byte))
            (void)::recv(socket, reinterpret_cast<char*>(&byte), 1, 0);
        return;
    }
    switch (::GetFileType(handle)) {
    case FILE_TYPE_PIPE: {
        // A read still in progress owns the next byte; a pipe that cannot be peeked (a POSIX
        // pipe under wine) cannot tell, and is left alone.
        if (terminal_->pipe_reader.Holds(handle)) return;
        DWORD available = 0;
        if (::PeekNamedPipe(handle, &byte, 1, &got, &available, nullptr) != 0 && got == 1 &&
            belongs(byte))
            (void)::ReadFile(handle, &byte, 1, &got, nullptr); // it is there: no wait
        return;
    }
    case FILE_TYPE_DISK: {
        LARGE_INTEGER at{};
        if (::SetFilePointerEx(handle, LARGE_INTEGER{}, &at, FILE_CURRENT) == 0) return;
        if (::ReadFile(handle, &byte, 1, &got, nullptr) != 0 && got == 1 && belongs(byte)) return;
        ::SetFilePointerEx(handle, at, nullptr, FILE_BEGIN);
        return;
    }
    default:
        return;
    }
}

Fault Keyboard::Echo(std::string_view bytes) {
    return Write_All(echo_fd_, bytes);
}

Fault Keyboard::Next_Byte(unsigned char& byte) {
    if (idle_ended_ || Time_Ended() || windows::Hung_Up()) return Fault::End;
    const HANDLE handle = Handle_Of(in_fd_);
    if (handle == INVALID_HANDLE_VALUE) return Fault::Device;
    // The idle limit, started again with every byte, and the caller's deadline, whichever
    // comes first.
    const int limit = Idle_Limit();
    const long long time_at = Read_Deadline();
    const bool limited = limit > 0 || time_at > 0 || stop_ms_ > 0;
    Clock::time_point deadline = Clock::now() + std::chrono::seconds(limit);
    const Clock::time_point time_up{std::chrono::milliseconds(time_at)};
    if (time_at > 0 && (limit == 0 || time_up < deadline)) deadline = time_up;
    // Read_Data_Until's stop: the asker gives up, the input goes on.
    const Clock::time_point stop_at{std::chrono::milliseconds(stop_ms_)};
    if (stop_ms_ > 0 && ((limit == 0 && time_at == 0) || stop_at < deadline)) deadline = stop_at;
    auto idle = [&] {
        if (stop_ms_ > 0 && Clock::now() >= stop_at) {
            stopped_ = true;
            return Fault::End;
        }
        if (!Time_Ended()) idle_ended_ = true; // walked away: the same end as a hang-up
        return Fault::End;
    };
    // The idle warning, once in this wait, a while before the limit.
    const bool warns = limit > 0 && !Idle_Warning_Text().empty() && Idle_Warning_Seconds() < limit;
    const Clock::time_point warn_at =
        Clock::now() + std::chrono::seconds(limit - Idle_Warning_Seconds());
    idle_warned_ = false;
    auto wake = [&] { return warns && !idle_warned_ && warn_at < deadline ? warn_at : deadline; };
    // A wait that reached wake(): true when it is the end, false after the warning.
    auto ends = [&] {
        if (!warns || idle_warned_ || Clock::now() < warn_at || warn_at >= deadline) return true;
        idle_warned_ = true;
        (void)Echo(Idle_Warning_Text());
        return false;
    };
    DWORD got = 0;
    const bool console = Is_Console(handle);
    if (console && !terminal_->keys.empty() && !(key_mode_ && handle == terminal_->console)) {
        // What the last key or line read left: it reaches this read, whatever its kind.
        byte = static_cast<unsigned char>(terminal_->keys.front());
        terminal_->keys.erase(0, 1);
        return Fault::None;
    }
    if (key_mode_ && handle == terminal_->console) {
        // Keys, not bytes: each key press with a character, in the console's input code page.
        std::string& keys = terminal_->keys;
        while (keys.empty()) {
            const DWORD wait = Wait_Time(limited, wake());
            if (limited && wait == 0) {
                if (ends()) return idle();
                continue;
            }
            // The console's keys, or its close (the caller gone).
            const HANDLE hang_up = windows::Hang_Up_Event();
            const HANDLE waits[] = {handle, hang_up};
            const DWORD woken =
                ::WaitForMultipleObjects(hang_up != nullptr ? 2 : 1, waits, FALSE, wait);
            if (woken == WAIT_TIMEOUT) continue;
            if (woken == WAIT_OBJECT_0 + 1 || windows::Hung_Up()) return Fault::End;
            if (woken != WAIT_OBJECT_0) return Fault::Device;
            INPUT_RECORD record{};
            if (::ReadConsoleInputW(handle, &record, 1, &got) == 0) return Fault::Device;
            if (got != 1 || record.EventType != KEY_EVENT) continue;
            const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
            if (!key.bKeyDown || key.uChar.UnicodeChar == 0) continue;
            char coded[8];
            const int length = ::WideCharToMultiByte(::GetConsoleCP(), 0, &key.uChar.UnicodeChar,
                                                     1, coded, sizeof coded, nullptr, nullptr);
            for (WORD repeat = 0; length > 0 && repeat < (key.wRepeatCount ? key.wRepeatCount : 1);
                 ++repeat)
                keys.append(coded, static_cast<std::size_t>(length));
        }
        byte = static_cast<unsigned char>(keys.front());
        keys.erase(0, 1);
        return Fault::None;
    }
    if (windows::Is_Socket(handle)) {
        const SOCKET socket = reinterpret_cast<SOCKET>(handle);
        for (;;) {
            if (limited) {
                const DWORD wait = Wait_Time(true, wake());
                if (wait == 0) {
                    if (ends()) return idle();
                    continue;
                }
                fd_set ready;
                FD_ZERO(&ready);
                FD_SET(socket, &ready);
                timeval left{static_cast<long>(wait / 1000), static_cast<long>(wait % 1000) * 1000};
                const int woken = ::select(0, &ready, nullptr, nullptr, &left);
                if (woken == SOCKET_ERROR) return Socket_Error(::WSAGetLastError());
                if (woken == 0) continue;
            }
            const int n = ::recv(socket, reinterpret_cast<char*>(&byte), 1, 0);
            if (n == 1) return Fault::None;
            if (n == 0) return Fault::End;
            const int error = ::WSAGetLastError();
            if (error == WSAEINTR) continue;
            if (error == WSAEWOULDBLOCK && !limited) {
                // A non-blocking socket: wait until it has a byte, rather than spin on it.
                fd_set ready;
                FD_ZERO(&ready);
                FD_SET(socket, &ready);
                if (::select(0, &ready, nullptr, nullptr, nullptr) == SOCKET_ERROR)
                    return Socket_Error(::WSAGetLastError());
                continue;
            }
            if (error == WSAEWOULDBLOCK) continue; // waited for above, under the limit
            return Socket_Error(error);
        }
    }
    const DWORD type = ::GetFileType(handle);
    bool ok = false;
    DWORD error = ERROR_SUCCESS;
    std::string bytes;
    // A console in its own line mode edits and echoes the whole line and hands it over at its
    // ENTER: it is taken whole, so what this read leaves of it reaches the next read of either
    // kind (a key question after a cut reply), and the idle limit can bound the wait for it
    // (from the start of the line: the keys typed meanwhile are the console's until ENTER).
    const std::size_t size = console ? 4096 : 1;
    if (limited && type != FILE_TYPE_DISK) {
        while (!terminal_->pipe_reader.Read(handle, wake(), size, bytes, error, ok)) {
            if (ends()) {
                const Fault ended = idle();
                // A read the stop gave up on stays, its byte for the next read.
                if (!stopped_) terminal_->pipe_reader.Cancel();
                return ended;
            }
        }
    } else {
        // A file never waits; a console in line mode waits for its line, as a terminal does.
        bytes.resize(size);
        ok = ::ReadFile(handle, bytes.data(), static_cast<DWORD>(size), &got, nullptr) != 0;
        if (!ok) error = ::GetLastError();
        bytes.resize(ok ? got : 0);
    }
    if (!ok) return Read_Error(error);
    if (bytes.empty()) return Fault::End;
    byte = static_cast<unsigned char>(bytes.front());
    if (console) terminal_->keys.append(bytes, 1);
    return Fault::None;
}

} // namespace platform
