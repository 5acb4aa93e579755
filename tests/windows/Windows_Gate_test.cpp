// The built gate on Windows's own ground: anonymous pipes and a Windows socket as its standard
// handles, and records that NTFS gives more than bytes (file identity, other names, attributes).
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "support/Test_Support.hpp"

namespace {

using test_support::Escaped;
using test_support::Run_Program;
using test_support::Temp_Dir;

const std::string Banner = "Tollvane v1.10\n\r";
const std::string Question = "Are you willing to pay the cost to enter this door? (Y/N) [N]: ";
const std::string Amounts = "\n\rYour BBS account balance is at $5.00.\n\r"
                            "The cost to enter this door is $0.01.\n\r\n\r";

std::string Record(std::uint32_t cents) {
    return test_support::User_Record_Bytes(cents);
}

std::filesystem::path Path_Of(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

// What the file is, beyond its name: its volume and index.
unsigned long long File_Id(const std::string& name) {
    const HANDLE file = ::CreateFileW(Path_Of(name).c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(file, INVALID_HANDLE_VALUE) << name;
    BY_HANDLE_FILE_INFORMATION info{};
    ::GetFileInformationByHandle(file, &info);
    ::CloseHandle(file);
    return (static_cast<unsigned long long>(info.nFileIndexHigh) << 32 | info.nFileIndexLow) ^
           (static_cast<unsigned long long>(info.dwVolumeSerialNumber) << 40);
}

DWORD Attributes(const std::string& name) {
    return ::GetFileAttributesW(Path_Of(name).c_str());
}

TEST(Windows_Gate, a_paid_entry_puts_a_new_file_in_the_records_place) {
    Temp_Dir dir;
    dir.Write("UserRec.Bin", Record(500));
    const auto before = File_Id(dir.File("UserRec.Bin"));
    const auto run = Run_Program(TOLLVANE_BINARY, {}, "y\r", dir.Path());
    EXPECT_EQ(Escaped(run.out), Escaped(Banner + Amounts + Question + "y\r\n\r"));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(Escaped(dir.Read("UserRec.Bin")), Escaped(Record(499)));
    EXPECT_NE(File_Id(dir.File("UserRec.Bin")), before);
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"UserRec.Bin"});
}

// A new file would lose another name of the record (which would keep the old balance) or the
// attributes the BBS set on it: those records are rewritten where they are.
TEST(Windows_Gate, what_a_new_file_would_lose_is_kept_by_a_rewrite_in_place) {
    struct Case {
        const char* name;
        DWORD attributes; // set on the record
        bool linked;      // a second name for it
    };
    for (const Case& c : {Case{"hard link", 0, true}, Case{"hidden", FILE_ATTRIBUTE_HIDDEN, false},
                          Case{"system", FILE_ATTRIBUTE_SYSTEM, false}}) {
        SCOPED_TRACE(c.name);
        Temp_Dir dir;
        dir.Write("UserRec.Bin", Record(500));
        if (c.linked) {
            ASSERT_NE(::CreateHardLinkW(Path_Of(dir.File("Node1.Bin")).c_str(),
                                        Path_Of(dir.File("UserRec.Bin")).c_str(), nullptr),
                      0);
        }
        if (c.attributes != 0) {
            ASSERT_NE(::SetFileAttributesW(Path_Of(dir.File("UserRec.Bin")).c_str(), c.attributes),
                      0);
        }
        const auto before = File_Id(dir.File("UserRec.Bin"));
        const auto run = Run_Program(TOLLVANE_BINARY, {}, "y\r", dir.Path());
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(Escaped(run.out), Escaped(Banner + Amounts + Question + "y\r\n\r"));
        EXPECT_EQ(Escaped(dir.Read("UserRec.Bin")), Escaped(Record(499)));
        EXPECT_EQ(File_Id(dir.File("UserRec.Bin")), before);
        if (c.linked) {
            EXPECT_EQ(Escaped(dir.Read("Node1.Bin")), Escaped(Record(499)));
        }
        if (c.attributes != 0) {
            EXPECT_EQ(Attributes(dir.File("UserRec.Bin")) & c.attributes, c.attributes);
        }
        const auto names = dir.Names();
        EXPECT_EQ(names.size(), c.linked ? 2u : 1u);
        for (const auto& name : names)
            EXPECT_TRUE(name == "UserRec.Bin" || name == "Node1.Bin") << name;
    }
}

TEST(Windows_Gate, a_read_only_record_is_refused_and_left_unchanged) {
    Temp_Dir dir;
    dir.Write("UserRec.Bin", Record(500));
    ASSERT_NE(::SetFileAttributesW(Path_Of(dir.File("UserRec.Bin")).c_str(),
                                   FILE_ATTRIBUTE_READONLY),
              0);
    const auto run = Run_Program(TOLLVANE_BINARY, {}, "y\r", dir.Path());
    EXPECT_NE(run.out.find(Question + "y\r\n\rException never handled: use_error\r\n"
                                      "UserRec.Bin may not be written by this user ("),
              std::string::npos)
        << Escaped(run.out);
    EXPECT_NE(run.out.find(", or run the program as a user who may"), std::string::npos)
        << Escaped(run.out);
    EXPECT_EQ(Escaped(dir.Read("UserRec.Bin")), Escaped(Record(500)));
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"UserRec.Bin"});
    EXPECT_TRUE(Attributes(dir.File("UserRec.Bin")) & FILE_ATTRIBUTE_READONLY);
}

