// The keyboard over real pipes and sockets: what is stored, what is echoed, what ends the input.
#include "platform/Keyboard.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <string>
#include <thread>
#include <vector>
#ifdef _WIN32
#include <windows.h>
#include <io.h>
#else
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include "support/Test_Support.hpp"

namespace {

using platform::Fault;
using platform::Keyboard;
using test_support::Escaped;
using namespace std::string_literals;

constexpr int One_Key = 0; // a step that reads one key instead of a line

// One read and what must come of it. When a fault is expected the result is not compared, but the
// echo still is.
struct Step {
    int capacity;       // of the line, or One_Key
    std::string result; // the typed text, or the key
    std::string echo;   // what this step wrote back
    Fault fault = Fault::None;
};

struct Key_Case {
    const char* name;
    std::string input; // all of it, then the end of input
    std::vector<Step> steps;
};

// Both ends of a pipe, closed on the way out.
struct Pipe {
    // -1 marks an end that is not open.
    int read_end = -1, write_end = -1;
    Pipe() {
        int fds[2];
#ifdef _WIN32
        // An anonymous pipe, what a BBS on Windows hands its doors.
        if (::_pipe(fds, 65536, _O_BINARY) != 0) throw std::runtime_error("pipe failed");
#else
        if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
#endif
        read_end = fds[0];
        write_end = fds[1];
    }
    ~Pipe() {
        // Goes through Close_Write so that a write end the test has already closed is not closed a
        // second time.
        Close_Write();
        if (read_end >= 0) ::close(read_end);
    }
    // A copy would close the same two descriptors again in its own destructor.
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;

