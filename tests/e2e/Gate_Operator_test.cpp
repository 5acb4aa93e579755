// The built gate with the operator's settings: the charge log, the status for errors and the
// idle limit, on real pipes, sockets and pseudo-terminals, with real files.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <regex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>
#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "support/Test_Support.hpp"

namespace {

using test_support::Escaped;
#ifndef _WIN32
using test_support::Pty_Session;
#endif
using test_support::Run_Program;
using test_support::Run_Result;
using test_support::Temp_Dir;

using Clock = std::chrono::steady_clock;

// The gate's own lines end in LF CR, in this order, and the comparisons below are exact to the
// byte.
const std::string Banner = "Tollvane v1.10\n\r";
const std::string Question = "Are you willing to pay the cost to enter this door? (Y/N) [N]: ";
const std::string Pause = "Please press ENTER to continue...";
// The lines of the error report end in CR LF, unlike those of the gate's other text. It follows
// the question or the pause when the input ends there.
const std::string Input_Report = "Exception never handled: end_error\r\nstandard input.\r\n";

// Balances are whole cents. The cast to 32 bits lets a case ask for a negative one: -1 is stored
// as FFFFFFFF.
std::string Record(std::int64_t balance) {
    return test_support::User_Record_Bytes(static_cast<std::uint32_t>(balance));
}

// Takes the amounts as already written, so the gate's formatting is tested against fixed text: a
// balance of 500 must read "5.00".
std::string Amounts(const std::string& balance, const std::string& cost) {
    return "\n\rYour BBS account balance is at $" + balance + ".\n\r" +
           "The cost to enter this door is $" + cost + ".\n\r\n\r";
}

#ifndef _WIN32
// env's arguments for the settings given and none of the others, then the gate and its words.
std::vector<std::string> Gate_Command(const std::vector<std::string>& settings,
                                      const std::vector<std::string>& words) {
    // For env the -u options come first, then the assignments, then the program. A setting given
    // in the test is therefore made after the same name was cleared.
    std::vector<std::string> args = {"-u", "TOLLVANE_LOG", "-u", "TOLLVANE_ERROR_STATUS",
                                     "-u", "TOLLVANE_IDLE"};
    args.insert(args.end(), settings.begin(), settings.end());
    args.push_back(TOLLVANE_BINARY);
    args.insert(args.end(), words.begin(), words.end());
    return args;
}

// dir is the working directory of the gate and so its node directory, where it looks for
// UserRec.Bin. The Windows form below takes the same arguments, so the tests need not know which
// one they call.
Run_Result Run_Gate(const Temp_Dir& dir, const std::vector<std::string>& settings,
                    const std::vector<std::string>& words, const std::string& input) {
    return Run_Program("/usr/bin/env", Gate_Command(settings, words), input, dir.Path());
}
#else
// The settings given and none of the others, in the environment the gate starts with.
test_support::Environment_Change Gate_Environment(const std::vector<std::string>& settings) {
    // The first list is what to clear, the second what to set.
    return {{"TOLLVANE_LOG", "TOLLVANE_ERROR_STATUS", "TOLLVANE_IDLE"}, settings};
}

Run_Result Run_Gate(const Temp_Dir& dir, const std::vector<std::string>& settings,
                    const std::vector<std::string>& words, const std::string& input) {
    return test_support::Run_Program_In(Gate_Environment(settings), TOLLVANE_BINARY, words, input,
                                        dir.Path());
}
#endif

// The node's directory as the log shows it: a backslash (every Windows path has them) is
// escaped like any other byte that could be read as something else.
std::string Logged_Node(const Temp_Dir& dir) {
    // Only the backslash is translated: C:\t is expected as C:\x5ct. A temporary path with other
    // bytes that the log escapes or quotes would not match.
    std::string node;
    for (const char c : dir.Path())
        node += c == '\\' ? std::string("\\x5c") : std::string(1, c);
    return node;
}

// Seconds since 1970 of a time of day in UTC written YYYY-MM-DDTHH:MM:SS (by hand: the
// Windows C library has neither strptime nor timegm).
std::time_t Utc_Seconds(const std::string& stamp) {
    // Reads fixed columns: the year at 0, month at 5, day at 8, hour at 11, minute at 14 and
    // second at 17. The caller must have checked the form of the stamp first.
    const int year = std::stoi(stamp.substr(0, 4)), month = std::stoi(stamp.substr(5, 2)),
              day = std::stoi(stamp.substr(8, 2));
    // Days from 1970-01-01 to that civil date, counting in eras of 400 years from March.
    const int y = year - (month <= 2 ? 1 : 0);
    // January and February count as part of the year before, which puts a leap day at the end of
    // the counted year. The correction of 399 makes the division round down for negative years
    // too.
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int year_of_era = y - era * 400;
    // The term with 153 gives the days before a month counted from March: 0 for March, 31 for
    // April, 61 for May.
    const int day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    // 146097 is the days in 400 years and 719468 the days from 0000-03-01 to 1970-01-01. For
    // 2000-03-01 the era is 5 and the day of the era 0, so 5 * 146097 - 719468 = 11017 days.
    const long long days = static_cast<long long>(era) * 146097 + day_of_era - 719468;
    return static_cast<std::time_t>(days * 86400 + std::stoi(stamp.substr(11, 2)) * 3600 +
                                    std::stoi(stamp.substr(14, 2)) * 60 +
                                    std::stoi(stamp.substr(17, 2)));
}

// Keeps an unfinished last line, so "a\nb" gives two lines and "a\n" one. Tests that count lines
// thus see a partly written one as well.
std::vector<std::string> Lines_Of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    for (std::size_t at; (at = text.find('\n', from)) != std::string::npos; from = at + 1)
        lines.push_back(text.substr(from, at - from));
    if (from < text.size()) lines.push_back(text.substr(from)); // a torn last line shows too
    return lines;
}

// A log line is a time stamp, the pid, then the fields the test knows exactly.
::testing::AssertionResult Is_Log_Line(const std::string& line, const std::string& fields) {
    // Checks the form of the parts that differ from run to run; static, so the expression is built
    // once for the many calls.
    static const std::regex head(
        R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d pid=[1-9][0-9]* )");
    std::smatch found;
    if (!std::regex_search(line, found, head))
        return ::testing::AssertionFailure() << "no time stamp and pid: " << Escaped(line);
    // The whole remainder must equal the expected fields, so an additional or reordered field
    // fails too.
    const std::string rest = line.substr(static_cast<std::size_t>(found.length(0)));
    if (rest != fields)
        return ::testing::AssertionFailure() << Escaped(rest) << "\n  expected " << Escaped(fields);
    return ::testing::AssertionSuccess();
}

// --- Unset settings: the gate as it always was -------------------------------------------------

struct Plain_Case {
    // One run with the exact screen it must give. When record and short_record are both false
    // there is no UserRec.Bin at all; balance_after is compared only for a whole record.
    const char* name;
    bool record;       // a whole UserRec.Bin (else: none, or a short one below)
    bool short_record; // 732 bytes
    std::vector<std::string> words;
    std::string input;
    std::string screen; // after the banner
    int status;
    std::int64_t balance_after;
};

// Makes GoogleTest show a case by its name in failure messages.
void PrintTo(const Plain_Case& c, std::ostream* os) {
    *os << c.name;
}

