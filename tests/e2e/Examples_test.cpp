// The operators' guide's scripts, run from examples/ as the guide shows them, on the built gate
// and real node directories; and the guide holds each script as it is.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "support/Test_Support.hpp"

namespace {

using test_support::Escaped;
using test_support::Run_Program;
using test_support::Run_Result;
using test_support::Temp_Dir;

namespace fs = std::filesystem;

#ifdef _WIN32
constexpr const char* Posix_Shell = "the operators' guide's scripts are POSIX shell scripts, "
                                    "and wine has no POSIX shell to run them";
#endif

// MORVEL_DOC is the path of a file in the source tree, and its parent directory is the root from
// which examples/ and docs/ are found. Examples is built from Source_Dir, so it must stay below
// it: constants of one file are initialised in the order they are written.
const fs::path Source_Dir = fs::path(MORVEL_DOC).parent_path();
const fs::path Examples = Source_Dir / "examples";

// The full path is needed because the scripts run with a temporary directory as their working
// directory, where a relative examples/ would not be found.
std::string Example(const std::string& name) {
    return (Examples / name).string();
}

// A user record whose caller name is chosen by the test. The name is stored as a length byte at
// offset 4 and its characters from offset 5, so both are written together. The replaced stretch
// has the length of the new name, which keeps the record's size. Bytes of a longer earlier name
// may stay behind it, past what the length byte covers.
std::string Record_Of(const std::string& name, std::int64_t balance) {
    // The balance goes in as 32 bits, so -1 becomes FFFFFFFF, which the damaged_record case below
    // relies on.
    std::string record = test_support::User_Record_Bytes(static_cast<std::uint32_t>(balance));
    record[4] = static_cast<char>(name.size());
    record.replace(5, name.size(), name);
    return record;
}

// A shell's run with the built gate first on the PATH and none of the gate's settings but
// those given.
Run_Result Shell(const std::vector<std::string>& settings, const std::vector<std::string>& command,
                 const std::string& input, const std::string& cwd) {
    // The order is the one env asks for: first the -u options, then NAME=VALUE settings, then the
    // command. Clearing the three settings keeps whatever the tester's own environment holds out
    // of the run, and the gate's directory at the head of PATH makes a bare "tollvane" in a script
    // mean the built one.
    std::vector<std::string> args = {"-u",
                                     "TOLLVANE_LOG",
                                     "-u",
                                     "TOLLVANE_ERROR_STATUS",
                                     "-u",
                                     "TOLLVANE_IDLE",
                                     "PATH=" + fs::path(TOLLVANE_BINARY).parent_path().string() +
                                         ":/usr/bin:/bin"};
    args.insert(args.end(), settings.begin(), settings.end());
    args.insert(args.end(), command.begin(), command.end());
    return Run_Program("/usr/bin/env", args, input, cwd);
}

// Splits at line feeds and drops what follows the last one, so "a\nb" gives just "a". A log line
// without its line end is therefore not counted.
std::vector<std::string> Lines_Of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    for (std::size_t at; (at = text.find('\n', from)) != std::string::npos; from = at + 1)
        lines.push_back(text.substr(from, at - from));
    return lines;
}

// One run of door.sh. With record false no UserRec.Bin is written and balance is not used; status
// is the exit status of the script, and outcome is the word expected in the gate's log line.
struct Door_Case {
    const char* name;
    bool record;
    std::int64_t balance;
    std::string input;
    int status;
    bool door_opens;
    const char* outcome;
};

// GoogleTest finds this by its name and prints the case's name in failure messages instead of the
// bytes of the struct.
void PrintTo(const Door_Case& c, std::ostream* os) {
    *os << c.name;
}

class Door_Script : public ::testing::TestWithParam<Door_Case> {};

