// The built gate charging a record in the setups a BBS really has: a record of another user in a
// directory the door may not create files in, a full disk, a record carrying an ACL, attributes
// and flags, a signal while the record is replaced, a gate left set-group-id.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>

#include "support/Test_Support.hpp"

namespace {

using test_support::Escaped;
using test_support::Have_Command;
using test_support::Run_Program;
using test_support::Temp_Dir;

constexpr std::uint32_t Balance = 500; // cents; every run here pays 25
const std::vector<std::string> Cost = {"25"};

bool Root() {
    return ::geteuid() == 0;
}

struct stat Stat_Of(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info;
}

// A copy of the gate that any user may run, in a directory of its own.
std::string Gate_Copy(const Temp_Dir& bin) {
    const std::string path = bin.File("tollvane");
    std::filesystem::copy_file(TOLLVANE_BINARY, path);
    ::chmod(path.c_str(), 0755);
    ::chmod(bin.Path().c_str(), 0755);
    return path;
}

// The gate as the unprivileged user 65534, with no groups of its own.
test_support::Run_Result Run_As_Nobody(const std::string& gate, const std::string& cwd) {
    std::vector<std::string> args = {"--reuid=65534", "--regid=65534", "--clear-groups", gate};
    args.insert(args.end(), Cost.begin(), Cost.end());
    return Run_Program("/usr/bin/setpriv", args, "y\r", cwd);
}

// The caller paid: status 0, no report, the record holds 25 cents less and nothing else
// changed, and no other file was left in its directory.
void Expect_Charged(const test_support::Run_Result& run, const Temp_Dir& data) {
    EXPECT_EQ(run.status, 0) << Escaped(run.out) << run.err;
    EXPECT_EQ(run.out.find("Exception"), std::string::npos) << Escaped(run.out);
    EXPECT_EQ(Escaped(data.Read("UserRec.Bin")),
              Escaped(test_support::User_Record_Bytes(Balance - 25)));
    EXPECT_EQ(data.Names(), std::vector<std::string>{"UserRec.Bin"});
}

// Ours 0755 directory, a record anyone may write: the door's user may change the record but not
// create a file beside it, so no second copy can be made. The record itself takes the charge.
TEST(Gate_Record, charged_in_place_when_the_directory_refuses_new_files) {
    if (!Root() || !Have_Command("setpriv")) GTEST_SKIP() << "needs root and setpriv to set up the users";
    Temp_Dir bin, data;
    const std::string gate = Gate_Copy(bin);
    data.Write("UserRec.Bin", test_support::User_Record_Bytes(Balance));
    ::chmod(data.File("UserRec.Bin").c_str(), 0666);
    ::chmod(data.Path().c_str(), 0755);
    const ino_t inode = Stat_Of(data.File("UserRec.Bin")).st_ino;

    Expect_Charged(Run_As_Nobody(gate, data.Path()), data);
    const struct stat after = Stat_Of(data.File("UserRec.Bin"));
    EXPECT_EQ(after.st_ino, inode);
    EXPECT_EQ(after.st_uid, 0u);
    EXPECT_EQ(after.st_mode & 07777, 0666u);
}

// A small file system of its own, unmounted again at the end.
class Mounted_Tmpfs {
  public:
    explicit Mounted_Tmpfs(const std::string& at) : at_(at) {
        mounted_ = ::mount("tmpfs", at.c_str(), "tmpfs", 0, "size=64k,mode=0755") == 0;
    }
    ~Mounted_Tmpfs() {
        if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
    }
    bool Mounted() const { return mounted_; }

