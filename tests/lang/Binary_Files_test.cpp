// The byte file (written whole, atomically, at close) and the block file, on real files.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "lang/Binary_Files.hpp"
#include "lang/Failures.hpp"
#include "support/Test_Support.hpp"

namespace {

using test_support::Temp_Dir;

// Runs body and returns the kind of the lang::Failure it raises, or an empty string if it raises
// nothing. An exception of another type is not caught here, so it fails the test instead of
// passing for a kind.
std::string Failure_Of(const std::function<void()>& body) {
    try {
        body();
    } catch (const lang::Failure& failure) {
        return std::string(failure.Kind());
    }
    return "";
}

// Hands the bytes over one at a time by the string's length, so a NUL among them is written like
// any other byte.
void Write_All(lang::Byte_File& file, const std::string& bytes) {
    for (const char c : bytes)
        file.Write(static_cast<std::uint8_t>(c));
}

TEST(Byte_File, replaces_the_file_only_when_closed) {
    Temp_Dir dir;
    dir.Write("f.bin", "old contents");
    lang::Byte_File file;
    file.Create(dir.File("f.bin"));
    // The length is given because the text begins with a NUL; built from the bare literal, the
    // string would be empty.
    Write_All(file, std::string("\x00\xFF new", 6));
    EXPECT_EQ(dir.Read("f.bin"), "old contents");
    file.Close();
    EXPECT_EQ(dir.Read("f.bin"), std::string("\x00\xFF new", 6));
    // Besides the new bytes, the close must leave no helper file in the directory.
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"f.bin"});
    EXPECT_FALSE(file.Is_Open());
    // A closed file refuses further use, and a second Close is an error rather than a silent
    // repeat.
    EXPECT_EQ(Failure_Of([&] { file.Write(1); }), "status_error");
    EXPECT_EQ(Failure_Of([&] { file.Close(); }), "status_error");
}

TEST(Byte_File, closed_with_nothing_written_leaves_an_empty_file) {
    Temp_Dir dir;
    dir.Write("f.bin", "old");
    lang::Byte_File file;
    file.Create(dir.File("f.bin"));
    file.Close();
    EXPECT_EQ(dir.Read("f.bin"), "");
}

TEST(Byte_File, abandoned_without_close_leaves_no_trace) {
    Temp_Dir dir;
    dir.Write("f.bin", "old contents");
    {
        // The block ends the object's life without a Close, and its destructor must then drop the
        // bytes. The second block does the same for a name that does not exist yet, which must not
        // appear either.
        lang::Byte_File file;
        file.Create(dir.File("f.bin"));
        Write_All(file, "half of it");
        EXPECT_EQ(dir.Names().size(), 1u) << "no copy exists before the close";
    }
    EXPECT_EQ(dir.Read("f.bin"), "old contents");
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"f.bin"});
    {
        lang::Byte_File file;
        file.Create(dir.File("new.bin"));
        file.Write(7);
    }
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"f.bin"});
}

// A failure at the very end (the rename) removes the temporary file too.
TEST(Byte_File, target_turned_directory_before_close) {
    Temp_Dir dir;
    lang::Byte_File file;
    file.Create(dir.File("f.bin"));
    Write_All(file, "bytes");
    // The name was free when Create accepted it, so the failure can only come from the close. The
    // file inside shows that the directory in the way keeps its contents.
    std::filesystem::create_directory(dir.File("f.bin"));
    dir.Write("f.bin/inside", "keep");
    EXPECT_EQ(Failure_Of([&] { file.Close(); }), "use_error");
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"f.bin"});
    EXPECT_EQ(dir.Read("f.bin/inside"), "keep");
}