// examples/door.sh NODE_DIR DOOR...: only a payment opens the door.
TEST_P(Door_Script, only_a_payment_opens_the_door) {
#ifdef _WIN32
    // GTEST_SKIP returns from the test body, so the rest is compiled on Windows but not run there.
    GTEST_SKIP() << Posix_Shell;
#endif
    const auto& c = GetParam();
    // The script starts in logs and gets the node directory as an argument, so it has to bring the
    // gate to the record by itself.
    Temp_Dir node, logs;
    if (c.record) node.Write("UserRec.Bin", Record_Of("ALICE", c.balance));
    const auto run = Shell({"TOLLVANE_LOG=" + logs.File("charges.log")},
                           {"sh", Example("door.sh"), node.Path(), "/bin/echo", "DOOR OPEN"},
                           c.input, logs.Path());
    EXPECT_EQ(run.status, c.status) << Escaped(run.out) << Escaped(run.err);
    EXPECT_EQ(run.err, "");
    // Comparing the two truth values catches both mistakes: a door that stays shut after a payment
    // and one that opens without it.
    EXPECT_EQ(run.out.find("DOOR OPEN\n") != std::string::npos, c.door_opens) << Escaped(run.out);
    const auto lines = Lines_Of(logs.Read("charges.log"));
    // Fatal, because lines[0] is read next. One line also shows that the script ran the gate once
    // and not a second time to learn the outcome.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(std::string(" outcome=") + c.outcome), std::string::npos) << lines[0];
}

// The scripts see 0 for a payment, 1 for a short balance, 2 for a refusal and 3 for the other
// ends. Shell clears TOLLVANE_ERROR_STATUS, so the 3 has to come from the script. In caller_gone
// the input is empty, which the gate meets as the end of input at its question.
const Door_Case Door_Cases[] = {
    {"paid", true, 500, "y\r", 0, true, "paid"},
    {"declined", true, 500, "n\r", 2, false, "declined"},
    {"short_balance", true, 10, "\r", 1, false, "short"},
    {"caller_gone", true, 500, "", 3, false, "gone"},
    {"damaged_record", true, -1, "y\r", 3, false, "error"},
    {"record_missing", false, 0, "y\r", 3, false, "missing"},
};

// A BBS set-up that passes no node directory stops the script before anything runs.
TEST(Door_Script_Words, without_a_node_directory_nothing_runs) {
#ifdef _WIN32
    GTEST_SKIP() << Posix_Shell;
#endif
    Temp_Dir dir;
    // No words after the script's name: the usage message must go to standard error with a failing
    // status, while standard output stays empty.
    const auto run = Shell({}, {"sh", Example("door.sh")}, "y\r", dir.Path());
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.err.find("usage: door.sh NODE_DIR DOOR"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "") << "the gate did not run";
}