  private:
    std::string at_;
    bool mounted_ = false;
};

TEST(Gate_Record, charged_in_place_when_the_disk_has_no_room_for_a_copy) {
    if (!Root()) GTEST_SKIP() << "needs root to mount a small file system";
    Temp_Dir data;
    const Mounted_Tmpfs disk(data.Path());
    if (!disk.Mounted()) GTEST_SKIP() << "this host does not let the test mount a tmpfs";
    data.Write("UserRec.Bin", test_support::User_Record_Bytes(Balance));
    {
        // Every block the record does not hold already.
        const int fd = ::open(data.File("filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        const std::string block(4096, 'f');
        while (::write(fd, block.data(), block.size()) > 0) {
        }
        EXPECT_EQ(errno, ENOSPC);
        ::close(fd);
    }

    const auto run = Run_Program(TOLLVANE_BINARY, Cost, "y\r", data.Path());
    std::filesystem::remove(data.File("filler"));
    Expect_Charged(run, data);
}

// Everything the BBS set on the record stays: its ACL, its own attributes, its inode flags.
TEST(Gate_Record, keeps_the_acl_attributes_and_flags_of_the_record) {
    Temp_Dir data;
    const std::string record = data.File("UserRec.Bin");
    data.Write("UserRec.Bin", test_support::User_Record_Bytes(Balance));
    if (::setxattr(record.c_str(), "user.bbs", "node7", 5, 0) != 0)
        GTEST_SKIP() << "the temporary directory's file system takes no user attributes";
    const bool acl = Have_Command("setfacl") &&
                     std::system(("setfacl -m u:1234:rw " + record + " 2>/dev/null").c_str()) == 0;
    std::string acl_before(256, '\0');
    const ssize_t acl_size = acl ? ::getxattr(record.c_str(), "system.posix_acl_access",
                                              acl_before.data(), acl_before.size())
                                 : -1;
    if (acl_size > 0) acl_before.resize(static_cast<std::size_t>(acl_size));
    int flags = 0;
    bool flagged = false;
    if (const int fd = ::open(record.c_str(), O_RDONLY); fd >= 0) {
        if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags |= FS_NODUMP_FL;
            flagged = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
    }
    const ino_t inode = Stat_Of(record).st_ino;

    Expect_Charged(Run_Program(TOLLVANE_BINARY, Cost, "y\r", data.Path()), data);
    EXPECT_EQ(Stat_Of(record).st_ino, inode);
    char value[16] = {};
    EXPECT_EQ(::getxattr(record.c_str(), "user.bbs", value, sizeof value), 5);
    EXPECT_EQ(std::string(value), "node7");
    if (acl_size > 0) {
        std::string acl_after(256, '\0');
        const ssize_t size = ::getxattr(record.c_str(), "system.posix_acl_access",
                                        acl_after.data(), acl_after.size());
        ASSERT_GT(size, 0) << "the ACL is gone";
        acl_after.resize(static_cast<std::size_t>(size));
        EXPECT_EQ(Escaped(acl_after), Escaped(acl_before));
    }
    if (flagged) {
        const int fd = ::open(record.c_str(), O_RDONLY);
        int now = 0;
        ASSERT_EQ(::ioctl(fd, FS_IOC_GETFLAGS, &now), 0);
        ::close(fd);
        EXPECT_NE(now & FS_NODUMP_FL, 0) << "the no-dump flag is gone";
    }
}

// The first child of a process, from /proc.
pid_t Child_Of(pid_t parent) {
    std::ifstream children("/proc/" + std::to_string(parent) + "/task/" +
                           std::to_string(parent) + "/children");
    pid_t child = -1;
    children >> child;
    return child;
}

bool Copy_Beside(const Temp_Dir& data) {
    for (const std::string& name : data.Names())
        if (name.starts_with(".tollvane-")) return true;
    return false;
}

// The gate paying 25 cents in data's directory under strace, which holds its first renames
// for 1.5 s; returns strace's process id. The gate is strace's child, logging to log if given.
pid_t Gate_With_The_Rename_Held(const Temp_Dir& data, const std::string& log = {}) {
    int input[2];
    if (::pipe(input) != 0 || ::write(input[1], "y\r", 2) != 2) return -1;
    ::close(input[1]);
    const pid_t tracer = ::fork();
    if (tracer == 0) {
        ::dup2(input[0], 0);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        if (::chdir(data.Path().c_str()) != 0) ::_exit(126);
        for (const int s : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE})
            ::signal(s, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1); // no leak checker in a traced process
        if (!log.empty()) ::setenv("TOLLVANE_LOG", log.c_str(), 1);
        ::execlp("strace", "strace", "-f", "-qq", "-o", "/dev/null", "-e",
                 "trace=rename,renameat,renameat2", "-e",
                 "inject=rename,renameat,renameat2:delay_enter=1500000:when=1", TOLLVANE_BINARY,
                 "25", nullptr);
        ::_exit(127);
    }
    ::close(input[0]);
    return tracer;
}

// Waits until the gate's finished copy has its name beside the record.
bool Wait_For_The_Copy(const Temp_Dir& data) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!Copy_Beside(data) && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return Copy_Beside(data);
}

// A BBS ending the door (time-out, carrier lost) while the finished copy of the record has a name
// beside it (just before it is renamed over the record): the signal waits until the record is in
// place and the charge has its log line, then ends the gate. No copy of the record, password
// and all, is left beside it.
TEST(Gate_Record, a_signal_while_the_record_is_replaced_leaves_no_copy_and_the_charge_logged) {
    if (!Have_Command("strace")) GTEST_SKIP() << "needs strace to hold the rename";
    for (const int signal_number : {SIGTERM, SIGINT, SIGQUIT}) {
        SCOPED_TRACE(signal_number);
        Temp_Dir data, logs;
        data.Write("UserRec.Bin", test_support::User_Record_Bytes(Balance));
        const pid_t tracer = Gate_With_The_Rename_Held(data, logs.File("charges.log"));
        ASSERT_GT(tracer, 0);
        ASSERT_TRUE(Wait_For_The_Copy(data)) << "the gate never began the replacement";
        const pid_t gate = Child_Of(tracer);
        ASSERT_GT(gate, 0);
        ::kill(gate, signal_number);
        const int status = test_support::Wait_Or_Kill(tracer);

        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number)
            << "the signal still ends the gate, once the record is in place: " << status;
        EXPECT_EQ(data.Names(), std::vector<std::string>{"UserRec.Bin"});
        EXPECT_EQ(Escaped(data.Read("UserRec.Bin")),
                  Escaped(test_support::User_Record_Bytes(Balance - 25)));
        const std::string log = logs.Exists("charges.log") ? logs.Read("charges.log") : "";
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
        EXPECT_NE(log.find(" cost=25 before=500 after=475 outcome=paid\n"), std::string::npos)
            << log;
    }
}