// A payment takes 500 - 25 = 475, while a cost of 600 exceeds the balance and leads to the pause
// instead of the question. A missing or damaged record ends with status 0, the same as a payment,
// as long as TOLLVANE_ERROR_STATUS is not set.
const Plain_Case Plain_Cases[] = {
    {"pay", true, false, {"25"}, "y\r", Amounts("5.00", "0.25") + Question + "y\r\n\r", 0, 475},
    {"decline", true, false, {"25"}, "n\r", Amounts("5.00", "0.25") + Question + "n\r\n\r", 2, 500},
    {"short_balance",
     true,
     false,
     {"600"},
     "\r",
     Amounts("5.00", "6.00") + "You will not be able to enter this door.\n\r\n\r" + Pause +
         "\r\n\r",
     1,
     500},
    {"missing_record",
     false,
     false,
     {"25"},
     "y\r",
     "\n\rError:  UserRec.Bin may not be in the working directory.\n\r"
     "Delaying 5 seconds before continuing...\n\r",
     0,
     0},
    // The report's second line says what is wrong in words of its own; only its head is fixed.
    {"damaged_record",
     false,
     true,
     {"25"},
     "y\r",
     "\n\rException never handled: end_error\r\n",
     0,
     0},
};

class Unset_Settings : public ::testing::TestWithParam<Plain_Case> {};

// Today's bytes with nothing set; and the log and the idle limit, when set, add nothing for the
// caller (only the status for errors may change what the BBS sees, and it is left unset here).
TEST_P(Unset_Settings, output_status_and_record_are_todays) {
    const auto& c = GetParam();
    // Carries the output of the first round into the second, so the round with nothing set must
    // come first.
    std::string unset_out;
    for (const bool with_log : {false, true}) {
        SCOPED_TRACE(with_log ? "log and idle limit set" : "nothing set");
        Temp_Dir dir, logs;
        // One byte less than a whole record of 733, the closest to complete that a damaged one can
        // be.
        const std::string before = c.short_record ? Record(500).substr(0, 732) : Record(500);
        if (c.record || c.short_record) dir.Write("UserRec.Bin", before);
        const std::vector<std::string> settings =
            with_log
                ? std::vector<std::string>{"TOLLVANE_LOG=" + logs.File("log"), "TOLLVANE_IDLE=60"}
                : std::vector<std::string>{};
        const auto run = Run_Gate(dir, settings, c.words, c.input);
        if (c.short_record) {
            EXPECT_EQ(Escaped(run.out.substr(0, Banner.size() + c.screen.size())),
                      Escaped(Banner + c.screen));
        } else {
            EXPECT_EQ(Escaped(run.out), Escaped(Banner + c.screen));
        }
        if (with_log) {
            EXPECT_EQ(Escaped(run.out), Escaped(unset_out));
        }
        unset_out = run.out;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.status, c.status);
        if (c.record) {
            // The whole record is compared, so a change outside the balance would be noticed as
            // well.
            EXPECT_EQ(dir.Read("UserRec.Bin"), Record(c.balance_after));
        } else if (c.short_record) {
            EXPECT_EQ(dir.Read("UserRec.Bin"), before);
        } else {
            // The gate must not create a record, or anything else, in a directory that had none.
            EXPECT_TRUE(dir.Names().empty());
        }
        // With nothing set no log may appear; with the log set it is the one new file.
        EXPECT_EQ(logs.Names(),
                  with_log ? std::vector<std::string>{"log"} : std::vector<std::string>{});
    }
}

