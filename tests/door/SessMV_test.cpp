// The caller's session from every drop file, as each BBS writes it; the tolerance cases; the
// search for the file; the door words; the time left.
#include "door/SessMV.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "kit/Morvel.hpp"
#include "lang/Failures.hpp"
#include "support/Test_Support.hpp"

namespace {

using SessMV::Link;
using test_support::Temp_Dir;

// Fixture for the session tests. GoogleTest calls the static set-up once, before the first test of
// the suite, so the units are started a single time and the tests then share them; a test here
// must not count on a fresh start.
class Session_Test : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { Morvel::Start_Units(); }
};

// Lines joined with the given line end.
std::string File_Of(const std::vector<std::string>& lines, const std::string& end = "\r\n") {
    // The line end goes after the last line too, so a list of eleven lines gives eleven terminated
    // lines and an empty list gives no bytes at all. A test that wants an unterminated last line
    // has to cut the end off itself.
    std::string bytes;
    for (const auto& line : lines)
        bytes += line + end;
    return bytes;
}

// DOOR.SYS in its 52-line form, with the values that differ between writers given.
std::vector<std::string> Door_Sys(const std::string& port, const std::string& seconds,
                                  const std::string& minutes) {
    std::vector<std::string> lines(52, "");
    lines[0] = port;
    lines[1] = "38400";
    lines[2] = "8";
    lines[3] = "3";
    lines[4] = "38400";
    lines[9] = "ADA LOVELACE";
    lines[10] = "London, UK";
    // A marker, not just filler: the sample test looks for "secret" in the text values of the
    // session, so a password put here without that word would make the check pass for nothing.
    lines[13] = "secret-password";
    lines[14] = "90";
    // The same time given twice, in seconds and then in minutes. Callers pass pairs that agree,
    // such as 2700 and 45 or 15360 and 256, so the minutes expected are the same whichever line is
    // read; the origin test tells the two apart.
    lines[17] = seconds;
    lines[18] = minutes;
    lines[19] = "GR";
    lines[20] = "24";
    lines[25] = "17";
    lines[34] = "Pat Sysop";
    lines[35] = "Ada";
    return lines;
}

// What a sample should read as; nothing for "not given".
struct Expected {
    // The samples fill this struct by position, so reordering or inserting a field shifts their
    // values, and neighbours of the same type would still compile. An empty {} means that the
    // parser must leave the value unset, except for minutes, where it means that the check is
    // skipped.
    std::optional<std::string> alias, real_name;
    std::optional<long long> level, node, minutes, width, height, handle, port;
    // Not optional, unlike its neighbours: each sample has to name the link it expects, since {}
    // would quietly mean the enumeration's zero value.
    Link connection;
    std::optional<bool> ansi;
};

// The name is passed to the parser along with the bytes and decides which format they are read as;
// the writer only labels a failure.
struct Sample {
    const char* writer;
    std::string name;
    std::string bytes;
    Expected expected;
};