// The case names become parts of the test names, so they must be unique and hold just letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Ends, Door_Script, ::testing::ValuesIn(Door_Cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A log made by real runs of the gate on three nodes, and a line of another day.
class Log_Scripts : public ::testing::Test {
  protected:
    // A skip or a failed ASSERT in SetUp also keeps the test body from running, so the tests below
    // can count on the log being complete.
    void SetUp() override {
#ifdef _WIN32
        GTEST_SKIP() << Posix_Shell;
#endif
        // A name of CP437 letters (logged with \xHH), and a node directory whose name looks
        // like the fields that follow it.
        const struct {
            // Each entry is one run: the name and balance for the record, the cost word, the keys
            // typed and, if given, the name of a subdirectory to run in. The name "x cost=99999"
            // and the last node_name imitate log fields, to show whether a script takes a value
            // from the wrong place.
            const char* name;
            std::int64_t balance;
            const char* cost;
            const char* answer;
            const char* node_name = nullptr;
        } runs[] = {
            {"Ada Lovelace", 500, "25", "y\r"},
            {"Ada Lovelace", 475, "25", "y\r"},
            {"ALICE", 500, "10", "y\r"},
            {"ALICE", 490, "10", "n\r"},
            {"x cost=99999", 500, "5", "y\r"},
            {"Ada Lovelace", 450, "-100", "y\r"},
            {"Jos\x82", 500, "5", "n\r"},
            {"ALICE", 490, "10", "y\r", "node 7 caller=Boss cost=99999"},
        };
        // Each run has a node directory of its own, removed after it, so the balances in the table
        // are not carried over by the gate. Ada Lovelace's 500, 475 and 450 are written out to
        // look like consecutive calls.
        for (const auto& run : runs) {
            Temp_Dir node;
            std::string where = node.Path();
            if (run.node_name != nullptr) {
                where = node.File(run.node_name);
                fs::create_directory(where);
            }
            // Written through the full path, since where may be the subdirectory just made and not
            // the top of node.
            test_support::Write_File(where + "/UserRec.Bin", Record_Of(run.name, run.balance));
            const auto result = Shell({"TOLLVANE_LOG=" + logs.File("charges.log")},
                                      {"tollvane", run.cost}, run.answer, where);
            // A refusal ends with status 2 and is as welcome here as a payment, so no more than -1
            // is ruled out; the count of log lines below checks that the runs took place.
            ASSERT_NE(result.status, -1);
        }
        // Read before the old line is added: the member log keeps the eight real lines, while the
        // file the scripts read ends up with nine.
        log = logs.Read("charges.log");
        ASSERT_EQ(Lines_Of(log).size(), 8u) << log;
        // The first ten characters of a line are its date, YYYY-MM-DD, taken from the log itself
        // so that the test does not depend on a clock of its own.
        today = log.substr(0, 10);
        // A payment of another day, made from one of today's lines.
        std::string old = Lines_Of(log)[0];
        // The new date is as long as the old one, so the other fields stay in place: Ada Lovelace
        // paying 25 on 2000-01-01.
        old.replace(0, 10, "2000-01-01");
        test_support::Write_File(logs.File("charges.log"), log + old + "\n");
    }
    Temp_Dir logs;
    std::string log, today;
};

// The expected sums come from the table in SetUp. Ada Lovelace: 25 + 25 - 100 = -50, shown as
// -0.50. ALICE: 10 + 10 = 20, with her refused run left out. The caller "x cost=99999" paid 5, not
// 99999. The caller with the CP437 letter refused, so there is no line for that name.
TEST_F(Log_Scripts, takings_sums_the_days_payments_per_caller) {
    const auto run =
        Shell({}, {"sh", Example("takings.sh"), logs.File("charges.log"), today}, "", logs.Path());
    EXPECT_EQ(run.status, 0) << run.err;
    const auto lines = Lines_Of(run.out);
    // Compared as sets, because the order in which the script lists the callers is not fixed here.
    // Names with a blank keep the quotes they have in the log.
    EXPECT_EQ(
        std::set<std::string>(lines.begin(), lines.end()),
        (std::set<std::string>{"\"Ada Lovelace\" -0.50", "ALICE 0.20", "\"x cost=99999\" 0.05"}))
        << run.out;
    const auto other_day = Shell(
        {}, {"sh", Example("takings.sh"), logs.File("charges.log"), "2000-01-01"}, "", logs.Path());
    // The one line of that day is the copied payment of 25, so the whole output can be compared.
    EXPECT_EQ(other_day.out, "\"Ada Lovelace\" 0.25\n");
    // Without a day: today's, by the same clock the gate used (a run at midnight may differ).
    const auto no_day =
        Shell({}, {"sh", Example("takings.sh"), logs.File("charges.log")}, "", logs.Path());
    // If the two outputs differ, the day must have changed since the log was made; then nothing
    // was taken on the new day and the output has to be empty.
    if (no_day.out != run.out) {
        EXPECT_TRUE(no_day.out.empty()) << no_day.out;
    }
}