TEST(Windows_Gate, a_missing_record_is_reported_and_nothing_is_made) {
    Temp_Dir dir;
    const auto run = Run_Program(TOLLVANE_BINARY, {}, "y\r", dir.Path());
    EXPECT_EQ(Escaped(run.out),
              Escaped(Banner + "\n\rError:  UserRec.Bin may not be in the working directory.\n\r"
                               "Delaying 5 seconds before continuing...\n\r"));
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(dir.Names().empty());
}

// The caller hangs up while the gate waits at the question: the BBS closes its end of the
// anonymous pipe, which the gate sees as ERROR_BROKEN_PIPE.
TEST(Windows_Gate, a_hang_up_at_the_question_ends_the_gate_with_the_record_unchanged) {
    Temp_Dir dir;
    dir.Write("UserRec.Bin", Record(500));
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE read_end = nullptr, write_end = nullptr;
    ASSERT_NE(::CreatePipe(&read_end, &write_end, &inherit, 0), 0);
    ::SetHandleInformation(write_end, HANDLE_FLAG_INHERIT, 0);
    std::thread caller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        ::CloseHandle(write_end);
    });
    const auto run = test_support::Run_Program_With_Handles(TOLLVANE_BINARY, {}, dir.Path(),
                                                            read_end, nullptr);
    caller.join();
    ::CloseHandle(read_end);
    EXPECT_EQ(Escaped(run.out), Escaped(Banner + Amounts + Question +
                                        "Exception never handled: end_error\r\n"
                                        "standard input.\r\n"));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(dir.Read("UserRec.Bin"), Record(500));
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"UserRec.Bin"});
}