// Builds one file per format or writer, nearly all for the same caller: level 90, node 3 where the
// format gives one, and 45 minutes left. A value read from the wrong line therefore shows up as a
// difference from its neighbours.
std::vector<Sample> Samples() {
    const std::string ada = "ADA LOVELACE";
    std::vector<std::string> door32 = {
        "2", "7", "115200", "Synchronet 3.21", "17", "Ada Lovelace", "Ada", "90", "45", "1", "3"};
    std::vector<std::string> wwiv32 = {"0",   "0",  "38400", "WWIV 5.9", "17", "Ada Lovelace",
                                       "Ada", "90", "2700",  "1",        "3"};
    // Type 2 again, but with -1 where the handle goes: the expected link is Stdio and the handle
    // stays unset, so the type alone does not settle the connection.
    std::vector<std::string> enigma32 = {
        "2", "-1", "115200", "ENiGMA 0.0.14", "17", "Ada Lovelace", "Ada", "90", "45", "1", "3"};
    // First and last names stand on lines of their own, 7 and 8, and must come back joined as "ADA
    // LOVELACE". The expected node is unset, even though one of the file names used carries a 1.
    std::vector<std::string> dorinfo = {
        "THE BOARD", "PAT", "SYSOP", "COM1", "38400 BAUD,N,8,1", "0", "ADA", "LOVELACE", "LONDON",
        "1",         "90",  "45",    "-1"};
    std::vector<std::string> chain(30, "");
    chain[0] = "17";
    chain[1] = "Ada";
    chain[2] = "Ada Lovelace";
    chain[8] = "132";
    chain[9] = "50";
    chain[10] = "90";
    chain[13] = "1";
    chain[14] = "1";
    // Seconds padded with blanks and written with a fraction, so a plain integer parse of the
    // whole line would fail. 2700.00 seconds must read as 45 minutes.
    chain[15] = "    2700.00";
    chain[19] = "38400";
    chain[21] = "The Board";
    chain[22] = "Pat Sysop";
    std::vector<std::string> callinfo(36, "");
    callinfo[0] = ada;
    callinfo[1] = "4";
    callinfo[2] = "London";
    callinfo[3] = "90";
    // The time stands here in minutes and again four lines on as 2700 seconds; both come to 45, so
    // this sample does not show which one is used.
    callinfo[4] = "45";
    callinfo[5] = "COLOR";
    callinfo[6] = "secret-password";
    callinfo[7] = "17";
    callinfo[8] = "2700";
    callinfo[22] = "24";
    callinfo[27] = "REMOTE";
    callinfo[28] = "COM1";
    callinfo[30] = "38400";
    callinfo[34] = "3";
    std::vector<std::string> sfdoors(32, "");
    sfdoors[0] = "17";
    sfdoors[1] = "Ada Lovelace";
    sfdoors[2] = "secret-password";
    // The first name alone. It must not be reported as the alias: the sample expects the alias
    // unset and "Ada Lovelace" as the real name.
    sfdoors[3] = "Ada";
    sfdoors[4] = "38400";
    sfdoors[5] = "1";
    sfdoors[6] = "45";
    sfdoors[9] = "TRUE";
    sfdoors[10] = "90";
    sfdoors[23] = "3";
    sfdoors[31] = "London, UK";
    std::vector<std::string> bbsdev = {"1.0",
                                       "socket",
                                       "127.0.0.1:2323",
                                       "Ada",
                                       "u-6f1c",
                                       "132",
                                       "50",
                                       "Y",
                                       "N",
                                       "",
                                       "2099-01-01T00:00:00Z",
                                       "IBM437",
                                       "en-GB",
                                       "ENiGMA 0.1",
                                       "The Board",
                                       "Pat",
                                       "sysop",
                                       "3",
                                       "N"};
    const std::optional<bool> yes = true;
    std::vector<std::string> original = Door_Sys("COM2:", "600", "10");
    original.resize(31);
    // The values run alias, real name, level, node, minutes, width, height, handle, port, link,
    // ANSI. In the DOOR.SYS entries a plain COM1 or COM2 reads as Stdio, a bare COM0: as Local,
    // and COM0:SOCKET9 as a socket with handle 9. The BBSDEV.DRP entry leaves minutes out because
    // the time to its logoff date shrinks as the clock runs.
    return {
        {"Synchronet, DOOR.SYS 52 lines",
         "DOOR.SYS",
         File_Of(Door_Sys("COM1:", "2700", "45")),
         {"Ada", ada, 90, 3, 45, {}, 24, {}, {}, Link::Stdio, yes}},
        {"WWIV, DOOR.SYS with LF and COMn",
         "door.sys",
         File_Of(Door_Sys("COM1", "2700", "45"), "\n"),
         {"Ada", ada, 90, 3, 45, {}, 24, {}, {}, Link::Stdio, yes}},
        {"ENiGMA, DOOR.SYS local COM0:",
         "DOOR.SYS",
         File_Of(Door_Sys("COM0:", "15360", "256")),
         {"Ada", ada, 90, 3, 256, {}, 24, {}, {}, Link::Local, yes}},
        {"a kit's COM0:SOCKET extension",
         "DOOR.SYS",
         File_Of(Door_Sys("COM0:SOCKET9", "2700", "45")),
         {"Ada", ada, 90, 3, 45, {}, 24, 9, {}, Link::Socket, yes}},
        {"DOOR.SYS 31 lines",
         "DOOR.SYS",
         File_Of(original),
         {{}, ada, 90, 3, 10, {}, 24, {}, {}, Link::Stdio, yes}},
        {"DoorWay short form",
         "DOOR.SYS",
         File_Of({"Ada Lovelace", "1", "2400", "30", "G", "S"}),
         {{}, "Ada Lovelace", {}, {}, 30, {}, {}, {}, {}, Link::Stdio, yes}},
        {"Synchronet, DOOR32.SYS socket",
         "DOOR32.SYS",
         File_Of(door32),
         {"Ada", "Ada Lovelace", 90, 3, 45, {}, {}, 7, {}, Link::Socket, yes}},
        {"WWIV, door32.sys seconds on line 9",
         "door32.sys",
         File_Of(wwiv32, "\n"),
         {"Ada", "Ada Lovelace", 90, 3, 45, {}, {}, {}, {}, Link::Local, yes}},
        {"ENiGMA, DOOR32.SYS 2 and -1: stdio",
         "door32.sys",
         File_Of(enigma32) + "\r\n",
         {"Ada", "Ada Lovelace", 90, 3, 45, {}, {}, {}, {}, Link::Stdio, yes}},
        {"Synchronet, DORINFO1.DEF",
         "DORINFO1.DEF",
         File_Of(dorinfo),
         {{}, ada, 90, {}, 45, {}, {}, {}, {}, Link::Stdio, yes}},
        {"ENiGMA, DORINFOa.DEF",
         "DORINFOa.DEF",
         File_Of(dorinfo),
         {{}, ada, 90, {}, 45, {}, {}, {}, {}, Link::Stdio, yes}},
        {"WWIV, chain.txt",
         "chain.txt",
         File_Of(chain, "\n"),
         {"Ada", "Ada Lovelace", 90, {}, 45, 132, 50, {}, {}, Link::Stdio, yes}},
        {"Synchronet, CALLINFO.BBS",
         "CALLINFO.BBS",
         File_Of(callinfo),
         {{}, ada, 90, 3, 45, {}, 24, {}, {}, Link::Stdio, yes}},
        {"Synchronet, SFDOORS.DAT",
         "SFDOORS.DAT",
         File_Of(sfdoors),
         {{}, "Ada Lovelace", 90, 3, 45, {}, {}, {}, {}, Link::Stdio, yes}},
        {"BBSDEV.DRP, loop-back socket",
         "BBSDEV.DRP",
         File_Of(bbsdev),
         {"Ada", {}, 255, 3, std::nullopt, 132, 50, {}, 2323, Link::Loopback, yes}},
    };
}