// The record's directory cannot be flushed after the new record took its name (strace makes the
// second flush, the directory's, fail): the charge is in place but may not survive a crash, and
// the gate says so through its report rather than end as if all were well.
TEST(Gate_Record, a_failed_flush_of_the_directory_is_reported) {
    if (!Have_Command("strace")) GTEST_SKIP() << "needs strace to make the flush fail";
    Temp_Dir data;
    data.Write("UserRec.Bin", test_support::User_Record_Bytes(Balance));
    const auto run =
        Run_Program("/usr/bin/env",
                    {"ASAN_OPTIONS=detect_leaks=0", "strace", "-f", "-qq", "-o", "/dev/null", "-e",
                     "trace=fsync", "-e", "inject=fsync:error=EIO:when=2", TOLLVANE_BINARY, "25"},
                    "y\r", data.Path());
    EXPECT_NE(run.out.find("Exception never handled: device_error"), std::string::npos)
        << Escaped(run.out) << run.err;
    EXPECT_EQ(Escaped(data.Read("UserRec.Bin")),
              Escaped(test_support::User_Record_Bytes(Balance - 25)));
    EXPECT_EQ(data.Names(), std::vector<std::string>{"UserRec.Bin"});
}

// A gate run as root gives its fresh copy the record's owner before the copy has its name, so a
// root run killed then leaves a copy of that owner (the whole record, password and all). The
// next root run takes it once it is an hour old; a copy of a third user stays, as does a young
// one.
TEST(Gate_Record, root_takes_the_copies_its_killed_runs_gave_the_records_owner) {
    if (!Root()) GTEST_SKIP() << "needs root to give files other owners";
    Temp_Dir data;
    data.Write("UserRec.Bin", test_support::User_Record_Bytes(Balance));
    ASSERT_EQ(::chown(data.File("UserRec.Bin").c_str(), 65534, 65534), 0);
    const auto two_hours_ago =
        std::filesystem::file_time_type::clock::now() - std::chrono::hours(2);
    const struct {
        const char* name;
        uid_t owner;
        bool old;
    } copies[] = {{".tollvane-OwnersKilled.tmp", 65534, true},
                  {".tollvane-OwnersYoung0.tmp", 65534, false},
                  {".tollvane-ThirdUser000.tmp", 4243, true}};
    for (const auto& copy : copies) {
        data.Write(copy.name, "a killed run's copy");
        ASSERT_EQ(::chown(data.File(copy.name).c_str(), copy.owner, copy.owner), 0);
        if (copy.old) std::filesystem::last_write_time(data.File(copy.name), two_hours_ago);
    }
    const auto run = Run_Program(TOLLVANE_BINARY, Cost, "y\r", data.Path());
    EXPECT_EQ(run.status, 0) << Escaped(run.out);
    EXPECT_EQ(Escaped(data.Read("UserRec.Bin")),
              Escaped(test_support::User_Record_Bytes(Balance - 25)));
    EXPECT_EQ(Stat_Of(data.File("UserRec.Bin")).st_uid, 65534u);
    EXPECT_EQ(data.Names(),
              (std::vector<std::string>{".tollvane-OwnersYoung0.tmp", ".tollvane-ThirdUser000.tmp",
                                        "UserRec.Bin"}));
}