    void Write(const std::string& bytes) const {
        // A short write counts as a failure too. Where a test writes before anything reads, the
        // bytes must fit into the pipe's buffer, or the write would wait for a reader that has not
        // started.
        if (::write(write_end, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
            throw std::runtime_error("pipe write failed");
    }
    // Closing the write end is what lets the reader see the end of input once the waiting bytes
    // are used up. The reset to -1 makes a second call harmless.
    void Close_Write() {
        if (write_end >= 0) ::close(write_end);
        write_end = -1;
    }
    // Everything waiting in the pipe now, without blocking.
    std::string Drain() const {
#ifdef _WIN32
        const HANDLE pipe = reinterpret_cast<HANDLE>(::_get_osfhandle(read_end));
        std::string bytes;
        DWORD waiting = 0;
        // Asking how much is waiting and reading just that amount keeps ReadFile from blocking on
        // an empty pipe.
        while (::PeekNamedPipe(pipe, nullptr, 0, nullptr, &waiting, nullptr) && waiting > 0) {
            std::string piece(waiting, '\0');
            DWORD n = 0;
            if (!::ReadFile(pipe, piece.data(), waiting, &n, nullptr)) break;
            bytes.append(piece, 0, n);
        }
        return bytes;
#else
        // The old flags are put back after the loop, because later reads on this descriptor must
        // see the mode that the test had set.
        const int flags = ::fcntl(read_end, F_GETFL);
        ::fcntl(read_end, F_SETFL, flags | O_NONBLOCK);
        std::string bytes;
        char buffer[512];
        ssize_t n;
        // Ends at -1 when the pipe is empty for now, or at 0 when the write end is closed and
        // nothing is left.
        while ((n = ::read(read_end, buffer, sizeof buffer)) > 0)
            bytes.append(buffer, static_cast<std::size_t>(n));
        ::fcntl(read_end, F_SETFL, flags);
        return bytes;
#endif
    }
};

// Turns the fault into an int so that a failed comparison prints a plain number.
int Shown(Fault fault) {
    return static_cast<int>(fault);
}

// Runs the steps on one keyboard and checks each one's result, echo and fault.
void Check_Steps(Keyboard& keyboard, const Pipe& echo, const std::vector<Step>& steps,
                 const std::string& label) {
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Step& step = steps[i];
        std::string result;
        Fault fault;
        if (step.capacity == One_Key) {
            char key = 0;
            fault = keyboard.Read_Key(key);
            // The single key becomes a one-character string, so keys and lines share the
            // comparison below.
            if (fault == Fault::None) result.assign(1, key);
        } else {
            fault = keyboard.Read_Line(result, step.capacity);
        }
        const std::string where = label + ", step " + std::to_string(i + 1);
        EXPECT_EQ(Shown(fault), Shown(step.fault)) << where;
        // After an expected fault only the fault and the echo are checked; what the result holds
        // then is left open.
        if (step.fault == Fault::None) {
            EXPECT_EQ(Escaped(result), Escaped(step.result)) << where;
        }
        // Draining after each step ties the echo to the step that caused it; bytes left over would
        // show up in the next step's echo.
        EXPECT_EQ(Escaped(echo.Drain()), Escaped(step.echo)) << where;
    }
}

// The Telnet command bytes. Kept as separate strings, they can be joined with +, and a hex escape
// cannot swallow a following character that happens to be a hex digit.
const std::string IAC = "\xff", WILL = "\xfb", WONT = "\xfc", DO = "\xfd", DONT = "\xfe",
                  SB = "\xfa", SE = "\xf0";
// The step for a read that meets the end of input at once: no echo, and the End fault.
const Step End{80, "", "", Fault::End};

// A capacity of n takes n - 1 characters. With 80 and 81 typed, 79 are stored and the other two
// each get a bell. An erase echoes backspace, blank, backspace: "ab", an erase and "c" store "ac".
// Enter is echoed as a lone CR, whichever byte ended the line. An LF or NUL right after a CR
// belongs to that Enter, even when the next read is of another kind, but only one such byte is
// dropped.
const Key_Case Cases[] = {
    // Printable bytes, the capacity and the bell.
    {"plain_line", "hello\r", {{80, "hello", "hello\r"}}},
    {"lf_ends_a_line", "hi\n", {{80, "hi", "hi\r"}}},
    {"capacity_1_takes_nothing", "x\r", {{1, "", "\a\r"}}},
    {"capacity_1_enter_alone", "\r", {{1, "", "\r"}}},
    {"capacity_2_takes_one", "ab\r", {{2, "a", "a\a\r"}}},
    {"capacity_80_takes_79",
     std::string(81, 'q') + "\r",
     {{80, std::string(79, 'q'), std::string(79, 'q') + "\a\a\r"}}},
    {"blank_and_tilde_are_printable", " ~\r", {{80, " ~", " ~\r"}}},
    // Erasing.
    {"backspace_erases", "ab\bc\r", {{80, "ac", "ab\b \bc\r"}}},
    {"delete_erases",
     "ab\x7f\x7f"
     "d\r",
     {{80, "d", "ab\b \b\b \bd\r"}}},
    {"erase_with_nothing_stored_is_silent",
     "\b\x7f"
     "a\r",
     {{80, "a", "a\r"}}},
    {"erase_after_the_bell_makes_room", "ab\bc\r", {{2, "c", "a\a\b \bc\r"}}},
    // What counts as one ENTER.
    {"cr_lf_is_one_enter", "a\r\nb\r", {{80, "a", "a\r"}, {80, "b", "b\r"}, End}},
    {"cr_nul_is_one_enter", "a\r\0b\r"s, {{80, "a", "a\r"}, {80, "b", "b\r"}, End}},
    {"lf_lf_is_two", "a\n\nb\r", {{80, "a", "a\r"}, {80, "", "\r"}, {80, "b", "b\r"}}},
    {"lf_cr_is_two", "a\n\rb\r", {{80, "a", "a\r"}, {80, "", "\r"}, {80, "b", "b\r"}}},
    {"cr_cr_is_two", "\r\r", {{80, "", "\r"}, {80, "", "\r"}, End}},
    {"only_one_lf_is_swallowed", "\r\n\n", {{80, "", "\r"}, {80, "", "\r"}, End}},
    {"lf_after_a_key_is_an_enter", "a\rb\n", {{80, "a", "a\r"}, {80, "b", "b\r"}}},
    {"nul_not_after_cr_is_ignored", "\0a\r"s, {{80, "a", "a\r"}}},
    {"cr_lf_across_key_and_line",
     "y\r\nz\r",
     {{One_Key, "y", "y"}, {One_Key, "\r", "\r"}, {80, "z", "z\r"}}},
    {"cr_lf_across_line_and_key", "\r\nz", {{80, "", "\r"}, {One_Key, "z", "z"}}},
    // Escape sequences.
    {"cursor_keys_are_swallowed", "a\x1b[Ab\x1b[1;5Cc\x1bOPd\x1bOA\r", {{80, "abcd", "abcd\r"}}},
    {"enter_inside_a_sequence_still_ends_the_line",
     "a\x1b[1\rb\r",
     {{80, "a", "a\r"}, {80, "b", "b\r"}}},
    {"lone_escape_leaves_the_next_key", "\x1bxy\r", {{80, "xy", "xy\r"}}},
    {"escape_then_enter", "a\x1b\r", {{80, "a", "a\r"}}},
    {"escape_escape_sequence", "\x1b\x1b[Bx\r", {{80, "x", "x\r"}}},
    {"escape_in_one_key_mode", "\x1b[A\x1bOBq", {{One_Key, "q", "q"}}},
    {"escape_at_the_end", "a\x1b[", {{80, "", "a", Fault::End}}},
    // Other bytes.
    {"control_and_8_bit_bytes_are_ignored",
     "a\x01\t\x1a\x80\xc4\xfe"
     "b\r",
     {{80, "ab", "ab\r"}}},
    {"8_bit_bytes_get_no_bell_when_full", "ab\xe9\r", {{2, "a", "a\a\r"}}},
    {"one_key_skips_what_is_not_a_key", "\x01\x80\b\x7fz", {{One_Key, "z", "z"}}},
    {"one_key_enter_as_lf", "\n", {{One_Key, "\r", "\r"}}},
    {"one_key_nul_after_cr", "\r\0w"s, {{One_Key, "\r", "\r"}, {One_Key, "w", "w"}}},
    // The end of input.
    {"empty_input_ends", "", {End, End}},
    {"end_in_mid_line", "abc", {{80, "", "abc", Fault::End}, End}},
    {"end_at_one_key", "", {{One_Key, "", "", Fault::End}}},
    // Telnet commands.
    {"iac_will_linemode", IAC + WILL + "\x22" + "y\r", {{80, "y", "y\r"}}},
    {"every_option_verb",
     IAC + WILL + " " + IAC + WONT + "!" + IAC + DO + "&" + IAC + DONT + "'" + "ok\r",
     {{80, "ok", "ok\r"}}},
    {"subnegotiation_with_printable_bytes",
     IAC + SB + "\x18\x00xterm-256"s + IAC + SE + "y\r",
     {{80, "y", "y\r"}}},
    {"subnegotiation_with_iac_iac_inside",
     IAC + SB + "\x1f\x00"s + IAC + IAC + "\x00\x18"s + IAC + SE + "n\r",
     {{80, "n", "n\r"}}},
    {"subnegotiation_with_enter_inside",
     IAC + SB + "\x27" + "\r\n" + IAC + SE + "k\r",
     {{80, "k", "k\r"}}},
    {"other_commands",
     "a" + IAC + "\xf1" + "b" + IAC + "\xf6" + IAC + "\xf9" + "c\r",
     {{80, "abc", "abc\r"}}},
    {"iac_iac_is_an_ignored_byte", "a" + IAC + IAC + "b\r", {{80, "ab", "ab\r"}}},
    {"iac_iac_gets_no_bell_when_full", "a" + IAC + IAC + "\r", {{2, "a", "a\r"}}},
    {"command_in_the_middle_of_an_answer", "y" + IAC + WILL + "\x22" + "\r", {{2, "y", "y\r"}}},
    {"command_between_cr_and_lf",
     "y\r" + IAC + DO + "\x01" + "\nz\r",
     {{80, "y", "y\r"}, {80, "z", "z\r"}}},
    {"command_inside_a_cursor_key",
     "\x1b" + IAC + WILL + "\x01" + "[" + IAC + "\xf1" + "Aq\r",
     {{80, "q", "q\r"}}},
    {"command_in_one_key_mode", IAC + WILL + "\x22" + "y", {{One_Key, "y", "y"}}},
    {"end_inside_a_command", "y" + IAC + SB + "\x18", {{80, "", "y", Fault::End}}},
};

// GoogleTest calls this to show the parameter, so a failure names the row instead of dumping the
// struct.
void PrintTo(const Key_Case& c, std::ostream* os) {
    *os << c.name;
}

class Key_Rules : public ::testing::TestWithParam<Key_Case> {};

TEST_P(Key_Rules, store_echo_and_end) {
    const Key_Case& c = GetParam();
    Pipe input, echo;
    // All input is written and its end closed before the keyboard starts, so a read that wants too
    // many bytes meets the end of input instead of hanging the test.
    input.Write(c.input);
    input.Close_Write();
    Keyboard keyboard(input.read_end, echo.write_end);
    Check_Steps(keyboard, echo, c.steps, c.name);
}

// The row's name becomes part of the test's name, so a single row can be run through a filter.
// Names must therefore be unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Bytes, Key_Rules, ::testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.name); });

struct Split_Case {
    const char* name;
    std::string first, second; // written with a pause between, while the keyboard waits
    std::string typed;
    const char* next_line = nullptr; // what a second read gets; nullptr: the end of input
};

// Each row cuts the input inside a sequence that has to be understood as a whole. In the first,
// the reader has 'y' and a lone IAC and must wait for the verb instead of taking the pause as the
// end of the command. A doubled IAC split in two is still one data byte, which a key line ignores,
// so "ab" is left.
const Split_Case Splits[] = {
    {"after_iac", "y" + IAC, WILL + "\x22\r", "y"},
    {"after_the_verb", "y" + IAC + WILL, "\x22\r", "y"},
    {"inside_a_subnegotiation", IAC + SB + "\x18\x00xt"s, "erm" + IAC + SE + "n\r", "n"},
    {"between_the_closing_iac_and_se", IAC + SB + "\x18xterm" + IAC, SE + "n\r", "n"},
    {"between_iac_and_iac", "a" + IAC, IAC + "b\r", "ab"},
    {"between_cr_and_lf", "a\r", "\nb\r", "a", "b"}, // the LF still belongs to the first ENTER
    {"inside_a_cursor_key", "a\x1b[1;", "5Db\r", "ab"},
};

void PrintTo(const Split_Case& c, std::ostream* os) {
    *os << c.name;
}

class Split_Reads : public ::testing::TestWithParam<Split_Case> {};

TEST_P(Split_Reads, a_command_split_across_two_writes_is_still_one_command) {
    const Split_Case& c = GetParam();
    Pipe input, echo;
    std::thread writer([&] {
        input.Write(c.first);
        // The pause gives the keyboard time to use up the first piece and wait in the middle of
        // the sequence.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        input.Write(c.second);
        // Without the close, the second read would wait for ever in the rows that expect the end
        // of input.
        input.Close_Write();
    });
    Keyboard keyboard(input.read_end, echo.write_end);
    std::string first_line, second_line;
    const Fault first = keyboard.Read_Line(first_line, 80);
    // The second read shows that nothing of the split sequence was left over to be taken as typed
    // text.
    const Fault second = keyboard.Read_Line(second_line, 80);
    // Joined before the checks, so the thread has finished with the pipe and the row before either
    // goes away.
    writer.join();
    EXPECT_EQ(Shown(first), Shown(Fault::None));
    EXPECT_EQ(Escaped(first_line), Escaped(c.typed));
    if (c.next_line) {
        EXPECT_EQ(Shown(second), Shown(Fault::None));
        EXPECT_EQ(Escaped(second_line), Escaped(c.next_line));
    } else {
        EXPECT_EQ(Shown(second), Shown(Fault::End));
    }
    EXPECT_EQ(echo.Drain().find('\xff'), std::string::npos); // nothing of telnet comes back
}

INSTANTIATE_TEST_SUITE_P(Telnet, Split_Reads, ::testing::ValuesIn(Splits),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Keyboard_Reads, nothing_beyond_the_answer_is_taken) {
    Pipe input, echo;
    // The Enter is followed by bytes that the answer does not need. Any byte read ahead would be
    // missing from the pipe when it is drained below.
    input.Write("y\r\nrest");
    input.Close_Write();
    Keyboard keyboard(input.read_end, echo.write_end);
    std::string typed;
    // Capacity 2 takes one character, yet the read goes on until Enter and does not return as soon
    // as the line is full.
    ASSERT_EQ(Shown(keyboard.Read_Line(typed, 2)), Shown(Fault::None));
    EXPECT_EQ(typed, "y");
    // The LF is left for the next read to pair with the CR; the rest was never touched.
    EXPECT_EQ(Escaped(input.Drain()), Escaped("\nrest"));
}

TEST(Keyboard_Reads, a_non_blocking_descriptor_is_waited_for) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no non-blocking mode for a pipe's C runtime descriptor";
#else
    Pipe input, echo;
    ::fcntl(input.read_end, F_SETFL, ::fcntl(input.read_end, F_GETFL) | O_NONBLOCK);
    // The first read finds the pipe empty and gets "try again" from the system. The keyboard must
    // wait for the byte instead of reporting a fault or the end.
    std::thread writer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        input.Write("ok\r");
    });
    Keyboard keyboard(input.read_end, echo.write_end);
    std::string typed;
    const Fault fault = keyboard.Read_Line(typed, 80);
    // The thread uses the pipe by reference, so it has to finish before the pipe is destroyed.
    writer.join();
    EXPECT_EQ(Shown(fault), Shown(Fault::None));
    EXPECT_EQ(typed, "ok");