// A run killed while its named copy existed (SIGKILL, a power cut) leaves the copy; the next
// write in that directory removes it once it is surely not another run's. Nothing else goes,
// however like a copy it looks: a sysop's dated backup of the file stays.
TEST(Byte_File, next_write_removes_only_copies_a_killed_run_left) {
    Temp_Dir dir;
    dir.Write("f.bin", "old");
    const auto two_hours_ago =
        std::filesystem::file_time_type::clock::now() - std::chrono::hours(2);
    // The Killed2Hours and Fresh0000000 copies have the same form, twelve letters and digits
    // between the prefix and .tmp, so their age alone tells them apart. The other names are as old
    // as the killed copy but differ in form: a shorter middle, hyphens, another ending or another
    // prefix.
    for (const char* name : {".tollvane-Killed2Hours.tmp", ".tollvane-Fresh0000000.tmp",
                             ".tollvane-Short00000.tmp", ".tollvane-Not-A-Name.tmp",
                             ".tollvane-Killed2Hours.bak", ".f.bin.202412241030", ".f.bin.Old4Chars0"}) {
        dir.Write(name, "copy");
        if (std::string_view(name) != ".tollvane-Fresh0000000.tmp")
            std::filesystem::last_write_time(dir.File(name), two_hours_ago);
    }
    // The directory is given the old time as well, so that being recent cannot be what keeps it.
    std::filesystem::create_directory(dir.File(".tollvane-Directory00.tmp"));
#ifdef _WIN32
    { // the C++ library opens a folder as a file here, which Windows refuses
        // Windows gives out a handle to a directory only with FILE_FLAG_BACKUP_SEMANTICS, and
        // setting the time needs just the right to write attributes.
        const HANDLE folder = ::CreateFileA(dir.File(".tollvane-Directory00.tmp").c_str(),
                                            FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        ASSERT_NE(folder, INVALID_HANDLE_VALUE);
        FILETIME now{};
        ::GetSystemTimeAsFileTime(&now);
        // A FILETIME is two 32-bit halves. Joined into one 64-bit number, the subtraction can
        // borrow from the high half.
        ULARGE_INTEGER then{{now.dwLowDateTime, now.dwHighDateTime}};
        // File times count steps of 100 nanoseconds, ten million to the second, so two hours are
        // 72000000000 steps.
        then.QuadPart -= 2ULL * 3600 * 10'000'000;
        const FILETIME old{then.LowPart, then.HighPart};
        // The last argument is the time of the last write; the null ones leave the creation and
        // access times as they are.
        EXPECT_NE(::SetFileTime(folder, nullptr, nullptr, &old), 0);
        ::CloseHandle(folder);
    }
#else
    std::filesystem::last_write_time(dir.File(".tollvane-Directory00.tmp"), two_hours_ago);
#endif

    // The clearing may happen anywhere between Create and Close, as the directory is looked at
    // only after the close.
    lang::Byte_File file;
    file.Create(dir.File("f.bin"));
    Write_All(file, "new");
    file.Close();
    EXPECT_EQ(dir.Read("f.bin"), "new");
    // Of the files set up above, just .tollvane-Killed2Hours.tmp is gone.
    EXPECT_EQ(dir.Names(),
              (std::vector<std::string>{".f.bin.202412241030", ".f.bin.Old4Chars0",
                                        ".tollvane-Directory00.tmp", ".tollvane-Fresh0000000.tmp",
                                        ".tollvane-Killed2Hours.bak", ".tollvane-Not-A-Name.tmp",
                                        ".tollvane-Short00000.tmp", "f.bin"}));
}

// The fresh copy's name does not grow with the target's: a file named at the host's limit of
// 255 bytes is replaced like any other.
TEST(Byte_File, a_name_at_the_hosts_limit_is_replaced) {
    Temp_Dir dir;
    const std::string longest(255, 'n');
    dir.Write(longest, "old");
    lang::Byte_File file;
    file.Create(dir.File(longest));
    Write_All(file, "new");
    file.Close();
    EXPECT_EQ(dir.Read(longest), "new");
    EXPECT_EQ(dir.Names(), std::vector<std::string>{longest});
}

// A name given to the file while it was being written is not left with the old bytes.
TEST(Byte_File, a_link_made_before_the_close_sees_the_new_bytes) {
    Temp_Dir dir;
    dir.Write("f.bin", "old");
    lang::Byte_File file;
    file.Create(dir.File("f.bin"));
    Write_All(file, "new");
    // The second name comes after Create, so a choice between replacing the file and writing in
    // place would be made too early there. Replacing f.bin at the close would leave g.bin with
    // "old".
    std::filesystem::create_hard_link(dir.File("f.bin"), dir.File("g.bin"));
    file.Close();
    EXPECT_EQ(dir.Read("f.bin"), "new");
    EXPECT_EQ(dir.Read("g.bin"), "new");
}

// A file with other names is written in place so that they see the new bytes too; until the
// close it is untouched, and a byte file abandoned part-way leaves it so.
TEST(Byte_File, file_with_other_names_rewritten_in_place) {
    Temp_Dir dir;
    dir.Write("f.bin", "old contents");
    std::filesystem::create_hard_link(dir.File("f.bin"), dir.File("g.bin"));
    {
        lang::Byte_File file;
        file.Create(dir.File("f.bin"));
        Write_All(file, "half of it");
    }
    // Writing in place must not begin before the close, or the abandoned object would have left
    // "half of it" under both names.
    EXPECT_EQ(dir.Read("f.bin"), "old contents");
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"f.bin", "g.bin"}));

    lang::Byte_File file;
    file.Create(dir.File("f.bin"));
    Write_All(file, std::string("\x00new", 4));
    EXPECT_EQ(dir.Read("g.bin"), "old contents");
    file.Close();
    EXPECT_FALSE(file.Is_Open());
    // Four bytes written over the twelve of "old contents" would leave "contents" behind them if
    // the file were not cut.
    EXPECT_EQ(dir.Read("f.bin"), std::string("\x00new", 4)) << "cut to the new length";
    EXPECT_EQ(dir.Read("g.bin"), std::string("\x00new", 4));
    // Equal bytes alone would not prove it: the two names must still lead to one file, not to two
    // copies.
    EXPECT_TRUE(std::filesystem::equivalent(dir.File("f.bin"), dir.File("g.bin")));
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"f.bin", "g.bin"}));
}