// A gate left set-group-id to the BBS's group gives that group up before it reads anything: its
// starter chooses the words, the settings and the directory, so the gate reaches only what the
// starter could change without it. None of these runs by the doors' own user (outside the group)
// changes a file of the group: a charge in a node directory of the group, a credit in the
// starter's own directory holding the group's record, a charge through a link to another node's
// record, a log line appended to another node's file.
TEST(Gate_Record, a_set_group_id_gate_decides_nothing_with_rights_its_starter_lacks) {
    if (!Root() || !Have_Command("setpriv")) GTEST_SKIP() << "needs root and setpriv to set up the users";
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "a set-id process cannot be traced, and the leak checker of this build traces "
                    "(its options are not read in a set-id process)";
#endif
    constexpr gid_t Bbs_Group = 4242;
    Temp_Dir bin, node, other, own;
    const std::string gate = Gate_Copy(bin);
    ASSERT_EQ(::chown(gate.c_str(), 0, Bbs_Group), 0);
    ASSERT_EQ(::chmod(gate.c_str(), 02755), 0);
    auto group_file = [&](const Temp_Dir& where, const std::string& name,
                          const std::string& bytes) {
        where.Write(name, bytes);
        ASSERT_EQ(::chown(where.File(name).c_str(), 0, Bbs_Group), 0);
        ASSERT_EQ(::chmod(where.File(name).c_str(), 0660), 0);
    };
    group_file(node, "UserRec.Bin", test_support::User_Record_Bytes(Balance));
    group_file(other, "UserRec.Bin", test_support::User_Record_Bytes(Balance));
    group_file(other, "ConfDesc.Dat", "the other node's conferences");
    ASSERT_EQ(::chown(node.Path().c_str(), 0, Bbs_Group), 0);
    ASSERT_EQ(::chmod(node.Path().c_str(), 02771), 0); // the doors' user may enter it
    ASSERT_EQ(::chown(other.Path().c_str(), 0, Bbs_Group), 0);
    ASSERT_EQ(::chmod(other.Path().c_str(), 02771), 0);
    // The starter's own directory: the group's record in it (a node directory it was left
    // owning), and a link to the other node's record beside it.
    ASSERT_EQ(::chown(own.Path().c_str(), 65534, 65534), 0);
    group_file(own, "UserRec.Bin", test_support::User_Record_Bytes(Balance));
    std::filesystem::create_directory(own.File("link"));
    std::filesystem::create_symlink(other.File("UserRec.Bin"), own.File("link/UserRec.Bin"));
    ASSERT_EQ(::chown(own.File("link").c_str(), 65534, 65534), 0);

    const struct {
        const char* what;
        std::string cwd;
        std::string cost;
        std::string log;
    } cases[] = {
        {"a charge in a node directory of the group", node.Path(), "25", ""},
        {"a credit in the starter's own directory", own.Path(), "-100000", ""},
        {"a charge through a link to another node's record", own.File("link"), "25", ""},
        {"a log line into another node's file", node.Path(), "25", other.File("ConfDesc.Dat")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args = {"--reuid=65534", "--regid=65534",         "--clear-groups",
                                         "env",           "TOLLVANE_LOG=" + c.log, gate,
                                         c.cost};
        const auto run = Run_Program("/usr/bin/setpriv", args, "y\r", c.cwd);
        EXPECT_EQ(run.signal, 0);
        EXPECT_EQ(run.out.find("Your BBS account balance"), std::string::npos)
            << "the record was read: " << Escaped(run.out);
        for (const Temp_Dir* where : {&node, &other, &own})
            EXPECT_EQ(Escaped(where->Read("UserRec.Bin")),
                      Escaped(test_support::User_Record_Bytes(Balance)));
        EXPECT_EQ(other.Read("ConfDesc.Dat"), "the other node's conferences");
        EXPECT_EQ(node.Names(), std::vector<std::string>{"UserRec.Bin"});
    }
}

// The caller is at the question when someone who may write the node directory moves the record
// aside and puts a link to another caller's record in its place: the caller who said yes is
// charged on the record that was shown, and the other record is not written.
TEST(Gate_Record, a_link_swapped_in_during_the_question_changes_nothing_but_the_record_read) {
    Temp_Dir data;
    data.Write("UserRec.Bin", test_support::User_Record_Bytes(Balance));
    const std::string victim = test_support::User_Record_Bytes(9999);
    data.Write("Victim.Bin", victim);
    test_support::Pty_Session gate(TOLLVANE_BINARY, Cost, data.Path());
    ASSERT_TRUE(gate.Expect("Are you willing to pay the cost to enter this door? "))
        << Escaped(gate.Screen());
    std::filesystem::rename(data.File("UserRec.Bin"), data.File("Moved.Bin"));
    std::filesystem::create_symlink("Victim.Bin", data.File("UserRec.Bin"));
    gate.Send("y\r");
    EXPECT_EQ(gate.Wait(), 0) << Escaped(gate.Screen());
    EXPECT_EQ(gate.Screen().find("Exception"), std::string::npos) << Escaped(gate.Screen());
    EXPECT_EQ(Escaped(data.Read("Moved.Bin")),
              Escaped(test_support::User_Record_Bytes(Balance - 25)));
    EXPECT_EQ(Escaped(data.Read("Victim.Bin")), Escaped(victim));
    EXPECT_TRUE(std::filesystem::is_symlink(data.File("UserRec.Bin")));
    EXPECT_EQ(data.Names(), (std::vector<std::string>{"Moved.Bin", "UserRec.Bin", "Victim.Bin"}));
}

// A file-size limit smaller than the record: the write fails as a full disk would, through the
// report, instead of the signal ending the gate part-way. The record is as it was and nothing
// of it is left beside it.
TEST(Gate_Record, a_file_size_limit_is_a_reported_write_error) {
    if (!Have_Command("prlimit")) GTEST_SKIP() << "needs prlimit to set the limit";
    Temp_Dir data;
    data.Write("UserRec.Bin", test_support::User_Record_Bytes(Balance));
    std::vector<std::string> args = {"--fsize=600", TOLLVANE_BINARY};
    args.insert(args.end(), Cost.begin(), Cost.end());
    const auto run = Run_Program("/usr/bin/prlimit", args, "y\r", data.Path());
    EXPECT_EQ(run.signal, 0) << "ended by a signal";
    EXPECT_EQ(run.status, 0) << Escaped(run.out) << run.err;
    EXPECT_NE(run.out.find("Exception never handled: device_error"), std::string::npos)
        << Escaped(run.out);
    EXPECT_EQ(Escaped(data.Read("UserRec.Bin")), Escaped(test_support::User_Record_Bytes(Balance)));
    EXPECT_EQ(data.Names(), std::vector<std::string>{"UserRec.Bin"});
}

// The name is pointed elsewhere at the last moment, after the gate has looked at it and while
// the finished copy waits to take its place (the rename held by strace): the copy does not take
// the name from the file put there, and the record that was read is charged in place.
TEST(Gate_Record, a_record_swapped_at_the_last_moment_is_charged_in_place) {
    if (!Have_Command("strace")) GTEST_SKIP() << "needs strace to hold the rename";
    Temp_Dir data;
    data.Write("UserRec.Bin", test_support::User_Record_Bytes(Balance));
    const pid_t tracer = Gate_With_The_Rename_Held(data);
    ASSERT_GT(tracer, 0);
    ASSERT_TRUE(Wait_For_The_Copy(data)) << "the gate never began the replacement";
    std::filesystem::rename(data.File("UserRec.Bin"), data.File("Saved.Bin"));
    data.Write("UserRec.Bin", "put in its place");
    const int status = test_support::Wait_Or_Kill(tracer);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(Escaped(data.Read("Saved.Bin")),
              Escaped(test_support::User_Record_Bytes(Balance - 25)));
    EXPECT_EQ(data.Read("UserRec.Bin"), "put in its place");
    EXPECT_EQ(data.Names(), (std::vector<std::string>{"Saved.Bin", "UserRec.Bin"}));
}

} // namespace