TEST_F(Session_Test, every_sample_drop_file_reads_to_its_session) {
    for (const Sample& sample : Samples()) {
        SCOPED_TRACE(sample.writer);
        const SessMV::Session got = SessMV::Parse_Drop_File(sample.name, sample.bytes);
        const Expected& want = sample.expected;
        // Both sides are optionals, so an expected value left unset fails if the parser finds one
        // anyway; inventing a value is as wrong as missing it.
        EXPECT_EQ(got.alias.value, want.alias);
        EXPECT_EQ(got.real_name.value, want.real_name);
        EXPECT_EQ(got.level.value, want.level);
        EXPECT_EQ(got.node.value, want.node);
        if (want.minutes) {
            EXPECT_EQ(got.minutes_left.value, want.minutes);
        }
        EXPECT_EQ(got.width.value, want.width);
        EXPECT_EQ(got.height.value, want.height);
        EXPECT_EQ(got.handle.value, want.handle);
        EXPECT_EQ(got.port.value, want.port);
        EXPECT_EQ(got.connection.value, want.connection);
        EXPECT_EQ(got.ansi.value, want.ansi);
        // The password is kept nowhere.
        for (const auto* text : {&got.alias, &got.real_name, &got.location, &got.user, &got.bbs,
                                 &got.sysop, &got.encoding})
            EXPECT_EQ(text->value.value_or("").find("secret"), std::string::npos);
    }
}

TEST_F(Session_Test, each_value_says_where_it_came_from) {
    const auto got =
        SessMV::Parse_Drop_File("/bbs/node3/DOOR.SYS", File_Of(Door_Sys("COM1:", "2700", "45")));
    // The origin carries only the file's name, though the parser was given a path with
    // directories, and its line number counts from 1.
    EXPECT_EQ(got.alias.origin.Text(), "DOOR.SYS line 36");
    EXPECT_EQ(got.minutes_left.origin.Text(), "DOOR.SYS line 18"); // seconds, the finer figure
    EXPECT_EQ(got.location.origin.Text(), "DOOR.SYS line 11");
    // DOOR.SYS as written here gives no width, and a value that was not given has "-" for its
    // origin.
    EXPECT_EQ(got.width.origin.Text(), "-");
    EXPECT_EQ(got.format, "DOOR.SYS (52 lines)");
    const auto bbsdev = SessMV::Parse_Drop_File(
        "BBSDEV.DRP", File_Of({"1.0", "stdio", "", "Ada", "u1", "80", "24", "Y", "N", "", "",
                               "UTF-8", "", "", "", "", "12", "4", "N"}));
    EXPECT_EQ(bbsdev.encoding.value, "UTF-8");
    EXPECT_EQ(bbsdev.connection.value, Link::Stdio);
    EXPECT_FALSE(bbsdev.deadline.has_value()) << "no logoff time: no deadline";
}

