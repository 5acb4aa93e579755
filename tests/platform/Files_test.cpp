// Creating an output file by name: only a plain file is ever opened, and nothing waits.
#include "platform/Files.hpp"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "support/Test_Support.hpp"

namespace {

using platform::Fault;
using test_support::Temp_Dir;

TEST(Create_Output, empties_a_plain_file_and_refuses_everything_else_without_waiting) {
    Temp_Dir dir;
    dir.Write("plain", "old contents");
    ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0644), 0); // no reader: an open would wait
    ASSERT_EQ(::mkdir(dir.File("sub").c_str(), 0755), 0);
    struct Case {
        std::string name;
        Fault fault;
    };
    for (const Case& c : {Case{dir.File("plain"), Fault::None}, Case{dir.File("new"), Fault::None},
                          Case{dir.File("fifo"), Fault::Use}, Case{"/dev/null", Fault::Use},
                          Case{dir.File("sub"), Fault::Use},
                          Case{dir.File("missing/new"), Fault::Name}, Case{"", Fault::Name}}) {
        SCOPED_TRACE(c.name);
        int fd = -1;
        EXPECT_EQ(static_cast<int>(platform::Create_Output(c.name, fd)), static_cast<int>(c.fault));
        if (c.fault == Fault::None) {
            ASSERT_GE(fd, 0);
            EXPECT_EQ(::write(fd, "new", 3), 3);
            EXPECT_EQ(static_cast<int>(platform::Close(fd)), static_cast<int>(Fault::None));
            EXPECT_EQ(test_support::Read_File(c.name), "new");
        } else {
            EXPECT_EQ(fd, -1);
        }
    }
    struct stat info {};
    ASSERT_EQ(::stat(dir.File("fifo").c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

} // namespace
