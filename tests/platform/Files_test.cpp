// Creating an output file by name: only a plain file is ever opened, and nothing waits.
#include "platform/Files.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#else
#include <csignal>
#include <pthread.h>
#include <sys/wait.h>
#include <thread>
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

#ifndef _WIN32
// A program with a thread of its own, which does not hold the signals the replacement holds:
// SIGTERM sent to the process while a record with a second name is rewritten in place reaches
// that thread, and still waits until the rewrite is whole. The program then ends by it.
TEST(Commit_Replace, a_signal_to_another_thread_waits_for_the_rewrite_in_place) {
    Temp_Dir dir;
    const std::string old_bytes(1000, 'o');
    dir.Write("record", old_bytes);
    ASSERT_EQ(::link(dir.File("record").c_str(), dir.File("second name").c_str()), 0);
    const std::string new_bytes(128 << 20, 'n'); // long enough to be caught in the middle
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::signal(SIGTERM, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        ::pthread_sigmask(SIG_SETMASK, &none, nullptr);
        std::thread other([] { ::pause(); }); // the process's signals may land here
        other.detach();
        platform::Replacement replacement;
        if (platform::Begin_Replace(dir.File("record"), replacement) != Fault::None) ::_exit(3);
        if (!replacement.in_place) ::_exit(4);
        (void)!::write(ready[1], "r", 1);
        const Fault fault = platform::Commit_Replace(replacement, new_bytes);
        ::_exit(fault == Fault::None ? 0 : 5);
    }
    ::close(ready[1]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    ::usleep(2000);
    ::kill(child, SIGTERM);
    const int status = test_support::Wait_Or_Kill(child, 60);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    const std::string now = dir.Read("record");
    EXPECT_TRUE(now == new_bytes) << "torn: " << now.size() << " bytes, "
                                  << std::count(now.begin(), now.end(), 'n') << " of them new";
}
#endif