// The tolerance cases: line ends of every kind, Ctrl-Z and what follows, blanks, extra and
// missing lines, numbers that are not numbers; each against DOOR32.SYS, whose every line counts.
TEST_F(Session_Test, odd_files_read_tolerantly) {
    const std::vector<std::string> lines = {"2",   "7",  "115200", "BBS", "17", "Ada Lovelace",
                                            "Ada", "90", "45",     "1",   "3"};
    // Only the node, the level and the reason for a missing level are compared. The reason stays
    // empty when the line is simply absent; it is filled when a line is there but cannot be used.
    struct Case {
        const char* what;
        std::string bytes;
        std::optional<long long> node, level;
        std::string level_why;
    };
    std::string mixed;
    // Line ends rotate through CR LF, LF and CR, giving "2\r\n7\n115200\rBBS\r\n" and so on, so
    // the reader cannot settle on one kind from the first line.
    for (std::size_t i = 0; i < lines.size(); ++i)
        mixed += lines[i] + (i % 3 == 0 ? "\r\n" : i % 3 == 1 ? "\n" : "\r");
    const Case cases[] = {
        {"CR LF", File_Of(lines), 3, 90, ""},
        {"LF", File_Of(lines, "\n"), 3, 90, ""},
        {"CR", File_Of(lines, "\r"), 3, 90, ""},
        {"mixed", mixed, 3, 90, ""},
        {"Ctrl-Z and a tail",
         File_Of(lines) + "\x1a"
                          "garbage\r\nmore",
         3, 90, ""},
        {"Ctrl-Z inside",
         File_Of(std::vector<std::string>(lines.begin(), lines.begin() + 9)) + "\x1a"
                                                                               "1\r\n3\r\n",
         {},
         90,
         ""},
        {"blanks around",
         File_Of({" 2 ", "\t7", "115200 ", "BBS", "17", " Ada Lovelace ", "Ada", "  90", "45", "1",
                  " 3\t"}),
         3, 90, ""},
        {"extra lines", File_Of(lines) + File_Of({"", "extra", "12"}), 3, 90, ""},
        {"missing trailing lines",
         File_Of(std::vector<std::string>(lines.begin(), lines.begin() + 7)),
         {},
         {},
         ""},
        {"a level that is not a number",
         File_Of({"2", "7", "115200", "BBS", "17", "Ada", "Ada", "ninety", "45", "1", "3"}),
         3,
         {},
         "not a number"},
        {"a node out of range",
         File_Of({"2", "7", "115200", "BBS", "17", "Ada", "Ada", "90", "45", "1", "99999999"}),
         {},
         90,
         ""},
        {"no line end at the end", File_Of(lines).substr(0, File_Of(lines).size() - 2), 3, 90, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto got = SessMV::Parse_Drop_File("DOOR32.SYS", c.bytes);
        EXPECT_EQ(got.node.value, c.node);
        EXPECT_EQ(got.level.value, c.level);
        EXPECT_EQ(got.level.why_not, c.level_why);
        if (c.level) {
            EXPECT_EQ(got.real_name.value.value_or("?").front(), 'A');
        }
    }
    // Index 10 is the "a node out of range" case, whose last line is 99999999. Inserting a case
    // before it means changing this index.
    const auto out_of_range = SessMV::Parse_Drop_File("DOOR32.SYS", cases[10].bytes);
    EXPECT_EQ(out_of_range.node.why_not, "out of range 0..65535");
    EXPECT_EQ(out_of_range.node.origin.Text(), "DOOR32.SYS line 11");
}

// Files that are no drop file of their name, or no file at all: a kit failure that names the
// file and the line, never a hang.
TEST_F(Session_Test, what_is_no_drop_file_is_a_clear_failure) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string message;
    };
    const Case cases[] = {
        {"DOOR32.SYS", "hello\r\nworld\r\n",
         "DOOR32.SYS line 1: comm type hello is not 0..4: not a drop file of that name"},
        {"DOOR.SYS", "#!/bin/sh\nexec door\n",
         "DOOR.SYS line 1: neither a port (COMn:) nor the short form's name and port: not a drop "
         "file of that name"},
        {"CHAIN.TXT", "Ada\n", "CHAIN.TXT line 1: no user number: not a drop file of that name"},
        {"BBSDEV.DRP", "2.0\r\n",
         "BBSDEV.DRP line 1: no format version 1.x: not a drop file of that name"},
        {"DORINFO1.DEF",
         std::string("\x7f"
                     "ELF\x02\x01\x01\x00",
                     8),
         "DORINFO1.DEF line 1: a control character: not a drop file of that name"},
        {"DOOR.SYS", "",
         "DOOR.SYS line 1: neither a port (COMn:) nor the short form's name and port: not a drop "
         "file of that name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        try {
            (void)SessMV::Parse_Drop_File(c.name, c.bytes);
            // Reached only if the parser returned normally. An exception of another type is not
            // caught here either, and GoogleTest then fails the test.
            ADD_FAILURE() << "read as a drop file";
        } catch (const lang::Data_Error& failure) {
            EXPECT_EQ(failure.Message(), c.message);
        }
    }
    // From here on the files are real, and the order of steps counts: the directory must still be
    // empty for the first two checks. Nothing to be found gives Name_Error, while something that
    // exists but cannot serve as a drop file gives Use_Error.
    Temp_Dir dir;
    EXPECT_THROW(SessMV::Read_Session(SessMV::Parse_Door_Words({"-D", dir.File("DOOR.SYS")})),
                 lang::Name_Error);
    EXPECT_THROW(SessMV::Read_Session(SessMV::Parse_Door_Words({"-D", dir.Path()})),
                 lang::Name_Error);
    // A directory that bears a drop file's name. It is empty, and the trailing slash names it as a
    // directory, so the search inside finds nothing.
    std::filesystem::create_directory(dir.File("CHAIN.TXT"));
    EXPECT_THROW(
        SessMV::Read_Session(SessMV::Parse_Door_Words({"-D", dir.File("CHAIN.TXT") + "/"})),
        lang::Name_Error)
        << "a directory holding no drop file";
    // The content would do as the start of a CHAIN.TXT, but the name belongs to no known format,
    // and the file is refused for that.
    dir.Write("notes.txt", "17\n");
    EXPECT_THROW(SessMV::Read_Session(SessMV::Parse_Door_Words({"-D", dir.File("notes.txt")})),
                 lang::Use_Error);