TEST(Byte_File, create_failures) {
    Temp_Dir dir;
    dir.Write("plain", "x");
    std::filesystem::create_directory(dir.File("sub"));
#ifdef _WIN32
    // Windows has no FIFOs; its devices, under any folder, are refused at once instead.
    const std::string device = "NUL", special = dir.File("COM1.bin");
    const std::vector<std::string> left = {"plain", "sub"};
#else
    ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0644), 0);
    // Opening a FIFO for writing normally waits for a reader, and none ever comes here. A Create
    // that waited would hang the test rather than fail it.
    const std::string device = "/dev/null", special = dir.File("fifo");
    const std::vector<std::string> left = {"fifo", "plain", "sub"};
#endif
    struct Case {
        std::string name, failure;
    };
    // A name that leads nowhere, through a missing folder, through a plain file or by being empty,
    // is a name_error. A name that exists but is a directory or a device is a use_error, with or
    // without a slash at its end.
    for (const Case& c : {Case{dir.File("missing/f.bin"), "name_error"},
                          Case{dir.File("plain/f.bin"), "name_error"}, Case{"", "name_error"},
                          Case{dir.File("sub"), "use_error"}, Case{dir.File("sub/"), "use_error"},
                          Case{device, "use_error"}, Case{special, "use_error"}}) {
        SCOPED_TRACE(c.name);
        lang::Byte_File file;
        EXPECT_EQ(Failure_Of([&] { file.Create(c.name, "in Test, line 1"); }), c.failure);
        EXPECT_FALSE(file.Is_Open());
    }
    // Every failed Create must leave the directory as it was, with no helper file there or in sub.
    EXPECT_EQ(dir.Names(), left);
    EXPECT_TRUE(std::filesystem::is_empty(dir.File("sub")));
}

TEST(Byte_File, failure_names_the_file_and_the_place) {
    Temp_Dir dir;
    lang::Byte_File file;
    // Caught by hand because Failure_Of keeps the kind alone, and here the text of the failure
    // matters.
    try {
        file.Create(dir.File("missing/f.bin"), "in Test, line 7");
        FAIL() << "no failure";
    } catch (const lang::Name_Error& failure) {
        EXPECT_EQ(failure.Where(), dir.File("missing/f.bin") + " in Test, line 7.");
    }
}

// ---- Block file -------------------------------------------------------------------------------

std::string Blocks(int count, std::size_t size) {
    std::string bytes;
    // Byte k of block i is (31 * i + k) % 251, so block 0 starts with 0, block 1 with 31 and block
    // 2 with 62. The starting values repeat only after 251 blocks, so in the 200 used below a
    // skipped, repeated or swapped block shows.
    for (int i = 0; i < count; ++i)
        for (std::size_t k = 0; k < size; ++k)
            bytes += static_cast<char>((static_cast<std::size_t>(i) * 31 + k) % 251);
    return bytes;
}

