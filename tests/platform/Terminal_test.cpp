// The keyboard on real pseudo-terminals: the mode it sets while it reads, the settings it gives
// back, and the gate's question answered through a terminal left in its cooked defaults.
#include "platform/Keyboard.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <memory>
#include <poll.h>
#include <pty.h>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>

#include "support/Test_Support.hpp"

namespace {

using platform::Fault;
using platform::Keyboard;
using test_support::Escaped;
using test_support::Pty_Session;
using test_support::Same_Settings;
using test_support::Temp_Dir;

using Clock = std::chrono::steady_clock;

int Shown(Fault fault) {
    return static_cast<int>(fault);
}

// A pseudo-terminal with the kernel's default settings, both ends ours.
struct Pty {
    int master = -1, slave = -1;
    Pty() {
        if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
            throw std::runtime_error("openpty failed");
    }
    ~Pty() {
        Hang_Up();
        if (slave >= 0) ::close(slave);
    }
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    termios Settings() const {
        termios settings{};
        ::tcgetattr(slave, &settings);
        return settings;
    }
    // Waits until a read on the slave side has switched the terminal to key mode.
    bool Wait_Key_Mode() const { return test_support::Wait_Key_Mode(slave); }
    void Type(const std::string& bytes) const {
        ASSERT_EQ(::write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // What the terminal shows now (the program's echo and any echo of the terminal's own).
    std::string Screen() const {
        std::string shown;
        char buffer[256];
        pollfd ready{master, POLLIN, 0};
        while (::poll(&ready, 1, 50) > 0) {
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n <= 0) break;
            shown.append(buffer, static_cast<std::size_t>(n));
        }
        return shown;
    }
    void Hang_Up() {
        if (master >= 0) ::close(master);
        master = -1;
    }
};

termios Default_Settings() {
    return Pty().Settings();
}

TEST(Terminal_Mode, reads_run_in_key_mode_kept_between_them_and_the_settings_come_back_exactly) {
    Pty pty;
    // Start from settings of our own, so that putting back cannot mean putting defaults back.
    termios before = pty.Settings();
    before.c_iflag |= INLCR | IXANY;
    ASSERT_EQ(::tcsetattr(pty.slave, TCSANOW, &before), 0);
    before = pty.Settings();
    ASSERT_NE(before.c_iflag & ICRNL, 0u) << "a new terminal should turn CR into LF";

    auto keyboard = std::make_unique<Keyboard>(pty.slave, pty.slave);
    std::string first, second;
    Fault first_fault = Fault::Device, second_fault = Fault::Device;
    std::thread reader([&] {
        first_fault = keyboard->Read_Line(first, 80);
        second_fault = keyboard->Read_Line(second, 80);
    });
    ASSERT_TRUE(pty.Wait_Key_Mode());
    const termios during = pty.Settings();
    pty.Type("y\r\nz\r"); // a telnet caller's CR LF, typed ahead into the next line
    reader.join();
    EXPECT_TRUE(Same_Settings(pty.Settings(), during)) << "key mode stays between reads";
    keyboard.reset();

    EXPECT_EQ(Shown(first_fault), Shown(Fault::None));
    EXPECT_EQ(first, "y");
    EXPECT_EQ(Shown(second_fault), Shown(Fault::None));
    EXPECT_EQ(second, "z");
    // Only the program's own echo: the terminal echoed nothing, and CR stayed CR.
    EXPECT_EQ(Escaped(pty.Screen()), Escaped("y\rz\r"));
    EXPECT_TRUE(Same_Settings(pty.Settings(), before));

    for (const tcflag_t cleared : {ICRNL, INLCR, IGNCR, IXON})
        EXPECT_EQ(during.c_iflag & cleared, 0u) << "input flag " << cleared;
    EXPECT_EQ(during.c_lflag & (ICANON | ECHO), 0u);
    EXPECT_NE(during.c_lflag & ISIG, 0u) << "Ctrl-C must still interrupt";
    EXPECT_EQ(during.c_oflag, before.c_oflag) << "output processing is left alone";
    EXPECT_EQ(during.c_cflag, before.c_cflag);
    EXPECT_EQ(during.c_cc[VMIN], 1);
    EXPECT_EQ(during.c_cc[VTIME], 0);
}

TEST(Terminal_Mode, one_key_mode_echoes_once_and_gives_the_settings_back) {
    Pty pty;
    const termios before = pty.Settings();
    auto keyboard = std::make_unique<Keyboard>(pty.slave, pty.slave);
    char key = 0;
    Fault fault = Fault::Device;
    std::thread reader([&] { fault = keyboard->Read_Key(key); });
    ASSERT_TRUE(pty.Wait_Key_Mode());
    pty.Type("\x1b[Dq");
    reader.join();
    EXPECT_EQ(Shown(fault), Shown(Fault::None));
    EXPECT_EQ(key, 'q');
    EXPECT_EQ(Escaped(pty.Screen()), Escaped("q"));
    keyboard.reset();
    EXPECT_TRUE(Same_Settings(pty.Settings(), before));
}

// Keys typed before the first read meet key mode once it has been entered: CR stays CR, so a
// caller's CR LF is one ENTER, and with ISTRIP set a telnet command keeps its top bit.
TEST(Terminal_Mode, keys_typed_ahead_of_the_first_read_are_judged_in_key_mode) {
    Pty pty;
    termios before = pty.Settings();
    before.c_iflag |= ISTRIP;
    ASSERT_EQ(::tcsetattr(pty.slave, TCSANOW, &before), 0);
    {
        Keyboard keyboard(pty.slave, pty.slave);
        keyboard.Enter_Key_Mode();
        pty.Type("q\r\n\xff\xfb\x01y\r");
        std::string first, second;
        EXPECT_EQ(Shown(keyboard.Read_Line(first, 80)), Shown(Fault::None));
        EXPECT_EQ(Shown(keyboard.Read_Line(second, 80)), Shown(Fault::None));
        EXPECT_EQ(first, "q");
        EXPECT_EQ(second, "y");
        EXPECT_EQ(Escaped(pty.Screen()), Escaped("q\ry\r"));
    }
    EXPECT_TRUE(Same_Settings(pty.Settings(), before));
}

// The standard console reads its lines as the terminal's own settings deliver them (echoed and
// edited by the terminal), and key mode comes back after each such read.
TEST(Terminal_Mode, a_text_line_is_read_with_the_terminal_settings_and_key_mode_comes_back) {
    Pty pty;
    const termios before = pty.Settings();
    {
        Keyboard keyboard(pty.slave, pty.slave);
        keyboard.Enter_Key_Mode();
        const termios key_mode = pty.Settings();
        std::string text;
        bool ended = false;
        Fault fault = Fault::Device;
        std::thread reader([&] { fault = keyboard.Read_Text(text, 80, ended); });
        const auto give_up = Clock::now() + std::chrono::seconds(10);
        while ((pty.Settings().c_lflag & ICANON) == 0 && Clock::now() < give_up)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        EXPECT_TRUE(Same_Settings(pty.Settings(), before)) << "the terminal's own settings";
        pty.Type("ab\x7f" "c\r"); // the terminal edits (DEL erases) and turns CR into a line end
        reader.join();
        EXPECT_EQ(Shown(fault), Shown(Fault::None));
        EXPECT_EQ(text, "ac");
        EXPECT_TRUE(ended);
        EXPECT_TRUE(Same_Settings(pty.Settings(), key_mode)) << "key mode again";
    }
    EXPECT_TRUE(Same_Settings(pty.Settings(), before));
}

// A read blocked at that moment fails with EIO, later ones return 0; either is the end.
TEST(Terminal_Hang_Up, closing_the_other_side_ends_the_input_at_once) {
    Pty pty;
    Keyboard keyboard(pty.slave, pty.slave);
    std::string typed;
    Fault fault = Fault::None;
    std::thread reader([&] { fault = keyboard.Read_Line(typed, 80); });
    ASSERT_TRUE(pty.Wait_Key_Mode());
    pty.Type("ab");
    // Both keys echoed first, so the hang-up meets the read, not the echo of a key.
    std::string shown;
    for (int tries = 0; tries < 200 && shown.size() < 2; ++tries)
        shown += pty.Screen();
    EXPECT_EQ(shown, "ab");
    pty.Hang_Up();
    reader.join();
    EXPECT_EQ(Shown(fault), Shown(Fault::End));
    // And every read after it, with no waiting.
    EXPECT_EQ(Shown(keyboard.Read_Line(typed, 80)), Shown(Fault::End));
    char key = 0;
    EXPECT_EQ(Shown(keyboard.Read_Key(key)), Shown(Fault::End));
}

// The built gate on a pseudo-terminal, at its question.

const std::string Question = "Are you willing to pay the cost to enter this door? (Y/N) [N]: ";
const std::string Ask_Again = "Please enter 'Y' or 'N'.";

std::string User_Record(std::int32_t balance) {
    return test_support::User_Record_Bytes(static_cast<std::uint32_t>(balance));
}

std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

bool Gone(int pid) {
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

class Gate_On_A_Terminal : public ::testing::Test {
  protected:
    void SetUp() override { dir.Write("UserRec.Bin", User_Record(500)); }

    // Sends an answer once the screen shows what precedes it and the gate waits with the
    // terminal in key mode, so that no byte can arrive while the terminal has its own settings.
    static void Answer(Pty_Session& session, const std::string& shown, const std::string& bytes) {
        ASSERT_TRUE(session.Expect(shown)) << Escaped(session.Screen());
        ASSERT_TRUE(session.Wait_Key_Mode());
        session.Send(bytes);
    }
    bool Balance_Is(std::int32_t balance) const {
        return dir.Read("UserRec.Bin") == User_Record(balance);
    }

    Temp_Dir dir;
    const termios defaults = Default_Settings();
};

TEST_F(Gate_On_A_Terminal, each_typed_character_is_seen_once_and_the_settings_come_back) {
    Pty_Session session(TOLLVANE_BINARY, {}, dir.Path());
    ASSERT_NO_FATAL_FAILURE(Answer(session, Question, "x\r"));
    ASSERT_NO_FATAL_FAILURE(Answer(session, Ask_Again + "\r\n\r" + Question, "y\r"));
    EXPECT_EQ(session.Wait(), 0) << Escaped(session.Screen());
    // The gate's line ends LF CR reach the screen as CR LF CR (the terminal adds CR to LF).
    const std::string screen = session.Screen();
    const auto at = screen.find(Question);
    ASSERT_NE(at, std::string::npos) << Escaped(screen);
    EXPECT_EQ(Escaped(screen.substr(at)),
              Escaped(Question + "x\r\r\n\r" + Ask_Again + "\r\n\r" + Question + "y\r\r\n\r"));
    EXPECT_TRUE(Same_Settings(session.Settings(), defaults));
    EXPECT_TRUE(Balance_Is(499));
}

TEST_F(Gate_On_A_Terminal, cr_lf_on_a_cooked_terminal_is_one_enter) {
    Pty_Session session(TOLLVANE_BINARY, {}, dir.Path());
    ASSERT_NE(session.Initial_Settings().c_iflag & ICRNL, 0u) << "the terminal should start cooked";
    // Were CR LF two ENTERs, the second would decline at the question asked again.
    ASSERT_NO_FATAL_FAILURE(Answer(session, Question, "x\r\n"));
    ASSERT_NO_FATAL_FAILURE(Answer(session, Ask_Again + "\r\n\r" + Question, "y\r\n"));
    EXPECT_EQ(session.Wait(), 0) << Escaped(session.Screen());
    EXPECT_EQ(Count(session.Screen(), Question), 2u) << Escaped(session.Screen());
    EXPECT_EQ(Count(session.Screen(), Ask_Again), 1u) << Escaped(session.Screen());
    EXPECT_TRUE(Same_Settings(session.Settings(), defaults));
    EXPECT_TRUE(Balance_Is(499));
}

TEST_F(Gate_On_A_Terminal, a_signal_at_the_question_puts_the_settings_back) {
    struct Way_Out {
        const char* name;
        void (*act)(Pty_Session&);
    };
    const Way_Out ways[] = {
        {"ctrl_c_typed", [](Pty_Session& s) { s.Send("\x03"); }},
        {"sigint", [](Pty_Session& s) { ::kill(s.Pid(), SIGINT); }},
        {"sigterm", [](Pty_Session& s) { ::kill(s.Pid(), SIGTERM); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        Pty_Session session(TOLLVANE_BINARY, {}, dir.Path());
        ASSERT_TRUE(session.Expect(Question)) << Escaped(session.Screen());
        ASSERT_TRUE(session.Wait_Key_Mode());
        way.act(session);
        EXPECT_EQ(session.Wait(), -1) << "ended by the signal";
        EXPECT_TRUE(Gone(session.Pid()));
        EXPECT_TRUE(Same_Settings(session.Settings(), defaults));
        EXPECT_TRUE(Balance_Is(500));
    }
}

TEST_F(Gate_On_A_Terminal, sighup_at_the_question_ends_through_the_report) {
    Pty_Session session(TOLLVANE_BINARY, {}, dir.Path());
    ASSERT_TRUE(session.Expect(Question)) << Escaped(session.Screen());
    ASSERT_TRUE(session.Wait_Key_Mode());
    ::kill(session.Pid(), SIGHUP);
    EXPECT_EQ(session.Wait(), 0) << Escaped(session.Screen());
    EXPECT_TRUE(Gone(session.Pid()));
    EXPECT_NE(session.Screen().find(Question + "Exception never handled: end_error\r"),
              std::string::npos)
        << Escaped(session.Screen());
    EXPECT_TRUE(Same_Settings(session.Settings(), defaults));
    EXPECT_TRUE(Balance_Is(500));
}

} // namespace