// While the gate waits at the question it holds nothing of the record open, so a BBS may move
// it aside or remove it and make a new one meanwhile (Windows before POSIX delete semantics, and
// wine, keep a removed file's name while a handle of it is open). The charge then reaches the
// record read wherever it went, or is refused when that record is gone; the new file is never
// charged.
TEST(Windows_Gate, the_record_can_be_replaced_while_the_gate_waits_at_the_question) {
    struct Case {
        const char* name;
        const char* aside; // where the record read is moved, or null: removed
        bool charged;      // the record read gets the charge
    };
    for (const Case& c : {Case{"left alone", nullptr, true}, Case{"moved aside", "Old.Bin", true},
                          Case{"removed", nullptr, false}}) {
        SCOPED_TRACE(c.name);
        const bool replaced = c.aside != nullptr || !c.charged;
        Temp_Dir dir;
        dir.Write("UserRec.Bin", Record(500));
        test_support::Live_Program gate({}, TOLLVANE_BINARY, {}, dir.Path());
        ASSERT_TRUE(gate.Expect(Question)) << Escaped(gate.Screen());
        EXPECT_FALSE(test_support::Held_Open(dir.File("UserRec.Bin")));
        if (replaced) {
            if (c.aside != nullptr)
                std::filesystem::rename(dir.File("UserRec.Bin"), dir.File(c.aside));
            else
                std::filesystem::remove(dir.File("UserRec.Bin"));
            dir.Write("UserRec.Bin", Record(300)); // the BBS's new record
        }
        gate.Send("y\r");
        EXPECT_EQ(gate.Wait(), 0);
        const std::string refused = "Exception never handled: use_error\r\n"
                                    "UserRec.Bin was removed while it was in use";
        if (c.charged) {
            EXPECT_EQ(Escaped(gate.Screen()), Escaped(Banner + Amounts + Question + "y\r\n\r"));
            EXPECT_EQ(Escaped(dir.Read(c.aside != nullptr ? c.aside : "UserRec.Bin")),
                      Escaped(Record(499)));
        } else {
            EXPECT_NE(gate.Screen().find(Question + "y\r\n\r" + refused), std::string::npos)
                << Escaped(gate.Screen());
        }
        if (replaced) {
            EXPECT_EQ(Escaped(dir.Read("UserRec.Bin")), Escaped(Record(300)));
        }
        EXPECT_EQ(dir.Names().size(), c.aside != nullptr ? 2u : 1u);
    }
}

// A connected TCP socket on the loopback: the caller's end and the BBS's.
struct Connection {
    SOCKET caller = INVALID_SOCKET, bbs = INVALID_SOCKET;
    Connection() { test_support::Connect_Loopback(caller, bbs); }
    ~Connection() {
        ::closesocket(caller);
        ::closesocket(bbs);
    }
    // Everything that has arrived at the socket within a moment.
    static std::string Waiting(SOCKET socket) {
        std::string bytes;
        for (;;) {
            fd_set ready;
            FD_ZERO(&ready);
            FD_SET(socket, &ready);
            timeval moment{0, 300'000};
            if (::select(0, &ready, nullptr, nullptr, &moment) != 1) return bytes;
            char buffer[512];
            const int n = ::recv(socket, buffer, sizeof buffer, 0);
            if (n <= 0) return bytes;
            bytes.append(buffer, static_cast<std::size_t>(n));
        }
    }
};

// A BBS may hand a door its telnet socket as standard input and output. The caller's ENTER is
// CR LF: the LF is taken with it, and what the caller typed after it stays for the next program.
TEST(Windows_Gate, a_socket_as_standard_input_and_output) {
    Temp_Dir dir;
    dir.Write("UserRec.Bin", Record(500));
    Connection connection;
    ASSERT_EQ(::send(connection.caller, "y\r\nnext", 7, 0), 7);
    const auto run = test_support::Run_Program_With_Handles(
        TOLLVANE_BINARY, {}, dir.Path(), reinterpret_cast<void*>(connection.bbs),
        reinterpret_cast<void*>(connection.bbs));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Escaped(Connection::Waiting(connection.caller)),
              Escaped(Banner + Amounts + Question + "y\r\n\r"));
    EXPECT_EQ(Escaped(Connection::Waiting(connection.bbs)), "next");
    EXPECT_EQ(Escaped(dir.Read("UserRec.Bin")), Escaped(Record(499)));
}

// The caller's connection goes while the gate waits at the question: the end of input.
// A Windows BBS hands a 32-bit door its caller as an inherited socket handle named on line 2 of
// DOOR32.SYS: the session takes that handle, at its full width, as both consoles' connection.
TEST(Windows_Session, the_socket_handle_that_door32_sys_names) {
    Temp_Dir dir;
    Connection connection;
    const std::string lines[] = {
        "2",     std::to_string(static_cast<unsigned long long>(connection.bbs)),
        "38400", "Mystic",
        "17",    "Ada Lovelace",
        "Ada",   "90",
        "45",    "1",
        "3"};
    std::string door32;
    for (const auto& line : lines)
        door32 += line + "\r\n";
    dir.Write("DOOR32.SYS", door32);
    ASSERT_EQ(::send(connection.caller, "n\r\n", 3, 0), 3);
    const auto run = Run_Program(MORVEL_DEMO_BINARY, {"Session", "-D", dir.Path()}, "", dir.Path());
    EXPECT_EQ(run.status, 0) << Escaped(run.out);
    EXPECT_EQ(run.out, "") << "all of it over the caller's connection";
    const std::string shown = Connection::Waiting(connection.caller);
    EXPECT_NE(shown.find("connection=socket  # DOOR32.SYS line 1"), std::string::npos)
        << Escaped(shown);
    EXPECT_NE(shown.find("alias=Ada  # DOOR32.SYS line 7"), std::string::npos) << Escaped(shown);
    EXPECT_NE(shown.find("Is this what the BBS meant? (Y/N) [Y]: n"), std::string::npos)
        << Escaped(shown);
}