#ifndef _WIN32
    ASSERT_EQ(::mkfifo(dir.File("DOOR32.SYS").c_str(), 0600), 0); // no writer: a read would wait
    EXPECT_THROW(SessMV::Read_Session(SessMV::Parse_Door_Words({"-D", dir.File("DOOR32.SYS")})),
                 lang::Use_Error);
#endif
}

// The last component of a path, whichever separator the host put before it.
std::string Base(const std::string& path) {
    // With no separator find_last_of gives npos, and adding 1 wraps it to 0, so the whole string
    // is returned. "/tmp/x/door.sys" gives "door.sys".
    return path.substr(path.find_last_of("/\\") + 1);
}

// The directory's drop file: any letter case, the node's DORINFO name as each BBS gives it, the
// newest file (and those within ten seconds of it) by the order of the formats.
TEST_F(Session_Test, the_drop_file_is_found_as_door_authors_expect) {
    Temp_Dir dir;
    // An hour is far outside the ten-second window, so a file given this time loses to the fresh
    // ones whatever its format.
    const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    // The tests below build on one directory, each adding a file to those before it. Stub contents
    // are enough, because the expected choices follow from names and ages alone.
    dir.Write("chain.txt", "17\n");
    dir.Write("DORINFOB.DEF", "x\n");
    // Both files are fresh, so the order of formats decides: DORINFOB.DEF counts for node 12 and
    // comes before chain.txt. For node 13 it is not a candidate, and chain.txt is left.
    EXPECT_EQ(Base(SessMV::Find_Drop_File(dir.Path(), 12)), "DORINFOB.DEF")
        << "node 12 as A..Z from 10";
    EXPECT_EQ(Base(SessMV::Find_Drop_File(dir.Path(), 13)), "chain.txt")
        << "no DORINFO name for node 13";
    dir.Write("door.sys", "COM1:\n");
    EXPECT_EQ(Base(SessMV::Find_Drop_File(dir.Path(), 13)), "door.sys")
        << "DOOR.SYS before CHAIN.TXT";
    dir.Write("Door32.Sys", "2\n");
    // Writing the file stamps it with the present time, so it has to be backdated afterwards;
    // otherwise it would win at once.
    std::filesystem::last_write_time(dir.File("Door32.Sys"), old);
    EXPECT_EQ(Base(SessMV::Find_Drop_File(dir.Path(), 13)), "door.sys")
        << "an hour-old DOOR32.SYS is stale";
    // Only the time changes, and the answer flips from door.sys to Door32.Sys: among fresh files
    // DOOR32.SYS ranks first. The name comes back in the letter case found on disk.
    std::filesystem::last_write_time(dir.File("Door32.Sys"),
                                     std::filesystem::file_time_type::clock::now());
    EXPECT_EQ(Base(SessMV::Find_Drop_File(dir.Path(), 13)), "Door32.Sys");
    Temp_Dir empty;
    // The search itself reports an empty directory with an empty string; it is Read_Session that
    // turns finding nothing into a Name_Error.
    EXPECT_EQ(SessMV::Find_Drop_File(empty.Path(), 1), "");
}