#endif
}

TEST(Keyboard_Reads, an_echo_to_a_full_non_blocking_connection_waits_for_room) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no non-blocking mode for a pipe's C runtime descriptor";
#else
    Pipe input, echo;
    ::fcntl(echo.write_end, F_SETFL, ::fcntl(echo.write_end, F_GETFL) | O_NONBLOCK);
    const std::string block(4096, '.');
    std::size_t filled = 0;
    // Fills the pipe until a write is refused and counts what went in, because the pipe's capacity
    // depends on the system.
    for (ssize_t n; (n = ::write(echo.write_end, block.data(), block.size())) > 0;)
        filled += static_cast<std::size_t>(n);
    // The loop must have stopped because the pipe is full, not because of some other error.
    ASSERT_EQ(errno, EAGAIN);
    input.Write("ab\r");
    Keyboard keyboard(input.read_end, echo.write_end);
    std::string typed;
    // Starts as a fault, so the check for None passes only if the read really returned None.
    Fault fault = Fault::Device;
    std::thread reader([&] { fault = keyboard.Read_Line(typed, 80); });
    // Gives the reader time to get stuck on its first echo before room is made.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::string seen = echo.Drain(); // makes room while the echo waits
    reader.join();
    // Collects what was echoed after the first drain; the join above makes sure that no more will
    // follow.
    seen += echo.Drain();
    EXPECT_EQ(Shown(fault), Shown(Fault::None));
    EXPECT_EQ(typed, "ab");
    // The three extra bytes are 'a', 'b' and the CR of Enter: none was lost or written twice while
    // the pipe was full.
    EXPECT_EQ(seen.size(), filled + 3);
    EXPECT_EQ(Escaped(seen.substr(filled)), Escaped("ab\r"));