// The time the BBS gives the caller (three seconds, in DOOR.SYS's seconds line): the warning
// before the question, then the read ends at the deadline with a report that says so.
TEST(Windows_Session, the_caller_is_warned_and_the_read_ends_at_the_deadline) {
    Temp_Dir dir;
    std::string door;
    for (int line = 1; line <= 52; ++line)
        door += std::string(line == 1    ? "COM1:"
                            : line == 18 ? "3"
                            : line == 19 ? "1"
                                         : "") +
                "\r\n";
    dir.Write("DOOR.SYS", door);
    test_support::Live_Program program({}, MORVEL_DEMO_BINARY, {"Session", "-D", dir.Path()},
                                       dir.Path());
    ASSERT_TRUE(
        program.Expect("You have 1 minute left.\n\rIs this what the BBS meant? (Y/N) [Y]: "))
        << Escaped(program.Screen());
    ASSERT_TRUE(program.Expect("Exception never handled: end_error\r\ntime limit.", 10))
        << Escaped(program.Screen());
    EXPECT_EQ(program.Wait(), 1);
}

// Under an idle limit a door's caller is asked whether they are still there, once, ten seconds
// before the limit ends the wait (here on pipes, read by the keyboard's own thread).
TEST(Windows_Session, the_idle_limit_asks_before_it_ends) {
    Temp_Dir dir;
    test_support::Live_Program program({}, KIT_RUN_BINARY, {"session-idle"}, dir.Path());
    ASSERT_TRUE(program.Expect("Go on? (Y/N) [N]: ")) << Escaped(program.Screen());
    ASSERT_TRUE(program.Expect("\r\nAre you still there?\r\n", 5)) << Escaped(program.Screen());
    EXPECT_EQ(program.Wait(20), 1);
    const std::string screen = program.Screen();
    EXPECT_NE(screen.find("Exception never handled: end_error"), std::string::npos)
        << Escaped(screen);
    EXPECT_EQ(screen.find("Are you still there?"), screen.rfind("Are you still there?")) << "once";
}

TEST(Windows_Gate, a_closed_connection_at_the_question_is_the_caller_gone) {
    Temp_Dir dir;
    dir.Write("UserRec.Bin", Record(500));
    Connection connection;
    std::thread caller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        ::shutdown(connection.caller, SD_SEND);
    });
    const auto run = test_support::Run_Program_With_Handles(
        TOLLVANE_BINARY, {}, dir.Path(), reinterpret_cast<void*>(connection.bbs),
        reinterpret_cast<void*>(connection.bbs));
    caller.join();
    EXPECT_EQ(Escaped(Connection::Waiting(connection.caller)),
              Escaped(Banner + Amounts + Question + "Exception never handled: end_error\r\n"
                                                    "standard input.\r\n"));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(dir.Read("UserRec.Bin"), Record(500));
}