TEST_F(Session_Test, the_door_words_are_taken_and_the_rest_left) {
    // Mixes the accepted spellings: value apart (-D), value attached (-n7, -P2323), lower case,
    // and a slash for the dash (/H). -L takes no value, so the -T after it is read as a word of
    // its own. The last three words are the faulty ones: a node that is no number, and a -T with
    // nothing after it.
    const auto door = SessMV::Parse_Door_Words({"-D", "/bbs/node3", "play", "-n7", "/H", "12", "-L",
                                                "-T", "30", "--fast", "-P2323", "-N", "x", "-T"});
    EXPECT_EQ(door.drop, "/bbs/node3");
    // The later "-N x" is faulty and must leave the 7 from "-n7" standing; likewise the bare -T at
    // the end leaves the 30 minutes alone.
    EXPECT_EQ(door.node, 7);
    EXPECT_EQ(door.handle, 12);
    EXPECT_TRUE(door.local);
    EXPECT_EQ(door.minutes, 30);
    EXPECT_EQ(door.port, 2323);
    // Words the parser does not know keep their order for the door's own use. Faulty door words
    // are not among them; they go to the errors, and parsing carries on past them.
    EXPECT_EQ(door.rest, (std::vector<std::string>{"play", "--fast"}));
    EXPECT_EQ(door.errors,
              (std::vector<std::string>{"-N x: not a number", "-T: no value follows"}));
    // A SOCKET of 64-bit Windows kept whole.
    EXPECT_EQ(SessMV::Parse_Door_Words({"-H", "81985529216486895"}).handle, 81985529216486895LL);
}

TEST_F(Session_Test, the_time_left_is_a_deadline_a_door_may_only_lower) {
    Temp_Dir dir;
    dir.Write("DOOR32.SYS",
              File_Of({"0", "0", "0", "BBS", "1", "Ada", "Ada", "10", "45", "1", "1"}));
    // Not const, because Set_Time_Limit changes the session in place. -D names the directory here,
    // so the file is found by the search.
    auto session = SessMV::Read_Session(SessMV::Parse_Door_Words({"-D", dir.Path()}));
    EXPECT_EQ(SessMV::Minutes_Left(session), 45);
    SessMV::Set_Time_Limit(session, 90);
    EXPECT_EQ(SessMV::Minutes_Left(session), 45) << "never raised past the BBS's";
    // 20 is below the 45 in force and so takes effect, where 90 did not: the smaller figure wins.
    SessMV::Set_Time_Limit(session, 20);
    EXPECT_EQ(SessMV::Minutes_Left(session), 20);
    // A second read starts again from the file's 45 minutes, untouched by the limits set on the
    // first session. -T 5 lowers it, and the origin moves from the file to the command line.
    const auto lowered =
        SessMV::Read_Session(SessMV::Parse_Door_Words({"-D", dir.Path(), "-T", "5"}));
    EXPECT_EQ(SessMV::Minutes_Left(lowered), 5);
    EXPECT_EQ(lowered.minutes_left.origin.Text(), "command line");
    // With -L and no -D a session is still produced: it is local, and the caller's name is filled
    // in with a default, which its origin admits.
    const auto local = SessMV::Read_Session(SessMV::Parse_Door_Words({"-L"}));
    EXPECT_EQ(local.connection.value, Link::Local);
    EXPECT_EQ(local.real_name.origin.Text(), "default");
}

} // namespace