#endif
}

TEST(Keyboard_Reads, a_bad_descriptor_is_a_device_fault) {
    Pipe echo;
    Keyboard keyboard(echo.write_end, echo.write_end); // a pipe's write end cannot be read
    std::string typed;
    EXPECT_EQ(Shown(keyboard.Read_Line(typed, 80)), Shown(Fault::Device));
}

#ifndef _WIN32
// One end of a connected socket pair as the keyboard's input and echo.
struct Socket_Pair {
    // The keyboard gets ours for both directions, as on a real connection; theirs plays the remote
    // side. -1 marks an end that is closed.
    int ours = -1, theirs = -1;
    Socket_Pair() {
        int fds[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0)
            throw std::runtime_error("socketpair failed");
        ours = fds[0];
        theirs = fds[1];
    }
    ~Socket_Pair() {
        if (ours >= 0) ::close(ours);
        Hang_Up();
    }
    // May be called by the test and again by the destructor, since the reset keeps the descriptor
    // from being closed twice.
    void Hang_Up() {
        if (theirs >= 0) ::close(theirs);
        theirs = -1;
    }
};
#endif

TEST(Keyboard_Hang_Up, a_closed_socket_ends_the_input_in_every_form) {
#ifdef _WIN32
    GTEST_SKIP() << "No socketpair on Windows: a Windows socket as standard input is tested in windows/Windows_Gate_test.cpp";
#else
    // Closed with our echo still unread, the connection is reset rather than ended.
    for (const bool unread_echo : {false, true}) {
        SCOPED_TRACE(unread_echo ? "reset" : "closed");
        // A first pair shows how this host reports the hang-up to a plain read, before the
        // keyboard is tested with it. An ordinary close reads as 0, a close with unread data as -1
        // with ECONNRESET.
        Socket_Pair twin;
        if (unread_echo) {
            // This byte is never read on the other side, which turns the close into a reset.
            ASSERT_EQ(::write(twin.ours, "x", 1), 1);
        }
        twin.Hang_Up();
        char byte;
        // A read that returns 0 does not set errno, so it has to be cleared for the comparison
        // below.
        errno = 0;
        const ssize_t n = ::read(twin.ours, &byte, 1);
        const int expected_errno = unread_echo ? ECONNRESET : 0;
        ASSERT_EQ(n, unread_echo ? -1 : 0);
        ASSERT_EQ(errno, expected_errno) << "the host shows this hang-up differently";

        // A fresh pair for the keyboard, since the first one is already hung up.
        Socket_Pair pair;
        Keyboard keyboard(pair.ours, pair.ours);
        std::thread caller([&] {
            ASSERT_EQ(::send(pair.theirs, "ab", 2, 0), 2);
            // Hang up only once both keys are echoed, read (as a live client does) or not.
            if (unread_echo) {
                int waiting = 0;
                // Waits until both echoed bytes have arrived but leaves them unread, so the
                // hang-up that follows is a reset. Hanging up earlier could make the echo fail
                // instead of the read.
                while (::ioctl(pair.theirs, FIONREAD, &waiting) == 0 && waiting < 2)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
            } else {
                char echoed[2];
                // MSG_WAITALL holds the call until both bytes are there, so nothing is left unread
                // and the close is an ordinary one.
                ASSERT_EQ(::recv(pair.theirs, echoed, 2, MSG_WAITALL), 2);
            }
            pair.Hang_Up();
        });
        std::string typed;
        // No Enter was sent, so only the hang-up can end this read.
        const Fault fault = keyboard.Read_Line(typed, 80);
        caller.join();
        EXPECT_EQ(Shown(fault), Shown(Fault::End));
        // The end must hold for the next read too, whichever way the connection was lost.
        EXPECT_EQ(Shown(keyboard.Read_Line(typed, 80)), Shown(Fault::End));
    }
#endif
}

} // namespace

