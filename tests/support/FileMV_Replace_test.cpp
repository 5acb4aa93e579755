// Copy_File putting its copy in place of the destination: what the destination was (owner,
// mode, attributes, other names) stays, a closed or sticky directory is no obstacle, the copy is
// on disk before it replaces, and no signal, limit or link leaves a partial copy or writes a
// file it should not.
#include "support/FileMV.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <regex>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "kit/Morvel.hpp"
#include "lang/Binary_Files.hpp"
#include "lang/Failures.hpp"
#include "support/Test_Support.hpp"

namespace {

using test_support::Escaped;
using test_support::Have_Command;
using test_support::Temp_Dir;

bool Root() {
    return ::geteuid() == 0;
}

struct stat Stat_Of(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info;
}

class Copy_Replace : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { Morvel::Start_Units(); }
    void SetUp() override { dir.Write("from", "new\nlines\n"); }

    // Copy_File in a child process, with set_up run there first (another user, a limit); the
    // child's status: 0 when the copy succeeded, 1 for use_error, 2 for device_error, 3 else.
    int Copy_In_Child(const std::string& to, const std::function<void()>& set_up) {
        const pid_t child = ::fork();
        if (child == 0) {
            set_up();
            try {
                FileMV::Copy_File(dir.File("from"), to);
                ::_exit(0);
            } catch (const lang::Use_Error&) {
                ::_exit(1);
            } catch (const lang::Device_Error&) {
                ::_exit(2);
            } catch (...) {
                ::_exit(3);
            }
        }
        int status = test_support::Wait_Or_Kill(child);
        EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    Temp_Dir dir;
    const std::string copied = "new\r\nlines\r\n";
};

// A destination with attributes of its own and another name keeps both: rewritten in place,
// the same file, every name seeing the copy.
TEST_F(Copy_Replace, keeps_the_attributes_and_other_names_of_the_destination) {
    dir.Write("to", "old");
    if (::setxattr(dir.File("to").c_str(), "user.bbs", "node7", 5, 0) != 0)
        GTEST_SKIP() << "the temporary directory's file system takes no user attributes";
    ::chmod(dir.File("to").c_str(), 0640);
    std::filesystem::create_hard_link(dir.File("to"), dir.File("also"));
    const ino_t inode = Stat_Of(dir.File("to")).st_ino;
    FileMV::Copy_File(dir.File("from"), dir.File("to"));
    EXPECT_EQ(dir.Read("to"), copied);
    EXPECT_EQ(dir.Read("also"), copied);
    EXPECT_EQ(Stat_Of(dir.File("to")).st_ino, inode);
    EXPECT_EQ(Stat_Of(dir.File("to")).st_mode & 07777, 0640u);
    char value[16] = {};
    EXPECT_EQ(::getxattr(dir.File("to").c_str(), "user.bbs", value, sizeof value), 5);
    EXPECT_STREQ(value, "node7");
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"also", "from", "to"}));
}

// Root copying onto another user's file gives the copy that user's owner, group and mode.
TEST_F(Copy_Replace, as_root_keeps_the_owner_group_and_mode_of_the_destination) {
    if (!Root()) GTEST_SKIP() << "only root can give a file to another user";
    dir.Write("to", "old");
    ASSERT_EQ(::chown(dir.File("to").c_str(), 1234, 4321), 0);
    ASSERT_EQ(::chmod(dir.File("to").c_str(), 0604), 0);
    FileMV::Copy_File(dir.File("from"), dir.File("to"));
    const struct stat info = Stat_Of(dir.File("to"));
    EXPECT_EQ(info.st_uid, 1234u);
    EXPECT_EQ(info.st_gid, 4321u);
    EXPECT_EQ(info.st_mode & 07777, 0604u);
    EXPECT_EQ(dir.Read("to"), copied);
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"from", "to"}));
}

// A file the copier may write, in a directory where it may not create one (closed to it, or
// sticky and someone else's, with the file someone else's too): the file itself takes the copy.
TEST_F(Copy_Replace, onto_a_writable_file_in_a_directory_without_write_permission_for_new_files) {
    if (!Root()) GTEST_SKIP() << "needs root to set up a directory of another user";
    for (const mode_t directory_mode : {0755, 01777}) {
        SCOPED_TRACE(directory_mode);
        std::filesystem::create_directory(dir.File("node"));
        ::chmod(dir.File("node").c_str(), directory_mode);
        dir.Write("node/to", "old old old");
        ::chmod(dir.File("node/to").c_str(), 0666);
        ::chmod(dir.File("from").c_str(), 0644);
        ::chmod(dir.Path().c_str(), 0755);
        EXPECT_EQ(Copy_In_Child(dir.File("node/to"),
                                [] {
                                    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(9);
                                }),
                  0);
        EXPECT_EQ(dir.Read("node/to"), copied);
        EXPECT_EQ(Stat_Of(dir.File("node/to")).st_uid, 0u);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.File("node")),
                                std::filesystem::directory_iterator()),
                  1);
        std::filesystem::remove_all(dir.File("node"));
    }
}