// Unlike the takings, the history has no day to select by, so the line dated 2000-01-01 is
// expected too, and refused runs are shown beside paid ones.
TEST_F(Log_Scripts, caller_history_shows_every_run_of_one_caller) {
    const auto run = Shell(
        {}, {"sh", Example("caller-history.sh"), logs.File("charges.log"), "\"Ada Lovelace\""}, "",
        logs.Path());
    EXPECT_EQ(run.status, 0) << run.err;
    const auto lines = Lines_Of(run.out);
    // Three real runs and the copied line. Fatal, as the four elements are read below.
    ASSERT_EQ(lines.size(), 4u) << run.out;
    EXPECT_NE(lines[0].find(" before=500 after=475 outcome=paid"), std::string::npos);
    EXPECT_NE(lines[1].find(" before=475 after=450 outcome=paid"), std::string::npos);
    // A cost of -100 adds to the balance: 450 + 100 = 550.
    EXPECT_NE(lines[2].find(" before=450 after=550 outcome=paid"), std::string::npos);
    // rfind with position 0 matches at the start of the line and nowhere else. The old line is
    // last because it was added at the end of the file.
    EXPECT_EQ(lines[3].rfind("2000-01-01", 0), 0u);
    const auto alice =
        Shell({}, {"sh", Example("caller-history.sh"), logs.File("charges.log"), "ALICE"}, "",
              logs.Path());
    // The third of these is the run in the directory named "node 7 caller=Boss cost=99999", which
    // must still be counted as ALICE's.
    ASSERT_EQ(Lines_Of(alice.out).size(), 3u) << alice.out;
    EXPECT_NE(Lines_Of(alice.out)[1].find(" outcome=declined"), std::string::npos);
    // "Boss" occurs only inside a directory name and "x" is just the first word of a longer caller
    // name, so a script that searched the line for caller=NAME would wrongly show something.
    for (const char* not_a_caller : {"Boss", "x"}) {
        const auto none =
            Shell({}, {"sh", Example("caller-history.sh"), logs.File("charges.log"), not_a_caller},
                  "", logs.Path());
        EXPECT_EQ(none.out, "") << not_a_caller;
    }
    // As the log writes it: \xHH, which must reach the comparison as those four characters.
    const auto jose =
        Shell({}, {"sh", Example("caller-history.sh"), logs.File("charges.log"), "Jos\\x82"}, "",
              logs.Path());
    ASSERT_EQ(Lines_Of(jose.out).size(), 1u) << jose.out << log;
    EXPECT_NE(jose.out.find(" caller=Jos\\x82 cost=5 "), std::string::npos) << jose.out;
}

// The text looked for runs from the opening fence to the closing one, so a script shown in part,
// or with one character changed, fails. Since the closing fence follows the script directly, a
// script file must end with a line end.
TEST(Operators_Guide, shows_every_example_script_as_it_is) {
    const std::string guide = test_support::Read_File((Source_Dir / "docs/operators.md").string());
    // The names found are kept for the last loop. Without it an empty or renamed examples
    // directory would leave the first loop nothing to check, and the test would pass.
    std::set<std::string> scripts;
    for (const auto& entry : fs::directory_iterator(Examples)) {
        // Skips what is not a shell script, such as the door directory with the C++ example.
        if (entry.path().extension() != ".sh") continue;
        scripts.insert(entry.path().filename().string());
        SCOPED_TRACE(entry.path().filename().string());
        const std::string script = test_support::Read_File(entry.path().string());
        EXPECT_NE(guide.find("```sh\n" + script + "```\n"), std::string::npos);
        EXPECT_NE(guide.find("examples/" + entry.path().filename().string()), std::string::npos);
    }
    for (const char* run_above : {"door.sh", "takings.sh", "caller-history.sh"})
        EXPECT_TRUE(scripts.count(run_above)) << run_above;
}

} // namespace