INSTANTIATE_TEST_SUITE_P(Todays, Unset_Settings, ::testing::ValuesIn(Plain_Cases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- The log -------------------------------------------------------------------------------

struct Log_Case {
    // One run and the log fields it must leave. The word NODE stands for the directory because the
    // temporary path is not known until the test runs.
    const char* name;
    int record; // 0 none, 1 whole, 2 short
    std::int64_t balance;
    std::vector<std::string> words;
    std::string input;
    std::string fields; // after the pid, with NODE for the directory
};

void PrintTo(const Log_Case& c, std::ostream* os) {
    *os << c.name;
}

// A dash marks what the run never learned: help reads no record, and a missing or damaged one
// gives no name or balance. Before and after differ just where money moved. In overflow,
// 2147483647 - (-1) does not fit into 32 signed bits, so the balance stays. The word 1.50 is no
// valid cost and counts as 0, so that run is paid without a change.
const Log_Case Log_Cases[] = {
    {"paid",
     1,
     500,
     {"25"},
     "y\r",
     "node=NODE caller=ALICE cost=25 before=500 after=475 outcome=paid"},
    {"paid_default_cost",
     1,
     500,
     {},
     "y\r",
     "node=NODE caller=ALICE cost=1 before=500 after=499 outcome=paid"},
    {"declined",
     1,
     500,
     {"25"},
     "n\r",
     "node=NODE caller=ALICE cost=25 before=500 after=500 outcome=declined"},
    {"short_balance",
     1,
     10,
     {"25"},
     "\r",
     "node=NODE caller=ALICE cost=25 before=10 after=10 outcome=short"},
    {"record_missing",
     0,
     0,
     {"25"},
     "y\r",
     "node=NODE caller=- cost=25 before=- after=- outcome=missing"},
    {"help", 1, 500, {"/?"}, "", "node=NODE caller=- cost=- before=- after=- outcome=help"},
    {"shell_help",
     1,
     500,
     {"--help"},
     "",
     "node=NODE caller=- cost=- before=- after=- outcome=help"},
    {"version",
     1,
     500,
     {"--version"},
     "",
     "node=NODE caller=- cost=- before=- after=- outcome=version"},
    {"damaged_record",
     2,
     500,
     {"25"},
     "y\r",
     "node=NODE caller=- cost=25 before=- after=- outcome=error error=end_error"},
    {"overflow",
     1,
     2147483647,
     {"-1"},
     "y\r",
     "node=NODE caller=ALICE cost=-1 before=2147483647 after=2147483647 outcome=error "
     "error=numeric_error"},
    {"gone_at_the_question",
     1,
     500,
     {"25"},
     "",
     "node=NODE caller=ALICE cost=25 before=500 after=500 outcome=gone"},
    {"gone_at_the_pause",
     1,
     10,
     {"25"},
     "",
     "node=NODE caller=ALICE cost=25 before=10 after=10 outcome=gone"},
    {"invalid_cost_word",
     1,
     500,
     {"1.50"},
     "y\r",
     "node=NODE caller=ALICE cost=0 before=500 after=500 outcome=paid"},
};

class Log_Outcome : public ::testing::TestWithParam<Log_Case> {};

TEST_P(Log_Outcome, one_line_with_the_runs_fields) {
    const auto& c = GetParam();
    Temp_Dir dir, logs;
    if (c.record == 1) dir.Write("UserRec.Bin", Record(c.balance));
    // The name lies within these 100 bytes, yet the caller is expected as a dash: nothing from an
    // incomplete record is logged.
    if (c.record == 2) dir.Write("UserRec.Bin", Record(c.balance).substr(0, 100));
    const auto run = Run_Gate(dir, {"TOLLVANE_LOG=" + logs.File("log")}, c.words, c.input);
    EXPECT_EQ(run.err, "");
    const std::string log = logs.Read("log");
    ASSERT_FALSE(log.empty());
    // Checked separately because Lines_Of would also accept a last line without its end.
    EXPECT_EQ(log.back(), '\n');
    const auto lines = Lines_Of(log);
    ASSERT_EQ(lines.size(), 1u) << Escaped(log);
    std::string fields = c.fields;
    // The case is constant, so the directory is filled in on a copy. The first NODE is the one in
    // the node field at the start.
    fields.replace(fields.find("NODE"), 4, Logged_Node(dir));
    EXPECT_TRUE(Is_Log_Line(lines[0], fields));
}

INSTANTIATE_TEST_SUITE_P(Outcomes, Log_Outcome, ::testing::ValuesIn(Log_Cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Log, the_log_is_appended_to_and_made_with_mode_0640) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no file modes and no umask: a new log takes its folder's "
                    "permissions there";
#endif
    Temp_Dir dir, logs;
    dir.Write("UserRec.Bin", Record(500));
    // The gate inherits this mask. With the mode passed to open alone, 0640 would lose its group
    // bit under 077 and become 0600.
    const mode_t old_mask = ::umask(077); // the gate's mode must not depend on the umask
    auto first = Run_Gate(dir, {"TOLLVANE_LOG=" + logs.File("log")}, {"25"}, "y\r");
    ::umask(old_mask);
    auto second = Run_Gate(dir, {"TOLLVANE_LOG=" + logs.File("log")}, {"25"}, "n\r");
    struct stat info {};
    ASSERT_EQ(::stat(logs.File("log").c_str(), &info), 0);
    // 07777 keeps the permission bits and leaves out the file type that st_mode holds too.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    const auto lines = Lines_Of(logs.Read("log"));
    // Two lines show that the second run added to the log and did not start it anew; its balance
    // of 475 is what the first run left in the record.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find(" before=500 after=475 outcome=paid"), std::string::npos);
    EXPECT_NE(lines[1].find(" before=475 after=475 outcome=declined"), std::string::npos);
}

// The time stamp is local, with the zone's offset in the extended form.
TEST(Log, the_time_is_local_with_its_offset) {
    // In a POSIX TZ value the sign counts westward, so it is the reverse of the one in the stamp:
    // XYZ-5:30 is five and a half hours ahead of UTC and gives +05:30, and ABC+3 gives -03:00.
    const struct {
        const char* zone;
        const char* offset;
    } zones[] = {
#ifndef _WIN32
        {"UTC0", "+00:00"}, {"XYZ-5:30", "+05:30"}, {"ABC+3", "-03:00"}
#else
        // The Windows gate's local time is the system's zone, whatever TZ its starter sets
        // (under wine, that of the environment wine itself starts with: compared with the
        // POSIX gate's in windows/same_output_test.sh). Its offset must still fit its time.
        {nullptr, nullptr}
#endif
    };
    for (const auto& zone : zones) {
        SCOPED_TRACE(zone.zone != nullptr ? zone.zone : "the system's zone");
        Temp_Dir dir, logs;
        dir.Write("UserRec.Bin", Record(500));
        std::vector<std::string> settings = {"TOLLVANE_LOG=" + logs.File("log")};
        if (zone.zone != nullptr) settings.push_back(std::string("TZ=") + zone.zone);
        // The clock is read in whole seconds before and after the run, and the stamp, which has
        // whole seconds too, must lie between the two or equal one of them.
        const std::time_t before = std::time(nullptr);
        Run_Gate(dir, settings, {"25"}, "n\r");
        const std::time_t after = std::time(nullptr);
        const std::string line = logs.Read("log");
        // 19 characters of date and time and 6 of offset; fatal, since both are cut out by
        // position below.
        ASSERT_GE(line.size(), 25u);
        const std::string offset = line.substr(19, 6);
        ASSERT_TRUE(std::regex_match(offset, std::regex(R"([+-]\d\d:\d\d)"))) << line;
        if (zone.offset != nullptr) {
            EXPECT_EQ(offset, zone.offset) << line;
        }
        // The stamp read back with its offset is a time of the run.
        ASSERT_TRUE(
            std::regex_match(line.substr(0, 19), std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d)")))
            << line;
        const int sign = offset[0] == '-' ? -1 : 1;
        // Turns the digits of the offset into seconds. For +05:30 that is 5 * 3600 + 3 * 600 =
        // 19800.
        const int seconds = sign * ((offset[1] - '0') * 36000 + (offset[2] - '0') * 3600 +
                                    (offset[4] - '0') * 600 + (offset[5] - '0') * 60);
        // Utc_Seconds reads the local time as if it were UTC, so the offset is subtracted to get
        // the true moment: 05:30 at +05:30 is 00:00 UTC.
        const std::time_t at = Utc_Seconds(line.substr(0, 19)) - seconds;
        EXPECT_GE(at, before);
        EXPECT_LE(at, after);
    }
}

TEST(Log, a_name_cannot_forge_a_line_or_a_terminal_sequence) {
    Temp_Dir dir, logs;
    std::string record = Record(500);
    // Holds what could mislead a reader of the log: CR and LF, which could begin a false line, an
    // escape sequence that clears a terminal, a quote that could close the field, a byte above 127
    // and a backslash, which starts the log's own escapes.
    const std::string name = "A\rB\nC\x1b[2J\"Q\xc8 \\Z";
    // The length byte goes to offset 4 and the characters to 5 onwards, replacing as many bytes as
    // they need so the record keeps its size.
    record[4] = static_cast<char>(name.size());
    record.replace(5, name.size(), name);
    dir.Write("UserRec.Bin", record);
    const auto run = Run_Gate(dir, {"TOLLVANE_LOG=" + logs.File("log")}, {"25"}, "y\r");
    EXPECT_EQ(run.status, 0);
    const std::string log = logs.Read("log");
    const auto lines = Lines_Of(log);
    ASSERT_EQ(lines.size(), 1u) << Escaped(log);
    // The blank stays as it is and puts the name in quotes. The quote and the backslash inside are
    // written as \x22 and \x5c, so the end of the field and each escape can be told apart from the
    // name's own characters.
    EXPECT_TRUE(Is_Log_Line(lines[0], "node=" + Logged_Node(dir) +
                                          R"( caller="A\x0dB\x0aC\x1b[2J\x22Q\xc8 \x5cZ" )"
                                          "cost=25 before=500 after=475 outcome=paid"));
    // Leaves out the final line end. A byte above 127 fails whether char is signed, when it is
    // negative, or unsigned.
    for (const char c : log.substr(0, log.size() - 1))
        EXPECT_TRUE(c >= 32 && c < 127) << "byte " << int(static_cast<unsigned char>(c));
}

TEST(Log, sixteen_gates_at_once_on_sixteen_nodes_write_sixteen_whole_lines) {
    constexpr int Nodes = 16;
    Temp_Dir logs;
    std::vector<std::unique_ptr<Temp_Dir>> nodes;
    // A balance of its own for each node, 1000 to 1015, makes the expected lines differ from one
    // another.
    for (int i = 0; i < Nodes; ++i) {
        nodes.push_back(std::make_unique<Temp_Dir>());
        nodes.back()->Write("UserRec.Bin", Record(1000 + i));
    }
    // Given its full size before the threads start. Each thread writes to its own element and the
    // vector does not grow, so no lock is needed.
    std::vector<Run_Result> runs(Nodes);
    std::vector<std::thread> gates;
    for (int i = 0; i < Nodes; ++i)
        gates.emplace_back([&, i] {
            runs[static_cast<std::size_t>(i)] =
                Run_Gate(*nodes[static_cast<std::size_t>(i)],
                         {"TOLLVANE_LOG=" + logs.File("shared.log")}, {"25"}, "y\r");
        });
    // The results and the log may be read only after the last gate has ended.
    for (auto& gate : gates)
        gate.join();
    const auto lines = Lines_Of(logs.Read("shared.log"));
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(Nodes));
    for (int i = 0; i < Nodes; ++i) {
        EXPECT_EQ(runs[static_cast<std::size_t>(i)].status, 0);
        const std::string fields = "node=" + Logged_Node(*nodes[static_cast<std::size_t>(i)]) +
                                   " caller=ALICE cost=25 before=" + std::to_string(1000 + i) +
                                   " after=" + std::to_string(975 + i) + " outcome=paid";
        int found = 0;
        for (const auto& line : lines)
            if (Is_Log_Line(line, fields)) ++found;
        // Exactly one match for each node rules out a line that was lost, written twice or mixed
        // with another.
        EXPECT_EQ(found, 1) << fields;
    }
}

// A log that cannot be opened or written changes nothing for the caller, the record or the
// status, and nothing reaches standard error.
TEST(Log, a_log_that_cannot_be_written_changes_nothing_for_the_caller) {
    Temp_Dir dir, logs;
    dir.Write("UserRec.Bin", Record(500));
    // The run without a log gives the output that the runs with a bad log must repeat.
    const auto plain = Run_Gate(dir, {}, {"25"}, "y\r");
    ASSERT_EQ(plain.status, 0);
    logs.Write("read-only", "");
    // 0444; on Windows, the read-only attribute.
    std::filesystem::permissions(logs.File("read-only"), std::filesystem::perms::owner_read |
                                                             std::filesystem::perms::group_read |
                                                             std::filesystem::perms::others_read);
    struct Bad_Log {
        const char* name;
        std::string path;
    };
    std::vector<Bad_Log> bad = {
        {"directory_that_does_not_exist", logs.File("none/log")},
        {"a_directory", logs.Path()},
    };
#ifndef _WIN32 // Windows has neither FIFOs nor a full device, and no root the attribute spares
    // On Linux a write to /dev/full fails as if no room were left, though opening it succeeds, so
    // this covers the failure after the open.
    bad.push_back({"a_full_device", "/dev/full"});
    // An ordinary open of a FIFO for writing waits until there is a reader, which would hold the
    // gate after the caller has paid.
    bad.push_back({"a_fifo_without_a_reader", logs.File("fifo")}); // never waited on
    ASSERT_EQ(::mkfifo(logs.File("fifo").c_str(), 0600), 0);
    // Root may write to a file whatever its mode bits say, so for root this log would not be a bad
    // one.
    if (::geteuid() != 0) bad.push_back({"read_only_file", logs.File("read-only")});
#else
    bad.push_back({"read_only_file", logs.File("read-only")});
#endif
    for (const auto& log : bad) {
        SCOPED_TRACE(log.name);
        // Each run pays 25, so the record is put back to 500 to make the output comparable with
        // the plain run.
        dir.Write("UserRec.Bin", Record(500));
        const auto run = Run_Gate(dir, {"TOLLVANE_LOG=" + log.path}, {"25"}, "y\r");
        EXPECT_EQ(Escaped(run.out), Escaped(plain.out));
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(dir.Read("UserRec.Bin"), Record(475));
    }
    // Still empty, and in the list below still the same names: the gate neither wrote past the
    // mode nor made the directory "none" that was lacking.
    EXPECT_EQ(logs.Read("read-only"), "");
#ifndef _WIN32
    EXPECT_EQ(logs.Names(), (std::vector<std::string>{"fifo", "read-only"}));
#else
    EXPECT_EQ(logs.Names(), std::vector<std::string>{"read-only"});
#endif
}

#ifndef _WIN32 // owners of links and file-size limits: POSIX's
// The node directory is the doors' to write (their drop files go there), and a relative log is
// taken from it: a link that another user planted there, as the log or as a directory on its
// way, is not followed, while one made by the gate's own user or root is.
TEST(Log, a_link_planted_by_another_user_is_never_followed) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a link another owner";
    Temp_Dir node, secret;
    secret.Write("shadow", "root's own\n");
    ::chmod(secret.File("shadow").c_str(), 0600);
    // lchown changes the owner of the link itself, where chown would change the file it points to.
    // Owner 0 is both root and the gate's own user here, as the test runs as root.
    auto planted = [&](const std::string& target, const std::string& name, uid_t owner) {
        std::filesystem::create_symlink(target, node.File(name));
        ASSERT_EQ(::lchown(node.File(name).c_str(), owner, owner), 0);
    };
    planted(secret.File("shadow"), "charges.log", 65534);
    // Here the link is a directory on the way and not the last part: logs/shadow would lead to the
    // same secret file.
    planted(secret.Path(), "logs", 65534);
    node.Write("real.log", "");
    planted("real.log", "mine.log", 0);
    const struct {
        const char* log;
        bool written; // to real.log, through the link of our own
    } cases[] = {{"charges.log", false}, {"logs/shadow", false}, {"mine.log", true}};
    // The relative log paths are taken from node, the working directory of the gate. Both the
    // record and real.log are renewed for each case, so each starts from 500 and an empty log.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.log);
        node.Write("UserRec.Bin", Record(500));
        const auto run = Run_Gate(node, {std::string("TOLLVANE_LOG=") + c.log}, {"25"}, "y\r");
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(node.Read("UserRec.Bin"), Record(475)) << "the caller still pays";
        // The gate runs as root and could have written to this file, so it is the refusal to
        // follow the link that keeps the file as it was.
        EXPECT_EQ(secret.Read("shadow"), "root's own\n");
        EXPECT_EQ(Lines_Of(node.Read("real.log")).size(), c.written ? 1u : 0u);
        node.Write("real.log", "");
    }
    // The planted link must also be left in place, not replaced by a file.
    EXPECT_TRUE(std::filesystem::is_symlink(node.File("charges.log")));
}

// A gate cut off part-way through its line (here by a file-size limit, as a full disk would)
// leaves that part without its line end; the next gate's line still starts a line of its own,
// so two runs never read as one.
TEST(Log, a_line_cut_short_is_never_joined_to_the_next) {
    if (!test_support::Have_Command("prlimit")) GTEST_SKIP() << "needs prlimit to set the limit";
    Temp_Dir dir, logs;
    // 2000 characters and a line end fill 2001 bytes. Under the limit of 2040 there is room for 39
    // more, enough for the 25 of the time stamp but not for the whole line. The record of 733
    // bytes stays below the limit, so the payment itself can be written.
    const std::string earlier(2000, 'x');
    logs.Write("charges.log", earlier + "\n");
    dir.Write("UserRec.Bin", Record(500));
    const std::vector<std::string> limited = {"--fsize=2040", "/usr/bin/env"};
    // prlimit sets the limit and then starts env, which starts the gate; the limit is passed on
    // through both.
    std::vector<std::string> args = limited;
    for (const auto& word : Gate_Command({"TOLLVANE_LOG=" + logs.File("charges.log")}, {"25"}))
        args.push_back(word);
    const auto cut = Run_Program("/usr/bin/prlimit", args, "y\r", dir.Path());
    // By default a write beyond the limit ends a program with the signal SIGXFSZ, so status 0 also
    // shows that the gate outlives it.
    EXPECT_EQ(cut.status, 0) << cut.err;
    ASSERT_EQ(dir.Read("UserRec.Bin"), Record(475));
    const std::string after_cut = logs.Read("charges.log");
    // These two checks make sure the line really was cut within; if it were lost or written whole,
    // the rest would prove nothing.
    ASSERT_GT(after_cut.size(), earlier.size() + 1) << "the limit let no part of the line in";
    ASSERT_NE(after_cut.back(), '\n') << "the limit let the whole line in";

    const auto next = Run_Gate(dir, {"TOLLVANE_LOG=" + logs.File("charges.log")}, {"25"}, "y\r");
    EXPECT_EQ(next.status, 0);
    const auto lines = Lines_Of(logs.Read("charges.log"));
    // The long line, the part of the cut line and the new line. Had the new one been joined to the
    // part, there would be two.
    ASSERT_EQ(lines.size(), 3u) << Escaped(logs.Read("charges.log"));
    EXPECT_EQ(lines[0], earlier);
    EXPECT_EQ(lines[1], after_cut.substr(earlier.size() + 1));
    EXPECT_TRUE(
        Is_Log_Line(lines[2], "node=" + Logged_Node(dir) +
                                  " caller=ALICE cost=25 before=475 after=450 outcome=paid"));
}
#endif

#ifndef _WIN32 // syslog: the Windows gate warns in the event log, which wine cannot show
// What goes to the system log, caught by a /dev/log of the test's own.
struct Logged_Run {
    // The gate's own result and what the catcher received for the system log meanwhile. With
    // available false the catcher could not be set up, and the tests skip.
    Run_Result run;
    std::string system_log;
    bool available = true;
};

// Starts the gate through the catcher program, whose words are an optional logger mode, the file
// for the messages and then the command to run.
Logged_Run Run_With_System_Log(const Temp_Dir& dir, const std::vector<std::string>& settings,
                               const std::vector<std::string>& words, const std::string& input,
                               const char* logger = nullptr) {
    Temp_Dir caught;
    std::vector<std::string> args = {caught.File("messages"), "/usr/bin/env"};
    // Put in at the front, since the mode has to stand before the name of the message file.
    if (logger != nullptr) args.insert(args.begin(), logger);
    const auto command = Gate_Command(settings, words);
    args.insert(args.end(), command.begin(), command.end());
    Logged_Run logged;
    logged.run = Run_Program(SYSLOG_CATCHER_BINARY, args, input, dir.Path());
    logged.system_log = caught.Read("messages");
    // The catcher reports through the message file itself, with this one line, that it has no
    // /dev/log to offer.
    logged.available = logged.system_log != "unavailable\n";
    return logged;
}

TEST(System_Log, trouble_with_the_log_and_invalid_settings_go_there_and_nowhere_else) {
    Temp_Dir dir, logs;
    dir.Write("UserRec.Bin", Record(500));
    const auto plain = Run_Gate(dir, {}, {"25"}, "y\r");
    // The plain run has paid, so the record is set back to 500; otherwise the balances on the two
    // screens would differ.
    dir.Write("UserRec.Bin", Record(500));
    const std::string bad_log = logs.File("none/charges.log");
    // Three faults in one run: a log whose directory does not exist and two settings with invalid
    // values. Each has to give a message, and the caller's screen must not change.
    const auto logged = Run_With_System_Log(
        dir, {"TOLLVANE_LOG=" + bad_log, "TOLLVANE_ERROR_STATUS=abc", "TOLLVANE_IDLE=\x1b[2J"},
        {"25"}, "y\r");
    // Asked before anything is expected, as without the catcher the messages cannot be judged.
    if (!logged.available) GTEST_SKIP() << "no private /dev/log can be made here";
    EXPECT_EQ(logged.run.status, 0);
    EXPECT_EQ(Escaped(logged.run.out), Escaped(plain.out));
    EXPECT_EQ(logged.run.err, "");
    EXPECT_EQ(dir.Read("UserRec.Bin"), Record(475));
    const std::string& messages = logged.system_log;
    EXPECT_NE(messages.find(" tollvane["), std::string::npos) << messages;
    EXPECT_NE(messages.find("TOLLVANE_ERROR_STATUS=abc ignored"), std::string::npos) << messages;
    EXPECT_NE(messages.find(R"(TOLLVANE_IDLE=\x1b[2J ignored)"), std::string::npos) << messages;
    // The raw escape byte must not occur anywhere, because whoever reads the system log on a
    // terminal would have it acted on.
    EXPECT_EQ(messages.find('\x1b'), std::string::npos) << "escaped there too";
    EXPECT_NE(messages.find("cannot open " + bad_log + ": No such file or directory"),
              std::string::npos)
        << messages;
    EXPECT_NE(messages.find(" caller=ALICE cost=25 before=500 after=475 outcome=paid"),
              std::string::npos)
        << "the line that could not be written: " << messages;
}

// A system logger that has stopped reading (its queue full) cannot hold the gate after the
// caller has paid: the warning is given up on after a short wait.
TEST(System_Log, a_logger_that_has_stopped_reading_never_holds_the_gate) {
    Temp_Dir dir, logs;
    dir.Write("UserRec.Bin", Record(500));
    // With --stalled the catcher's socket exists but is not read, so sending the warning can
    // block. The bad log path makes sure there is a warning to send.
    const auto logged = Run_With_System_Log(dir, {"TOLLVANE_LOG=" + logs.File("none/charges.log")},
                                            {"25"}, "y\r", "--stalled");
    if (!logged.available) GTEST_SKIP() << "no private /dev/log can be made here";
    // If the gate waited for the logger, the run would last until the time limit of Run_Program.
    EXPECT_FALSE(logged.run.timed_out) << "the gate waited for the logger";
    EXPECT_EQ(logged.run.status, 0);
    EXPECT_EQ(dir.Read("UserRec.Bin"), Record(475));
}

// On a machine without a system logger the line the log did not take is kept in the node
// directory, beside the record it is about; the caller's connection still gets nothing.
TEST(System_Log, without_a_logger_the_lost_line_goes_into_the_node_directory) {
    Temp_Dir dir, logs;
    dir.Write("UserRec.Bin", Record(500));
    const std::string bad_log = logs.File("none/charges.log");
    const auto logged =
        Run_With_System_Log(dir, {"TOLLVANE_LOG=" + bad_log}, {"25"}, "y\r", "--none");
    if (!logged.available) GTEST_SKIP() << "no private /dev can be made here";
    EXPECT_EQ(logged.run.status, 0);
    EXPECT_EQ(logged.run.err, "");
    EXPECT_EQ(dir.Read("UserRec.Bin"), Record(475));
    // Both parts are needed there: why the log failed, and the line itself, from which the payment
    // can still be entered by hand.
    const std::string lost = dir.Read("tollvane-lost.log");
    EXPECT_NE(lost.find("cannot open " + bad_log), std::string::npos) << lost;
    EXPECT_NE(lost.find(" caller=ALICE cost=25 before=500 after=475 outcome=paid"),
              std::string::npos)
        << lost;
}

TEST(System_Log, nothing_goes_there_when_all_is_well) {
    Temp_Dir dir, logs;
    dir.Write("UserRec.Bin", Record(500));
    // All three settings are set and valid, so this also shows that accepted values cause no
    // message.
    const auto logged = Run_With_System_Log(
        dir, {"TOLLVANE_LOG=" + logs.File("log"), "TOLLVANE_ERROR_STATUS=3", "TOLLVANE_IDLE=30"},
        {"25"}, "y\r");
    if (!logged.available) GTEST_SKIP() << "no private /dev/log can be made here";
    EXPECT_EQ(logged.run.status, 0);
    EXPECT_EQ(logged.system_log, "");
    EXPECT_EQ(Lines_Of(logs.Read("log")).size(), 1u);
}
#endif

// --- The status for errors -------------------------------------------------------------------

struct Status_Case {
    // status is what the gate returns with TOLLVANE_ERROR_STATUS=3. A case that expects 3 must
    // return 0 without the setting, and the other cases must return the same both ways.
    const char* name;
    int record; // 0 none, 1 whole, 2 short
    std::int64_t balance;
    std::vector<std::string> words;
    std::string input;
    int status; // with TOLLVANE_ERROR_STATUS=3
};

void PrintTo(const Status_Case& c, std::ostream* os) {
    *os << c.name;
}

// The first six are errors of the record, of the arithmetic or of the connection and take the 3. A
// payment, a short balance, a refusal and the help keep 0, 1, 2 and 0.
const Status_Case Status_Cases[] = {
    {"missing_record", 0, 0, {"25"}, "y\r", 3},
    {"damaged_record", 2, 500, {"25"}, "y\r", 3},
    {"negative_balance", 1, -1, {"25"}, "y\r", 3},
    {"overflow", 1, 2147483647, {"-1"}, "y\r", 3},
    {"gone_at_the_question", 1, 500, {"25"}, "", 3},
    {"gone_at_the_pause", 1, 10, {"25"}, "", 3},
    {"paid", 1, 500, {"25"}, "y\r", 0},
    {"short_balance", 1, 10, {"25"}, "\r", 1},
    {"declined", 1, 500, {"25"}, "n\r", 2},
    {"help", 1, 500, {"/?"}, "", 0},
};

class Error_Status : public ::testing::TestWithParam<Status_Case> {};

TEST_P(Error_Status, every_end_that_is_not_a_payment_a_refusal_or_the_help_takes_it) {
    const auto& c = GetParam();
    Temp_Dir dir;
    if (c.record == 1) dir.Write("UserRec.Bin", Record(c.balance));
    if (c.record == 2) dir.Write("UserRec.Bin", Record(c.balance).substr(0, 100));
    // The run without the setting comes first and may pay, so a whole record is written again
    // before the second run. Otherwise the balance on the two screens would differ.
    const auto unset = Run_Gate(dir, {}, c.words, c.input);
    if (c.record == 1) dir.Write("UserRec.Bin", Record(c.balance));
    const auto run = Run_Gate(dir, {"TOLLVANE_ERROR_STATUS=3"}, c.words, c.input);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(Escaped(run.out), Escaped(unset.out)) << "the caller sees the same";
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(unset.status, c.status == 3 ? 0 : c.status) << "unset, as always";
}

INSTANTIATE_TEST_SUITE_P(Ends, Error_Status, ::testing::ValuesIn(Status_Cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Error_Status, an_invalid_value_is_ignored) {
    Temp_Dir dir;
    dir.Write("UserRec.Bin", Record(500));
    // Zero and 256 lie just outside the range of 1 to 255; the others have a sign, a blank,
    // letters or too many digits, and none of them may be read in part. The record is written
    // once, since a run that ends at the question leaves it unchanged.
    for (const char* value : {"0", "256", "-3", "+3", " 3", "3 ", "3x", "abc", "", "99999999999"}) {
        SCOPED_TRACE(std::string("'") + value + "'");
        // With empty input the run ends in an error, the kind of end the setting applies to. A
        // value such as 3x taken as 3 would therefore show in the status.
        const auto run = Run_Gate(dir, {std::string("TOLLVANE_ERROR_STATUS=") + value}, {"25"}, "");
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        EXPECT_NE(run.out.find(Question + Input_Report), std::string::npos) << Escaped(run.out);
    }
    // 255 is the largest exit status that fits into the eight bits a POSIX parent receives.
    const auto largest = Run_Gate(dir, {"TOLLVANE_ERROR_STATUS=255"}, {"25"}, "");
    EXPECT_EQ(largest.status, 255);
}

// --- The idle limit over a pipe, a socket and a pseudo-terminal --------------------------------

enum class Line { Pipe, Socket, Terminal };

// The gate with its input held open on the line of the given kind, as a caller who is still
// connected but types nothing.
#ifndef _WIN32
class Live_Gate {
  public:
    // Starts the gate and returns at once with the connection open. A terminal is left wholly to
    // Pty_Session; for a pipe or a socket the constructor makes the descriptors, forks and keeps
    // the two ends that belong to the test.
    Live_Gate(Line line, const Temp_Dir& dir, const std::vector<std::string>& settings,
              const std::vector<std::string>& words) {
        const auto args = Gate_Command(settings, words);
        if (line == Line::Terminal) {
            pty_ = std::make_unique<Pty_Session>("/usr/bin/env", args, dir.Path());
            // pid_ and the descriptors stay -1 here, so the destructor leaves this gate to pty_.
            return;
        }
        // For a pipe the gate reads from in[0] and writes to out[1], and the test keeps in[1] and
        // out[0].
        int in[2], out[2];
        if (line == Line::Pipe) {
            if (::pipe(in) != 0 || ::pipe(out) != 0) throw std::runtime_error("pipe failed");
        } else {
            // With a socket in[0] is the gate's end for both directions and in[1] is the test's.
            // The copies in out give both kinds the same four descriptors, so the closing below is
            // shared.
            if (::socketpair(AF_UNIX, SOCK_STREAM, 0, in) != 0)
                throw std::runtime_error("socketpair failed");
            out[0] = ::dup(in[1]); // ours: read and write on one socket
            out[1] = ::dup(in[0]); // the gate's
        }
        // execv wants pointers to writable text that remain valid, so the arguments are copied.
        // This is done before the fork, which leaves the child no memory to allocate.
        std::vector<std::string> storage = args;
        std::vector<char*> argv{const_cast<char*>("/usr/bin/env")};
        for (auto& arg : storage)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(line == Line::Pipe ? in[0] : out[1], 0);
            ::dup2(out[1], 1);
            // The child must not keep the test's ends open. With in[1] still held, the gate would
            // never see the end of its own input.
            for (int fd : {in[0], in[1], out[0], out[1]})
                ::close(fd);
            // Signals that are ignored stay ignored through execv, so the ones the test program
            // may have changed are set back to their defaults.
            for (int s : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP})
                std::signal(s, SIG_DFL);
            // 126 and 127 tell a failed change of directory and a failed start apart from the
            // gate's own statuses. _exit leaves without running the test program's clean-up a
            // second time in the child.
            if (::chdir(dir.Path().c_str()) != 0) ::_exit(126);
            ::execv("/usr/bin/env", argv.data());
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        send_ = in[1];
        receive_ = out[0];
    }
    // Ends a gate that a failed test left running. After Wait has collected it the number may
    // belong to another process, so reaped_ prevents the kill.
    ~Live_Gate() {
        if (pid_ > 0 && !reaped_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        for (int fd : {send_, receive_})
            if (fd >= 0) ::close(fd);
    }
    Live_Gate(const Live_Gate&) = delete;
    Live_Gate& operator=(const Live_Gate&) = delete;

    // Waits up to 10 seconds for the text to appear anywhere in what was received so far, so a
    // text that has already come is found at once. On a terminal it also waits for the key mode,
    // so that keys are not sent too early.
    bool Expect(const std::string& text) {
        if (pty_) return pty_->Expect(text) && (text.empty() || pty_->Wait_Key_Mode());
        const auto start = Clock::now();
        while (screen_.find(text) == std::string::npos) {
            if (Clock::now() - start > std::chrono::seconds(10)) return false;
            Read_For(0.05);
        }
        return true;
    }
    void Send(const std::string& bytes) {
        if (pty_) return pty_->Send(bytes);
        // A write of fewer bytes than asked counts as a failure, since the test would go on with
        // half its keys.
        if (::write(send_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
            throw std::runtime_error("write failed");
    }
    // Still running after the given seconds?
    bool Running() {
        const int pid = pty_ ? pty_->Pid() : pid_;
        // waitpid with WNOHANG gives 0 while the child has not ended, and does not wait for it.
        return ::waitpid(pid, nullptr, WNOHANG) == 0 && ::kill(pid, 0) == 0;
    }
    // Returns the exit status, or -1 if a signal ended the gate or the time ran out. It goes on
    // reading while it waits, because a gate with a full connection could not finish writing and
    // would not end.
    int Wait(double timeout = 15) {
        if (pty_) return pty_->Wait(timeout);
        const auto start = Clock::now();
        for (;;) {
            Read_For(0.01);
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                reaped_ = true;
                // Picks up what the gate wrote between the last read and its end.
                Read_For(0.05);
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            if (std::chrono::duration<double>(Clock::now() - start).count() > timeout) return -1;
        }
    }
    // What the caller saw, with the terminal's LF to CR LF undone so all lines compare alike.
    std::string Screen() const {
        if (!pty_) return screen_;
        std::string shown = pty_->Screen();
        // A terminal puts a CR before each LF. The step past the LF keeps a CR LF of the gate's
        // own whole: it arrives as CR CR LF, one CR is removed, and the search goes on behind the
        // LF without removing the other.
        for (std::size_t at = 0; (at = shown.find("\r\n", at)) != std::string::npos; ++at)
            shown.replace(at, 2, "\n");
        return shown;
    }

  private:
    // Waits at most the given time for output and takes one portion of up to 4096 bytes. Silence,
    // an error and the end of the output all leave screen_ as it was.
    void Read_For(double seconds) {
        pollfd ready{receive_, POLLIN, 0};
        if (::poll(&ready, 1, static_cast<int>(seconds * 1000)) <= 0) return;
        char buffer[4096];
        const ssize_t n = ::read(receive_, buffer, sizeof buffer);
        if (n > 0) screen_.append(buffer, static_cast<std::size_t>(n));
    }

    // Set for a terminal only; the members below then keep their first values. For the other lines
    // it is null, and that is how the methods choose between the two ways.
    std::unique_ptr<Pty_Session> pty_;
    int pid_ = -1, send_ = -1, receive_ = -1;
    bool reaped_ = false;
    std::string screen_;
};
#else
// On Windows: a pipe, what a BBS there redirects a door's input to, or a TCP connection, its
// telnet socket handed over (the fixture below skips the terminal there).
class Live_Gate {
  public:
    // The last argument asks for a socket in place of a pipe. The methods below pass straight on,
    // so the same tests run on either platform.
    Live_Gate(Line line, const Temp_Dir& dir, const std::vector<std::string>& settings,
              const std::vector<std::string>& words)
        : gate_(Gate_Environment(settings), TOLLVANE_BINARY, words, dir.Path(),
                line == Line::Socket) {}
    bool Expect(const std::string& text) { return gate_.Expect(text); }
    void Send(const std::string& bytes) { gate_.Send(bytes); }
    bool Running() const { return gate_.Running(); }
    int Wait(double timeout = 15) { return gate_.Wait(timeout); }
    std::string Screen() const { return gate_.Screen(); }

  private:
    test_support::Live_Program gate_;
};
#endif

// The words become part of the test names, so they must be unique and without blanks.
std::string Name_Of(Line line) {
    return line == Line::Pipe ? "pipe" : line == Line::Socket ? "socket" : "terminal";
}

class Idle_Limit : public ::testing::TestWithParam<Line> {
  protected:
#ifdef _WIN32
    // A skip in SetUp keeps the body from running, so no gate is started for a terminal here.
    void SetUp() override {
        if (GetParam() == Line::Terminal)
            GTEST_SKIP() << "Windows has no pseudo-terminals to hand a program (wine puts its "
                            "own console in between)";
    }
#endif
    Temp_Dir dir, logs;
    // Empty when there is no log yet, so that a failure message can show it without a failure of
    // its own.
    std::string Log() const { return logs.Exists("log") ? logs.Read("log") : ""; }
};

TEST_P(Idle_Limit, silent_for_the_limit_at_the_question_ends_as_a_hang_up_does) {
    dir.Write("UserRec.Bin", Record(500));
    // Taken before the start, so the measured time includes the whole silence and cannot be
    // shorter than the limit on a slow machine.
    const auto start = Clock::now();
    Live_Gate gate(
        GetParam(), dir,
        {"TOLLVANE_IDLE=1", "TOLLVANE_ERROR_STATUS=3", "TOLLVANE_LOG=" + logs.File("log")}, {"25"});
    ASSERT_TRUE(gate.Expect(Question)) << Escaped(gate.Screen());
    EXPECT_EQ(gate.Wait(), 3) << Escaped(gate.Screen());
    EXPECT_GE(std::chrono::duration<double>(Clock::now() - start).count(), 1.0);
    const std::string screen = gate.Screen();
    // The gate first tells the caller about the silence and then gives the same report as for a
    // lost connection.
    const std::string end = Question + "\n\rNo key for 1 second.\n\r" + Input_Report;
    // Fatal, because the difference of the sizes below would wrap around for a shorter screen.
    ASSERT_GE(screen.size(), end.size()) << Escaped(screen);
    EXPECT_EQ(Escaped(screen.substr(screen.size() - end.size())), Escaped(end));
    EXPECT_EQ(dir.Read("UserRec.Bin"), Record(500));
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"UserRec.Bin"});
    // The line end in the searched text shows that outcome is the last field, without the error
    // field that other failures add.
    EXPECT_NE(Log().find(" before=500 after=500 outcome=idle\n"), std::string::npos) << Log();
}

TEST_P(Idle_Limit, the_limit_holds_at_the_pause_too) {
    // A balance of 10 does not cover the cost of 25, so the gate goes to the pause and not to the
    // question.
    dir.Write("UserRec.Bin", Record(10));
    Live_Gate gate(
        GetParam(), dir,
        {"TOLLVANE_IDLE=1", "TOLLVANE_ERROR_STATUS=3", "TOLLVANE_LOG=" + logs.File("log")}, {"25"});
    ASSERT_TRUE(gate.Expect(Pause)) << Escaped(gate.Screen());
    EXPECT_EQ(gate.Wait(), 3) << Escaped(gate.Screen());
    const std::string end = Pause + "\n\rNo key for 1 second.\n\r" + Input_Report;
    const std::string screen = gate.Screen();
    ASSERT_GE(screen.size(), end.size()) << Escaped(screen);
    EXPECT_EQ(Escaped(screen.substr(screen.size() - end.size())), Escaped(end));
    EXPECT_EQ(dir.Read("UserRec.Bin"), Record(10));
    EXPECT_NE(Log().find(" outcome=idle\n"), std::string::npos) << Log();
}

TEST_P(Idle_Limit, a_key_typed_just_before_the_limit_starts_it_again) {
    dir.Write("UserRec.Bin", Record(500));
    Live_Gate gate(GetParam(), dir, {"TOLLVANE_IDLE=2", "TOLLVANE_ERROR_STATUS=3"}, {"25"});
    ASSERT_TRUE(gate.Expect(Question)) << Escaped(gate.Screen());
    // 2.8 seconds in all, but never 2 without a key.
    std::this_thread::sleep_for(std::chrono::milliseconds(1400));
    // A single key without ENTER, which shows that the limit counts from the last key and not from
    // the start of the reply.
    gate.Send("y");
    std::this_thread::sleep_for(std::chrono::milliseconds(1400));
    gate.Send("\r");
    EXPECT_EQ(gate.Wait(), 0) << Escaped(gate.Screen());
    // The message must not have appeared, even if the run ended well.
    EXPECT_EQ(gate.Screen().find("No key"), std::string::npos) << Escaped(gate.Screen());
    EXPECT_EQ(dir.Read("UserRec.Bin"), Record(475));
}

TEST_P(Idle_Limit, unset_a_twenty_second_silence_is_waited_through) {
    dir.Write("UserRec.Bin", Record(500));
    // The error status is set so that a gate that gave up would end with 3; without it the status
    // would be 0, the same as for a payment.
    Live_Gate gate(GetParam(), dir, {"TOLLVANE_ERROR_STATUS=3"}, {"25"});
    ASSERT_TRUE(gate.Expect(Question)) << Escaped(gate.Screen());
    std::this_thread::sleep_for(std::chrono::seconds(20));
    EXPECT_TRUE(gate.Running());
    gate.Send("y\r");
    EXPECT_EQ(gate.Wait(), 0) << Escaped(gate.Screen());
    EXPECT_EQ(dir.Read("UserRec.Bin"), Record(475));
}

INSTANTIATE_TEST_SUITE_P(Lines, Idle_Limit,
                         ::testing::Values(Line::Pipe, Line::Socket, Line::Terminal),
                         [](const auto& info) { return Name_Of(info.param); });

TEST(Idle_Setting, an_invalid_value_sets_no_limit) {
    // 86401 is one more than the seconds of a day. The others are negative, not whole, not a
    // number or have a blank before the digit.
    for (const char* value : {"-1", "1.5", "abc", "", "86401", " 2"}) {
        SCOPED_TRACE(std::string("'") + value + "'");
        Temp_Dir dir;
        dir.Write("UserRec.Bin", Record(500));
        Live_Gate gate(Line::Pipe, dir, {std::string("TOLLVANE_IDLE=") + value}, {"25"});
        ASSERT_TRUE(gate.Expect(Question)) << Escaped(gate.Screen());
        // Longer than one second, so that a 1.5 read as 1 would have ended the gate by now.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        EXPECT_TRUE(gate.Running());
        gate.Send("y\r");
        EXPECT_EQ(gate.Wait(), 0);
        EXPECT_EQ(dir.Read("UserRec.Bin"), Record(475));
    }
}

#ifndef _WIN32 // the Windows build has its own test of this, on its own handles
// A caller who sends keys but reads nothing: every key at the question gets a bell, the
// connection fills, and the write of the next bell waits. The idle limit bounds that wait too:
// the gate ends as for a caller gone, the record as it was.
TEST(Idle_Setting, a_caller_who_reads_nothing_cannot_hold_a_write) {
    Temp_Dir dir, logs;
    dir.Write("UserRec.Bin", Record(500));
    int in[2], out[2];
    ASSERT_EQ(::pipe(in), 0);
    ASSERT_EQ(::pipe(out), 0);
    // TOLLVANE_ERROR_STATUS is left out, so the end expected further down has status 0 and is told
    // from a payment by the record and the log.
    const auto args = Gate_Command({"TOLLVANE_IDLE=2", "TOLLVANE_LOG=" + logs.File("log")}, {"25"});
    const pid_t gate = ::fork();
    if (gate == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        // Keeps messages of the child out of the test's own output; it is opened before the
        // descriptors of the pipes are closed.
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 2);
        // The gate must hold neither the writing end of its input nor the reading end of its
        // output, or a closed connection would go unnoticed.
        for (const int fd : {in[0], in[1], out[0], out[1]})
            ::close(fd);
        if (::chdir(dir.Path().c_str()) != 0) ::_exit(126);
        std::vector<char*> argv = {const_cast<char*>("/usr/bin/env")};
        for (const auto& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    // The thread below writes to a pipe whose reader goes away, and by default SIGPIPE would end
    // the whole test program. It is ignored only after the fork, so the gate does not inherit
    // that.
    const auto old_pipe = ::signal(SIGPIPE, SIG_IGN);
    // In a thread of its own because its write blocks as soon as the pipe is full, while the test
    // has to wait for the gate. It sends up to 1048576 keys.
    std::thread caller([fd = in[1]] { // far more keys than the connection holds bells
        const std::string keys(1 << 20, 'x');
        std::size_t sent = 0;
        while (sent < keys.size()) {
            const ssize_t n = ::write(fd, keys.data() + sent, keys.size() - sent);
            // When the gate has ended, the write fails with no reader left, and this is how the
            // thread normally stops.
            if (n <= 0) break;
            sent += static_cast<std::size_t>(n);
        }
    });
    bool timed_out = false;
    // The 30 seconds leave ample room above the limit of 2; a gate still running then is ended and
    // reported through timed_out. out[0] must be open until here, because with no reader the
    // gate's write would fail at once instead of waiting.
    const int status = test_support::Wait_Or_Kill(gate, 30, &timed_out);
    ::close(out[0]); // read nothing until the gate has ended
    // Can finish, since the gate has ended and the test closed its own copy of in[0]; in[1] is
    // closed only after the thread has stopped using it.
    caller.join();
    ::close(in[1]);
    ::signal(SIGPIPE, old_pipe);
    EXPECT_FALSE(timed_out) << "a write waited for ever";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(dir.Read("UserRec.Bin"), Record(500));
    const auto lines = Lines_Of(logs.Read("log"));
    ASSERT_EQ(lines.size(), 1u);
    // The limit was reached in a write and not while waiting for a key, so the outcome is gone and
    // not idle.
    EXPECT_NE(lines[0].find(" outcome=gone"), std::string::npos) << lines[0];
}
#endif

} // namespace
