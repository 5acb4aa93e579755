// FileMV on files with CR LF line ends, as Windows editors write them: the same copy and the
// same positions as for the file with LF ends, on every host.
#include <gtest/gtest.h>

#include <string>

#include "kit/Morvel.hpp"
#include "support/FileMV.hpp"
#include "support/Test_Support.hpp"

namespace {

using test_support::Escaped;
using test_support::Temp_Dir;

class FileMV_Line_Ends : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { Morvel::Start_Units(); }
};

TEST_F(FileMV_Line_Ends, a_crlf_file_copies_and_scans_as_its_lf_twin) {
    Temp_Dir dir;
    dir.Write("crlf.txt", "first line\r\nsecond\r\n\r\nlast without end");
    dir.Write("lf.txt", "first line\nsecond\n\nlast without end");
    FileMV::Copy_File(dir.File("crlf.txt"), dir.File("crlf.out"));
    FileMV::Copy_File(dir.File("lf.txt"), dir.File("lf.out"));
    const std::string expected = "first line\r\nsecond\r\n\r\nlast without end\r\n";
    EXPECT_EQ(Escaped(dir.Read("crlf.out")), Escaped(expected));
    EXPECT_EQ(Escaped(dir.Read("lf.out")), Escaped(expected));
    struct Case {
        const char* hunted;
        bool case_sensitive;
        long long at;
    };
    for (const Case& c : {Case{"second", true, 11}, Case{"SECOND", false, 11},
                          Case{"linesecond", true, 7}, Case{"dlast", true, 16},
                          Case{"\r", true, 0}, Case{"absent", true, 0}}) {
        SCOPED_TRACE(c.hunted);
        for (const char* name : {"crlf.txt", "lf.txt"}) {
            SCOPED_TRACE(name);
            EXPECT_EQ(FileMV::Scan(lang::Text::From(dir.File(name)), lang::Text::From(c.hunted),
                                   c.case_sensitive),
                      c.at);
        }
    }
}

// A copy over its own source, CR LF in and CR LF out: the file is replaced whole.
TEST_F(FileMV_Line_Ends, a_crlf_file_copied_over_itself_stays_whole) {
    Temp_Dir dir;
    dir.Write("self.txt", "a\r\nb\r\n");
    FileMV::Copy_File(dir.File("self.txt"), dir.File("self.txt"));
    EXPECT_EQ(Escaped(dir.Read("self.txt")), Escaped("a\r\nb\r\n"));
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"self.txt"});
}

} // namespace