namespace {

// The door authors' guide shows the example door and its CMakeLists.txt word for word.
TEST(Door_Authors_Guide, shows_the_example_door_as_it_is) {
    const std::string guide =
        test_support::Read_File((Source_Dir / "docs/door-authors.md").string());
    // Both files are searched for with their fences around them, so each must appear whole in one
    // block, and an edit to the example has to be made in the guide as well.
    const std::string code = test_support::Read_File((Examples / "door/high-low.cpp").string());
    const std::string cmake = test_support::Read_File((Examples / "door/CMakeLists.txt").string());
    EXPECT_NE(guide.find("```cpp\n" + code + "```\n"), std::string::npos);
    EXPECT_NE(guide.find("```cmake\n" + cmake + "```\n"), std::string::npos);
}

} // namespace

namespace {

// Text with comments dropped and every run of white space made one blank.
std::string Normalised(const std::string& text) {
    // Two passes: plain receives the text without its comments, then out receives plain with its
    // white space folded. For example "int f(\n    int a); // x" becomes "int f(int a); ".
    std::string plain, out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 2, "//") == 0) {
            // Moves on to the line end and lets it be copied below, so the words before and after
            // a comment stay apart. A comment on a last line without a line end finishes the pass.
            i = text.find('\n', i);
            if (i == std::string::npos) break;
        }
        plain += text[i];
    }
    for (const char c : plain) {
        const bool blank = c == ' ' || c == '\n' || c == '\t' || c == '\r';
        // Drops a blank at the very start or after another blank, which leaves one for each run.
        if (blank && (out.empty() || out.back() == ' ')) continue;
        out += blank ? ' ' : c;
    }
    // No blank inside brackets where a header may break a line.
    for (std::size_t at; (at = out.find("( ")) != std::string::npos;)
        out.erase(at + 1, 1);
    return out;
}

// Every operation Morvel.Doc shows with its parameters is declared so in the header its unit
// names, word for word.
TEST(Kit_Documentation, every_signature_is_the_one_its_header_declares) {
    // Reads the documentation line by line. A line ending in a bracketed list of .hpp files opens
    // a unit and sets the headers to search; the operation lines after it are looked up in those
    // headers until the next such line.
    std::istringstream doc(test_support::Read_File(MORVEL_DOC));
    std::vector<std::string> headers;
    int checked = 0;
    for (std::string line; std::getline(doc, line);) {
        // The test on the length comes before the subtraction of 5, which would wrap around on a
        // shorter line.
        if (const std::size_t open = line.rfind(" ["); open != std::string::npos &&
                                                       line.size() > 5 &&
                                                       line.compare(line.size() - 5, 5, ".hpp]") == 0) {
            headers.clear();
            // Takes what stands between " [" and the final "]". For "X [a.hpp]" the length is 9
            // and open is 1, so 5 characters from position 3 are read: "a.hpp".
            std::istringstream names(line.substr(open + 2, line.size() - open - 3));
            for (std::string name; std::getline(names, name, ',');) {
                // After a comma the next name starts with a blank, which would otherwise become
                // part of the path.
                name.erase(0, name.find_first_not_of(' '));
                headers.push_back(Normalised(test_support::Read_File((Source_Dir / name).string())));
            }
            continue;
        }
        // Before the first unit: the example program, not a list of operations.
        if (headers.empty() || line.rfind("  ", 0) != 0 || line.rfind("      ", 0) == 0 ||
            line.find('(') == std::string::npos)
            continue;
        // The indent and a closing semicolon are taken off, so a declaration still matches where
        // the header goes on differently after it, for instance with a body.
        std::string signature = Normalised(line.substr(2));
        if (!signature.empty() && signature.back() == ';') signature.pop_back();
        SCOPED_TRACE(signature);
        bool found = false;
        for (const std::string& header : headers)
            found = found || header.find(signature) != std::string::npos;
        EXPECT_TRUE(found) << "not declared so in its header";
        ++checked;
    }
    // If the layout of the documentation changed so that no line was recognised, the loop would
    // check nothing and pass; this floor turns that into a failure.
    EXPECT_GT(checked, 100) << "Morvel.Doc shows the operations with their parameters";
}

} // namespace