// A program that entered its directory and then gave up its rights, so that a directory above
// it is closed to it now: names relative to the working directory still reach both files, and
// the destination is replaced as anywhere else (a new one made, an old one swapped for the copy).
TEST_F(Copy_Replace, names_relative_to_a_working_directory_below_a_closed_one) {
    if (!Root()) GTEST_SKIP() << "needs root to close a directory to the copier";
    std::filesystem::create_directories(dir.File("closed/work/sub"));
    ::chmod(dir.File("closed").c_str(), 0700);
    for (const char* inside : {"closed/work", "closed/work/sub"})
        ASSERT_EQ(::chown(dir.File(inside).c_str(), 65534, 65534), 0);
    dir.Write("closed/work/src.txt", "new\nlines\n");
    ::chmod(dir.File("closed/work/src.txt").c_str(), 0644);
    for (const bool exists : {false, true}) {
        SCOPED_TRACE(exists ? "over an old destination" : "a new destination");
        if (exists) {
            dir.Write("closed/work/sub/b.txt", "old");
            ASSERT_EQ(::chown(dir.File("closed/work/sub/b.txt").c_str(), 65534, 65534), 0);
        }
        const ino_t before = exists ? Stat_Of(dir.File("closed/work/sub/b.txt")).st_ino : 0;
        const pid_t child = ::fork();
        if (child == 0) {
            if (::chdir(dir.File("closed/work").c_str()) != 0 || ::setgid(65534) != 0 ||
                ::setuid(65534) != 0)
                ::_exit(9);
            try {
                FileMV::Copy_File("src.txt", "sub/b.txt");
                ::_exit(0);
            } catch (...) {
                ::_exit(1);
            }
        }
        const int status = test_support::Wait_Or_Kill(child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_EQ(dir.Read("closed/work/sub/b.txt"), copied);
        if (exists) {
            EXPECT_NE(Stat_Of(dir.File("closed/work/sub/b.txt")).st_ino, before)
                << "rewritten in place, not replaced";
        }
        std::filesystem::remove(dir.File("closed/work/sub/b.txt"));
    }
}

// A directory's default ACL would give a fresh copy rights the destination never had: the
// destination is rewritten in place, its own rights as they were.
TEST_F(Copy_Replace, a_default_acl_of_the_directory_does_not_reach_the_destination) {
    if (!Have_Command("setfacl")) GTEST_SKIP() << "needs setfacl to give the directory a default ACL";
    dir.Write("to", "old");
    ::chmod(dir.File("to").c_str(), 0640);
    if (std::system(("setfacl -d -m u:65534:rw " + dir.Path() + " 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "the temporary directory's file system takes no ACLs";
    const ino_t inode = Stat_Of(dir.File("to")).st_ino;
    FileMV::Copy_File(dir.File("from"), dir.File("to"));
    EXPECT_EQ(dir.Read("to"), copied);
    EXPECT_EQ(Stat_Of(dir.File("to")).st_ino, inode);
    EXPECT_EQ(Stat_Of(dir.File("to")).st_mode & 07777, 0640u);
    EXPECT_LE(::listxattr(dir.File("to").c_str(), nullptr, 0), 0) << "the copy carries an ACL";
}

// A small file system of its own, filled up, unmounted again at the end.
class Full_Disk {
  public:
    explicit Full_Disk(const std::string& at) : at_(at) {
        mounted_ = ::mount("tmpfs", at.c_str(), "tmpfs", 0, "size=256k,mode=0755") == 0;
    }
    ~Full_Disk() {
        if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
    }
    bool Mounted() const { return mounted_; }
    void Fill() const {
        std::ofstream filler(at_ + "/filler", std::ios::binary);
        const std::string block(4096, 'f');
        while (filler.write(block.data(), block.size())) {
        }
    }

  private:
    std::string at_;
    bool mounted_ = false;
};

// On a full disk the rewrite in place is refused before it starts, so the destination is never
// cut part-way, and nothing is left through a link to a file that was not there.
TEST_F(Copy_Replace, a_full_disk_leaves_the_destination_whole) {
    if (!Root()) GTEST_SKIP() << "needs root to mount a small file system";
    Temp_Dir disk_at;
    const Full_Disk disk(disk_at.Path());
    if (!disk.Mounted()) GTEST_SKIP() << "this host does not let the test mount a tmpfs";
    disk_at.Write("to", "OLD CONTENT");
    std::filesystem::create_hard_link(disk_at.File("to"), disk_at.File("also"));
    std::filesystem::create_symlink(disk_at.File("new"), dir.File("link"));
    disk.Fill();
    // A copy written at once, and one long enough to be written while its source is still read.
    for (const std::size_t size : {std::size_t{100} << 10, std::size_t{3} << 20}) {
        SCOPED_TRACE(size);
        dir.Write("from", std::string(size, 'n') + "\n");
        EXPECT_THROW(FileMV::Copy_File(dir.File("from"), disk_at.File("to")), lang::Device_Error);
        EXPECT_THROW(FileMV::Copy_File(dir.File("from"), dir.File("link")), lang::Device_Error);
        EXPECT_EQ(disk_at.Read("to"), "OLD CONTENT");
        EXPECT_EQ(disk_at.Read("also"), "OLD CONTENT");
        EXPECT_FALSE(disk_at.Exists("new"));
    }
}

// The fresh copy's name does not grow with the destination's: names at the host's limit work.
TEST_F(Copy_Replace, a_destination_named_at_the_hosts_limit) {
    const std::string longest(255, 'd');
    FileMV::Copy_File(dir.File("from"), dir.File(longest));
    EXPECT_EQ(dir.Read(longest), copied);
    dir.Write("from", "again\n");
    FileMV::Copy_File(dir.File("from"), dir.File(longest));
    EXPECT_EQ(dir.Read(longest), "again\r\n");
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{longest, "from"}));
}

// A file-size limit below the copy's size: a device error, the destination as it was, nothing
// beside it, and the program still running to report it.
TEST_F(Copy_Replace, a_file_size_limit_is_a_write_error) {
    dir.Write("to", "old");
    // Reached by the first piece; and part-way through a copy long enough to be written while
    // its source is still read, whose lines (254 characters, 256 bytes with their CR LF) leave
    // its last piece empty, so that only the failure of a piece along the way can tell.
    std::string long_source;
    for (int line = 0; line < 16384; ++line)
        long_source += std::string(254, 'x') + "\n";
    for (const auto& [source, limit] :
         {std::pair<std::string, rlim_t>{std::string(64 << 10, 'x') + "\n", 16 << 10},
          std::pair<std::string, rlim_t>{long_source, 2 << 20}}) {
        dir.Write("from", source);
        for (const std::string& to : {dir.File("to"), dir.File("new")}) {
            SCOPED_TRACE(to + " " + std::to_string(source.size()));
            EXPECT_EQ(Copy_In_Child(to,
                                    [limit] {
                                        const rlimit at{limit, limit};
                                        ::setrlimit(RLIMIT_FSIZE, &at);
                                    }),
                      2);
        }
        EXPECT_EQ(dir.Read("to"), "old");
        EXPECT_EQ(dir.Names(), (std::vector<std::string>{"from", "to"}));
    }
}

// Root writing through a link that another user planted in a sticky, world-writable directory
// (the system's temporary directory, say): the kernel's guard against such links holds, so the
// file the link points at is not written.
TEST(Link_Guard, root_does_not_write_through_another_users_link_in_a_sticky_directory) {
    if (!Root()) GTEST_SKIP() << "the guard protects root and other users from such links";
    // The machine's own setting, put back however the test ends.
    struct Setting {
        std::string path = "/proc/sys/fs/protected_symlinks";
        std::string before = test_support::Read_File(path);
        bool set = static_cast<bool>(std::ofstream(path).write("1\n", 2));
        ~Setting() {
            if (set) std::ofstream(path) << before;
        }
    } const setting;
    if (!setting.set) GTEST_SKIP() << "the kernel's link guard cannot be turned on here";
    Morvel::Start_Units();
    Temp_Dir dir;
    std::filesystem::create_directory(dir.File("public"));
    ::chmod(dir.File("public").c_str(), 01777);
    dir.Write("secret", "keep");
    dir.Write("from", "x\n");
    std::filesystem::create_symlink(dir.File("secret"), dir.File("public/link"));
    ASSERT_EQ(::lchown(dir.File("public/link").c_str(), 65534, 65534), 0);

    std::string copy_failure = "none", make_failure = "none";
    try {
        FileMV::Copy_File(dir.File("from"), dir.File("public/link"));
    } catch (const lang::Failure& failure) {
        copy_failure = failure.Kind();
    }
    try {
        lang::Byte_File file;
        file.Create(dir.File("public/link"));
        file.Write('x');
        file.Close();
    } catch (const lang::Failure& failure) {
        make_failure = failure.Kind();
    }
    EXPECT_EQ(copy_failure, "use_error");
    EXPECT_EQ(make_failure, "use_error");
    EXPECT_EQ(dir.Read("secret"), "keep");
}

// ---- The copy as a program of its own, traced --------------------------------------------------

// Not a test of its own: the copy that the tests below run in a traced child, from the
// environment's COPY_FROM to COPY_TO.
TEST(Copy_Child, DISABLED_copies_as_told) {
    Morvel::Start_Units();
    FileMV::Copy_File(std::getenv("COPY_FROM"), std::getenv("COPY_TO"));
}

// This test program under strace, running only the copy above; the trace goes to trace_file.
pid_t Traced_Copy(const std::string& from, const std::string& to,
                  const std::vector<std::string>& strace_options, const std::string& trace_file) {
    const pid_t tracer = ::fork();
    if (tracer == 0) {
        ::setenv("COPY_FROM", from.c_str(), 1);
        ::setenv("COPY_TO", to.c_str(), 1);
        // The leak checker cannot run in a traced process.
        ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
        for (const int s : {SIGINT, SIGQUIT, SIGTERM, SIGHUP})
            ::signal(s, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        std::vector<std::string> args = {"strace", "-f", "-qq", "-o", trace_file};
        args.insert(args.end(), strace_options.begin(), strace_options.end());
        const std::string self = std::filesystem::read_symlink("/proc/self/exe");
        for (const char* arg : {"--gtest_also_run_disabled_tests",
                                "--gtest_filter=Copy_Child.DISABLED_copies_as_told"})
            args.push_back(arg);
        args.insert(args.begin() + 5 + static_cast<long>(strace_options.size()), self);
        std::vector<char*> argv;
        for (auto& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        ::execvp("strace", argv.data());
        ::_exit(127);
    }
    return tracer;
}

// Flushed before it replaces: the copy reaches the disk, then takes the destination's name, then
// the directory is flushed; a power cut leaves the old content or the new, never an empty file.
TEST(Copy_Traced, the_copy_is_flushed_before_it_replaces_and_the_directory_after) {
    if (!Have_Command("strace")) GTEST_SKIP() << "needs strace to see the order of the calls";
    Temp_Dir dir;
    dir.Write("from", "new\n");
    dir.Write("to", "old");
    const pid_t tracer =
        Traced_Copy(dir.File("from"), dir.File("to"),
                    {"-e", "trace=fsync,fdatasync,rename,renameat,renameat2"}, dir.File("trace"));
    const int status = test_support::Wait_Or_Kill(tracer);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(dir.Read("to"), "new\r\n");
    std::string calls;
    std::ifstream trace(dir.File("trace"));
    for (std::string line; std::getline(trace, line);) {
        std::smatch call;
        if (std::regex_search(line, call, std::regex(R"((fsync|fdatasync|renameat2?|rename)\()")))
            calls += std::string(call[1].str() == "fdatasync" ? "fsync" : call[1].str()) + " ";
    }
    EXPECT_TRUE(std::regex_search(calls, std::regex(R"(fsync (renameat2?|rename) fsync $)")))
        << calls;
}

// Ctrl-C while a large copy is being written ends the program there and then (signals are not
// held for the length of a copy, or the copy would have replaced the destination first), and no
// partial copy is left anywhere in the destination's directory. strace sends the signal as the
// copy enters its third read of the source.
TEST(Copy_Traced, a_signal_during_the_copy_ends_it_and_leaves_no_partial_copy) {
    if (!Have_Command("strace")) GTEST_SKIP() << "needs strace to send the signal part-way";
    for (const int signal_number : {SIGINT, SIGTERM, SIGQUIT}) {
        SCOPED_TRACE(signal_number);
        Temp_Dir dir, out;
        dir.Write("from", std::string(64 << 20, 'x') + "\n");
        out.Write("to", "old");
        const pid_t tracer = Traced_Copy(
            dir.File("from"), out.File("to"),
            {"-P", dir.File("from"), "-e", "trace=read", "-e",
             "inject=read:signal=" + std::to_string(signal_number) + ":when=3"},
            dir.File("trace"));
        const int status = test_support::Wait_Or_Kill(tracer);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << status;
        int reads = 0; // of the source, before the signal
        std::ifstream trace(dir.File("trace"));
        for (std::string line; std::getline(trace, line);) {
            if (line.find("--- SIG") != std::string::npos) break;
            reads += line.find("read(") != std::string::npos;
        }
        EXPECT_GE(reads, 2) << "the signal came before the copy was under way";
        EXPECT_EQ(out.Read("to"), "old");
        EXPECT_EQ(out.Names(), std::vector<std::string>{"to"});
    }
}

} // namespace
