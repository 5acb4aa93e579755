// Creating an output file by name: only a plain file is ever opened, and nothing waits.
#include "platform/Files.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "support/Test_Support.hpp"

namespace {

using platform::Fault;
using test_support::Temp_Dir;

TEST(Create_Output, empties_a_plain_file_and_refuses_everything_else_without_waiting) {
    Temp_Dir dir;
    dir.Write("plain", "old contents");
#ifdef _WIN32
    // No FIFOs here; a device name, in any folder and with any extension, is what must not be
    // opened (COM1 may wait for a line that is not there).
    const std::string special = dir.File("com1.txt"), device = "NUL";
#else
    ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0644), 0); // no reader: an open would wait
    const std::string special = dir.File("fifo"), device = "/dev/null";
#endif
    ASSERT_TRUE(std::filesystem::create_directory(dir.File("sub")));
    struct Case {
        std::string name;
        Fault fault;
    };
    for (const Case& c : {Case{dir.File("plain"), Fault::None}, Case{dir.File("new"), Fault::None},
                          Case{special, Fault::Use}, Case{device, Fault::Use},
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
#ifndef _WIN32
    struct stat info {};
    ASSERT_EQ(::stat(dir.File("fifo").c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
#endif
}

} // namespace