// Standard input read as text, sharing its byte source and after-CR state with the key reads.
namespace {

constexpr int Key_Line = -1; // a text step that is an edited key line of capacity 80 instead

struct Text_Step {
    // Unlike the capacity of a key line, this is the full number of characters that can be taken:
    // a room of 3 takes "abc".
    int room;           // characters of the line to take, or Key_Line
    std::string text;   // what the step got
    // Stays false when the room was used up first; the rest of the line and its end are then left
    // for the next step.
    bool ended = false; // the line's end was consumed
    Fault fault = Fault::None;
};

struct Text_Case {
    const char* name;
    std::string input; // all of it, then the end of input
    std::vector<Text_Step> steps;
};

// With room for 3, "abcdef" comes as "abc", then "def", then an empty piece that takes the line
// end. "ab" has room to spare and takes its end at once. Text reads hand on control bytes that a
// key line would drop, apart from Ctrl-Z, and a doubled IAC arrives as the one character 0xff. A
// Telnet command between CR and LF does not make two line ends of them. A last line that the end
// of input cuts off counts as ended.
const Text_Case Text_Cases[] = {
    {"each_line_end_ends_one_line",
     "a\rb\nc\r\nd\r"s + '\0' + "e\r",
     {{80, "a", true}, {80, "b", true}, {80, "c", true}, {80, "d", true}, {80, "e", true}}},
    {"empty_lines", "\r\n\n\r", {{80, "", true}, {80, "", true}, {80, "", true}}},
    {"ctrl_z_is_skipped",
     "a\x1a"
     "b\x1a\n",
     {{80, "ab", true}}},
    {"other_bytes_are_characters", "\x1b[A\t\x7f\x80!\n", {{80, "\x1b[A\t\x7f\x80!", true}}},
    {"a_full_buffer_leaves_the_rest_and_the_line_end",
     "abcdef\r\n",
     {{3, "abc"}, {3, "def"}, {3, "", true}, {3, "", false, Fault::End}}},
    {"a_line_one_shorter_than_the_buffer_takes_its_end",
     "ab\r\nz\n",
     {{3, "ab", true}, {3, "z", true}}},
    {"telnet_commands_are_dropped",
     "a" + IAC + WILL + "\x01" + "b" + IAC + IAC + "\r" + IAC + DO + "\x03" + "\n" + "c\n",
     {{80, "ab\xff", true}, {80, "c", true}}},
    {"a_last_line_without_its_end", "tail", {{80, "tail", true}, {80, "", false, Fault::End}}},
    {"end_of_input_at_once", "", {{80, "", false, Fault::End}, {80, "", false, Fault::End}}},
    {"a_key_line_then_text_drops_the_lf_of_its_enter",
     "y\r\nz\r\n\r",
     {{Key_Line, "y"}, {80, "z", true}, {Key_Line, ""}}},
    {"text_then_a_key_line_drops_the_nul_of_its_enter",
     "a\r"s + '\0' + "b\r",
     {{80, "a", true}, {Key_Line, "b"}}},
};

void PrintTo(const Text_Case& c, std::ostream* os) {
    *os << c.name;
}

class Text_Reads : public ::testing::TestWithParam<Text_Case> {};

TEST_P(Text_Reads, lines_their_ends_and_what_the_next_read_gets) {
    const Text_Case& c = GetParam();
    Pipe input, echo;
    input.Write(c.input);
    input.Close_Write();
    Keyboard keyboard(input.read_end, echo.write_end);
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
        const Text_Step& step = c.steps[i];
        const std::string where = std::string(c.name) + ", step " + std::to_string(i + 1);
        // Old contents show whether the read really replaces the text, above all in rows that
        // expect an empty one.
        std::string text = "junk";
        // Starts as the opposite of what is expected, so the check passes only if the read sets
        // it.
        bool ended = !step.ended;
        Fault fault;
        if (step.room == Key_Line) {
            fault = keyboard.Read_Line(text, 80);
            // A key line reports no such flag, so the expected value is copied to let the shared
            // check below pass.
            ended = step.ended;
        } else {
            fault = keyboard.Read_Text(text, static_cast<std::size_t>(step.room), ended);
        }
        EXPECT_EQ(Shown(fault), Shown(step.fault)) << where;
        // With a fault expected, neither the text nor the flag is compared.
        if (step.fault != Fault::None) continue;
        EXPECT_EQ(Escaped(text), Escaped(step.text)) << where;
        EXPECT_EQ(ended, step.ended) << where;
    }
}