// The gate in a node folder whose name is not ASCII, with words in the command line that need
// quoting: the C runtime's split, as on DOS.
// The record tool takes its names from the UTF-16 command line, so one that the ANSI code page
// cannot hold (Greek and Japanese letters) is made and shown where it was named.
TEST(Windows_Record_Tool, names_in_any_script) {
    Temp_Dir dir;
    const std::string node = dir.File("\xce\xb1\xce\xb2-\xe6\x97\xa5\xe6\x9c\xac");
    const auto made = Run_Program(TOLLVANE_RECORD_BINARY, {"node", node, "500"}, "", dir.Path());
    EXPECT_EQ(made.status, 0) << made.err;
    EXPECT_TRUE(std::filesystem::exists(Path_Of(node + "/UserRec.Bin")));
    const auto shown =
        Run_Program(TOLLVANE_RECORD_BINARY, {"show", node + "/UserRec.Bin"}, "", dir.Path());
    EXPECT_EQ(shown.status, 0) << shown.err;
    EXPECT_NE(shown.out.find("balance 500 cents"), std::string::npos) << shown.out << shown.err;
}

TEST(Windows_Gate, a_node_folder_with_a_non_ascii_name) {
    Temp_Dir dir;
    const std::string node = dir.File("Knoten-\xc3\xa4\xc3\xb6");
    std::filesystem::create_directory(Path_Of(node));
    test_support::Write_File(node + "/UserRec.Bin", Record(500));
    const auto run = Run_Program(TOLLVANE_BINARY, {"250"}, "y\r", node);
    EXPECT_EQ(run.status, 0) << Escaped(run.out);
    EXPECT_EQ(Escaped(test_support::Read_File(node + "/UserRec.Bin")), Escaped(Record(250)));
}

// An environment variable set for the programs this test starts, and put back afterwards.
class Environment_Set {
  public:
    Environment_Set(const wchar_t* name, const wchar_t* value) : name_(name) {
        wchar_t old[512];
        const DWORD n = ::GetEnvironmentVariableW(name, old, 512);
        had_ = n > 0 && n < 512;
        if (had_) old_ = old;
        ::SetEnvironmentVariableW(name, value);
    }
    ~Environment_Set() { ::SetEnvironmentVariableW(name_, had_ ? old_.c_str() : nullptr); }
    Environment_Set(const Environment_Set&) = delete;
    Environment_Set& operator=(const Environment_Set&) = delete;

  private:
    const wchar_t* name_;
    bool had_ = false;
    std::wstring old_;
};

// The operator's log: one line per run appended, the local time with its offset, the node as
// Windows names it. (That the offset and the weekday follow TZ as the POSIX gate's do is
// compared in same_output_test.sh: wine takes TZ from the environment it starts with.)
TEST(Windows_Gate, the_log_gets_one_line_per_run) {
    Temp_Dir dir;
    dir.Write("UserRec.Bin", Record(500));
    const Environment_Set log(L"TOLLVANE_LOG", L"gate.log");
    for (int run_number = 0; run_number < 2; ++run_number) {
        const auto run = Run_Program(TOLLVANE_BINARY, {}, "y\r", dir.Path());
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
    }
    const std::string text = dir.Read("gate.log");
    const std::regex line("20[0-9]{2}-[01][0-9]-[0-3][0-9]T[0-2][0-9]:[0-5][0-9]:[0-6][0-9]"
                          "[+-][01][0-9]:[0-5][0-9] pid=[1-9][0-9]* node=[A-Z]:\\\\x5c[^ ]+ "
                          "caller=ALICE cost=1 before=(500 after=499|499 after=498) outcome=paid");
    std::size_t lines = 0;
    for (std::size_t start = 0; start < text.size(); ++lines) {
        const std::size_t end = text.find('\n', start);
        ASSERT_NE(end, std::string::npos) << Escaped(text);
        EXPECT_TRUE(std::regex_match(text.substr(start, end - start), line))
            << Escaped(text.substr(start, end - start));
        start = end + 1;
    }
    EXPECT_EQ(lines, 2u);
    EXPECT_EQ(Escaped(dir.Read("UserRec.Bin")), Escaped(Record(498)));
}