// 200 blocks of 730 bytes span several of the reader's internal pieces, with blocks cut
// across piece boundaries.
TEST(Block_File, reads_every_block_in_order_then_ends) {
    Temp_Dir dir;
    const std::string bytes = Blocks(200, 730);
    dir.Write("c.dat", bytes);
    lang::Block_File file;
    file.Open(dir.File("c.dat"));
    // The size of the vector sets how many bytes one Read takes.
    std::vector<std::uint8_t> block(730);
    int count = 0;
    while (!file.End_Of_File()) {
        file.Read(block);
        // Stops at the first wrong block, since after a shift all later ones would differ as well.
        ASSERT_EQ(std::string(block.begin(), block.end()),
                  bytes.substr(static_cast<std::size_t>(count) * 730, 730))
            << "block " << count;
        ++count;
    }
    EXPECT_EQ(count, 200);
    EXPECT_TRUE(file.End_Of_File());
    file.Close();
    EXPECT_FALSE(file.Is_Open());
}

TEST(Block_File, block_larger_than_a_read_piece) {
    Temp_Dir dir;
    const std::string bytes = Blocks(2, 100000);
    dir.Write("big.dat", bytes);
    lang::Block_File file;
    file.Open(dir.File("big.dat"));
    std::vector<std::uint8_t> block(100000);
    file.Read(block);
    EXPECT_EQ(std::string(block.begin(), block.end()), bytes.substr(0, 100000));
    file.Read(block);
    EXPECT_EQ(std::string(block.begin(), block.end()), bytes.substr(100000));
    EXPECT_TRUE(file.End_Of_File());
}

TEST(Block_File, short_last_block_is_an_end_error) {
    Temp_Dir dir;
    // One full block of ten bytes and three bytes over.
    dir.Write("c.dat", Blocks(1, 10) + "abc");
    lang::Block_File file;
    file.Open(dir.File("c.dat"));
    std::vector<std::uint8_t> block(10);
    file.Read(block);
    // Three bytes are left, so the file is not at its end, although no whole block can be read.
    EXPECT_FALSE(file.End_Of_File());
    EXPECT_EQ(Failure_Of([&] { file.Read(block); }), "end_error");
    // The failed read has used up the three bytes, so a loop that goes on after the failure still
    // ends.
    EXPECT_TRUE(file.End_Of_File());
}

TEST(Block_File, empty_file_is_at_its_end) {
    Temp_Dir dir;
    dir.Write("e.dat", "");
    lang::Block_File file;
    file.Open(dir.File("e.dat"));
    EXPECT_TRUE(file.End_Of_File());
    std::vector<std::uint8_t> block(733);
    EXPECT_EQ(Failure_Of([&] { file.Read(block); }), "end_error");
}

// Only a plain file is opened; a FIFO with no writer must not make the open wait.
TEST(Block_File, open_failures) {
    Temp_Dir dir;
    dir.Write("plain", "x");
    std::filesystem::create_directory(dir.File("sub"));
#ifdef _WIN32
    const std::string special = dir.File("CON"), device = "\\\\.\\COM1";
#else
    ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0644), 0);
    // /dev/zero never runs out of bytes, so a loop waiting for its end would not finish; it has to
    // be refused when opened.
    const std::string special = dir.File("fifo"), device = "/dev/zero";
#endif
    struct Case {
        std::string name, failure;
    };
    for (const Case& c :
         {Case{dir.File("missing"), "name_error"}, Case{dir.File("plain/x"), "name_error"},
          Case{"", "name_error"}, Case{dir.File("sub"), "use_error"},
          Case{special, "use_error"}, Case{device, "use_error"}}) {
        SCOPED_TRACE(c.name);
        lang::Block_File file;
        EXPECT_EQ(Failure_Of([&] { file.Open(c.name); }), c.failure);
        EXPECT_FALSE(file.Is_Open());
        // After a failed open the question itself is an error. An answer of true would make the
        // failure look like an empty file.
        EXPECT_EQ(Failure_Of([&] { (void)file.End_Of_File(); }), "status_error");
    }
}

} // namespace