INSTANTIATE_TEST_SUITE_P(Standard_Input, Text_Reads, ::testing::ValuesIn(Text_Cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Text_Reads_Echo, text_reads_echo_nothing) {
    Pipe input, echo;
    input.Write("abc\r\n");
    input.Close_Write();
    Keyboard keyboard(input.read_end, echo.write_end);
    std::string text;
    bool ended = false;
    ASSERT_EQ(Shown(keyboard.Read_Text(text, 80, ended)), Shown(Fault::None));
    EXPECT_EQ(echo.Drain(), ""); // a cooked terminal echoes for itself
}

TEST(Text_Reads_Give_Back, the_byte_given_back_is_read_again_by_either_kind) {
    struct Case {
        const char* name;
        std::string input;
        int reads_before;      // characters read before the one given back
        std::string then_text; // a text read of 80 after the give-back
        std::string next_text; // and the text read after that
    };
    // In the second row the two reads get 'a' and then the CR as a line end. Once that is given
    // back, the next text read sees the same line end again and returns an empty line. The LF is
    // dropped once, so the read after it gets "b" and not another empty line. In the last row the
    // second read has already passed over the LF and gives back 'x'.
    const Case cases[] = {
        {"a_character", "ab\n\n", 2, "b", ""},
        {"a_cr_ends_its_line_again_and_its_lf_is_dropped_once", "a\r\nb\n", 2, "", "b"},
        {"a_lone_lf", "a\nb\n", 2, "", "b"},
        {"a_character_after_a_cr_lf", "\r\nx\n\n", 2, "x", ""},
    };
    for (const auto& c : cases) {
        Pipe input, echo;
        input.Write(c.input);
        input.Close_Write();
        Keyboard keyboard(input.read_end, echo.write_end);
        char item = 0;
        bool line_end = false;
        for (int i = 0; i < c.reads_before; ++i)
            ASSERT_EQ(Shown(keyboard.Read_Text_Char(item, line_end)), Shown(Fault::None)) << c.name;
        // Takes back only the last character read, so the text read that follows starts with it.
        keyboard.Give_Back_Text();
        std::string text;
        bool ended = false;
        ASSERT_EQ(Shown(keyboard.Read_Text(text, 80, ended)), Shown(Fault::None)) << c.name;
        EXPECT_EQ(Escaped(text), Escaped(c.then_text)) << c.name;
        ASSERT_EQ(Shown(keyboard.Read_Text(text, 80, ended)), Shown(Fault::None)) << c.name;
        EXPECT_EQ(Escaped(text), Escaped(c.next_text)) << c.name;
    }
}

// The idle limit, set for every keyboard; each test runs in a process of its own, and puts the
// limit back to none on its way out anyway.
struct Idle_Limit_Set {
    explicit Idle_Limit_Set(int seconds) { platform::Set_Idle_Limit(seconds); }
    ~Idle_Limit_Set() { platform::Set_Idle_Limit(0); }
};

TEST(Keyboard_Idle, a_silent_input_ends_after_the_limit_for_every_kind_of_read) {
    using Read = Fault (*)(Keyboard&);
    // The lambdas capture nothing and so convert to plain function pointers, which lets one loop
    // run the three kinds of read.
    const struct {
        const char* name;
        Read read;
    } reads[] = {
        {"line",
         [](Keyboard& k) {
             std::string typed;
             return k.Read_Line(typed, 80);
         }},
        {"key",
         [](Keyboard& k) {
             char key = 0;
             return k.Read_Key(key);
         }},
        {"text",
         [](Keyboard& k) {
             std::string text;
             bool ended = false;
             return k.Read_Text(text, 80, ended);
         }},
    };
    const Idle_Limit_Set limit(1);
    EXPECT_EQ(platform::Idle_Limit(), 1);
    for (const auto& read : reads) {
        SCOPED_TRACE(read.name);
        Pipe input, echo; // the writing end stays open: silent, not ended
        Keyboard keyboard(input.read_end, echo.write_end);
        // The steady clock is not moved by changes to the system time.
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(Shown(read.read(keyboard)), Shown(Fault::End));
        // Only the lower bound is checked, since a busy machine may take longer than the limit.
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
        // The fault is the same End as for a hang-up; this flag is what tells the two apart.
        EXPECT_TRUE(keyboard.Idle_Ended());
        // Like a hang-up, the end holds for every later read, even with bytes waiting.
        input.Write("y\r");
        EXPECT_EQ(Shown(read.read(keyboard)), Shown(Fault::End));
    }
}

TEST(Keyboard_Idle, each_byte_starts_the_limit_again) {
    const Idle_Limit_Set limit(1);
    Pipe input, echo;
    Keyboard keyboard(input.read_end, echo.write_end);
    std::thread typist([&] {
        for (const char* key : {"a", "b", "c", "\r"}) {
            // Each gap of 600 ms is below the limit, but two together are 1200 ms. A limit counted
            // from the start of the read would end it before "b" arrives.
            std::this_thread::sleep_for(std::chrono::milliseconds(600));
            input.Write(key);
        }
    });
    std::string typed;
    const Fault fault = keyboard.Read_Line(typed, 80); // 2.4 seconds, never 1 without a byte
    typist.join();
    EXPECT_EQ(Shown(fault), Shown(Fault::None));
    EXPECT_EQ(typed, "abc");
    EXPECT_FALSE(keyboard.Idle_Ended());
}

TEST(Keyboard_Idle, no_limit_and_a_limit_of_0_wait_for_the_byte) {
    // A negative limit is taken as none, so both values read back as 0.
    for (const int seconds : {0, -5}) {
        const Idle_Limit_Set limit(seconds);
        EXPECT_EQ(platform::Idle_Limit(), 0);
        Pipe input, echo;
        Keyboard keyboard(input.read_end, echo.write_end);
        std::thread typist([&] {
            // Longer than the limit of 1 second that the tests above set, so a limit still in
            // force would end the read before the key arrives.
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            input.Write("y\r");
        });
        std::string typed;
        EXPECT_EQ(Shown(keyboard.Read_Line(typed, 80)), Shown(Fault::None));
        typist.join();
        EXPECT_EQ(typed, "y");
    }
}

} // namespace