// A console of this process's own (the one a terminal under wine gives it, or a new one), its
// input and output handles inheritable by a child; Valid() false where there is none to be had.
class Own_Console {
  public:
    Own_Console() {
        DWORD mode = 0;
        made_ = ::GetConsoleMode(::GetStdHandle(STD_OUTPUT_HANDLE), &mode) == 0;
        if (made_ && ::AllocConsole() == 0) return;
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        out =
            ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                          FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
        in = ::CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
    }
    ~Own_Console() {
        if (out != INVALID_HANDLE_VALUE) ::CloseHandle(out);
        if (in != INVALID_HANDLE_VALUE) ::CloseHandle(in);
        if (made_) ::FreeConsole();
    }
    bool Valid() const { return out != INVALID_HANDLE_VALUE && in != INVALID_HANDLE_VALUE; }
    // Whether it takes modes at all (wine's console without a terminal takes none).
    bool Takes_Modes() const {
        DWORD mode = 0;
        return ::GetConsoleMode(in, &mode) != 0 && ::SetConsoleMode(in, mode) != 0;
    }
    // Keys typed ahead, as the caller's console would deliver them.
    void Type(const std::string& keys) const {
        ::FlushConsoleInputBuffer(in);
        std::vector<INPUT_RECORD> records;
        for (const char c : keys) {
            INPUT_RECORD record{};
            record.EventType = KEY_EVENT;
            record.Event.KeyEvent.wRepeatCount = 1;
            record.Event.KeyEvent.uChar.UnicodeChar = static_cast<unsigned char>(c);
            record.Event.KeyEvent.wVirtualKeyCode =
                c == '\r' ? VK_RETURN
                          : static_cast<WORD>(std::toupper(static_cast<unsigned char>(c)));
            record.Event.KeyEvent.bKeyDown = TRUE;
            records.push_back(record);
            record.Event.KeyEvent.bKeyDown = FALSE;
            records.push_back(record);
        }
        DWORD written = 0;
        ::WriteConsoleInputW(in, records.data(), static_cast<DWORD>(records.size()), &written);
    }
    HANDLE in = INVALID_HANDLE_VALUE, out = INVALID_HANDLE_VALUE;

  private:
    bool made_ = false;
};

// On a console too, what a standard-console reply leaves of its line answers the next
// direct-console question, and the idle limit ends a standard-console line read.
TEST(Windows_Kit, a_consoles_replies_reach_the_next_question_and_the_idle_limit_holds) {
    const Own_Console console;
    if (!console.Valid() || !console.Takes_Modes())
        GTEST_SKIP() << "no console that takes modes here (wine's without a terminal)";
    console.Type("abcdy\r");
    const auto mixed =
        test_support::Run_Program_With_Handles(KIT_RUN_BINARY, {"mixed"}, ".", console.in, nullptr);
    EXPECT_EQ(mixed.status, 0) << mixed.err;
    EXPECT_NE(mixed.out.find("[abc] YES"), std::string::npos) << Escaped(mixed.out);

    ::FlushConsoleInputBuffer(console.in);
    const auto idle = test_support::Run_Program_With_Handles(KIT_RUN_BINARY, {"idle-line"}, ".",
                                                             console.in, nullptr, 20);
    EXPECT_FALSE(idle.timed_out) << "the line read outlasted the idle limit";
    EXPECT_EQ(idle.status, 1);
    EXPECT_NE(idle.out.find("Exception never handled: end_error"), std::string::npos)
        << Escaped(idle.out);
}

// A program of the kit turns escape processing on for a console's output while it runs; the
// console's modes are its starter's again once it has ended, so the programs after it in that
// console do not find their output interpreted.
TEST(Windows_Kit, the_consoles_output_mode_is_given_back) {
    const Own_Console console;
    const DWORD plain = ENABLE_PROCESSED_OUTPUT | ENABLE_WRAP_AT_EOL_OUTPUT;
    if (!console.Valid() || ::SetConsoleMode(console.out, plain) == 0)
        GTEST_SKIP() << "this console takes no output mode (wine's without a terminal)";
    DWORD in_before = 0;
    ::GetConsoleMode(console.in, &in_before);
    const auto run = test_support::Run_Program_With_Handles(KIT_RUN_BINARY, {"status", "0"}, ".",
                                                            console.in, console.out);
    EXPECT_EQ(run.status, 0) << run.err;
    DWORD out_after = 0, in_after = 0;
    ::GetConsoleMode(console.out, &out_after);
    ::GetConsoleMode(console.in, &in_after);
    EXPECT_EQ(out_after, plain);
    EXPECT_EQ(in_after, in_before);
}

} // namespace
