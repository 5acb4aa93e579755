// The Windows host's files: device names refused before any open, folders refused, names in any
// script through UTF-16, on real files in a scratch folder.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/Files.hpp"
#include "platform/Text_Files.hpp"
#include "support/Test_Support.hpp"

namespace {

using platform::Fault;
using test_support::Temp_Dir;

int Shown(Fault fault) {
    return static_cast<int>(fault);
}

std::filesystem::path Path_Of(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

// Every way in refuses a device at once: an open of COM1 or CON could wait, or act on it.
TEST(Windows_Files, device_names_and_folders_are_refused_by_every_operation) {
    Temp_Dir dir;
    std::filesystem::create_directory(dir.File("folder"));
    const std::vector<std::string> names = {"CON",
                                            "nul",
                                            "COM1",
                                            "lpt1.txt",
                                            "CONIN$",
                                            "\\\\.\\COM1",
                                            "//./nul",
                                            "\\\\.\\pipe\\tollvane-nobody",
                                            dir.File("aux"),
                                            dir.File("Con.bin"),
                                            dir.File("com9 .log"),
                                            dir.File("folder"),
                                            "COM9:",
                                            "LPT9:",
                                            "NUL:",
                                            "CON:",
                                            dir.File("com9:")};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        int fd = -1;
        EXPECT_EQ(Shown(platform::Open_Input(name, fd)), Shown(Fault::Use));
        EXPECT_EQ(fd, -1);
        EXPECT_EQ(Shown(platform::Create_Output(name, fd)), Shown(Fault::Use));
        EXPECT_EQ(fd, -1);
        platform::Replacement replacement;
        EXPECT_EQ(Shown(platform::Begin_Replace(name, replacement)), Shown(Fault::Use));
        EXPECT_EQ(replacement.why, "is not a plain file");
        EXPECT_FALSE(replacement.active);
        EXPECT_EQ(Shown(platform::Delete_File(name)), Shown(Fault::Use));
    }
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"folder"});
    EXPECT_TRUE(std::filesystem::is_directory(dir.File("folder")));
}

TEST(Windows_Files, names_that_no_file_can_have_are_name_faults) {
    Temp_Dir dir;
    for (const std::string& name :
         {std::string(), dir.File("bad\xff\xfe.bin"), dir.File(std::string("cut\0off", 7)),
          dir.File("missing/x.bin")}) {
        int fd = -1;
        EXPECT_EQ(Shown(platform::Open_Input(name, fd)), Shown(Fault::Name));
        platform::Replacement replacement;
        EXPECT_EQ(Shown(platform::Begin_Replace(name, replacement)), Shown(Fault::Name));
    }
    EXPECT_TRUE(dir.Names().empty());
}

std::string Read_By_Host(const std::string& name) {
    int fd = -1;
    EXPECT_EQ(Shown(platform::Open_Input(name, fd)), Shown(Fault::None)) << name;
    if (fd < 0) return {};
    std::string bytes(4096, '\0');
    std::size_t got = 0;
    EXPECT_EQ(Shown(platform::Read_Fully(fd, bytes.data(), bytes.size(), got)), Shown(Fault::None));
    EXPECT_EQ(Shown(platform::Close(fd)), Shown(Fault::None));
    bytes.resize(got);
    return bytes;
}

// UTF-8 names reach Windows as the same letters in UTF-16, not as ANSI code page guesses.
TEST(Windows_Files, names_in_any_script_are_written_read_replaced_and_deleted) {
    Temp_Dir dir;
    std::filesystem::create_directory(Path_Of(dir.File("Knoten-\xc3\xa4")));
    for (const std::string& base :
         {std::string("Z\xc3\xbcrich.bin"), std::string("Knoten-\xc3\xa4/\xce\xa1\xce\xb5\xce\xba.bin"),
          std::string("\xe6\x97\xa5\xe6\x9c\xac.txt")}) {
        SCOPED_TRACE(base);
        const std::string name = dir.File(base);
        for (const std::string bytes : {"first", "second, longer"}) {
            platform::Replacement replacement;
            ASSERT_EQ(Shown(platform::Begin_Replace(name, replacement)), Shown(Fault::None));
            ASSERT_EQ(Shown(platform::Commit_Replace(replacement, bytes)), Shown(Fault::None));
            EXPECT_EQ(Read_By_Host(name), bytes);
        }
        EXPECT_TRUE(std::filesystem::exists(Path_Of(name)));
        EXPECT_EQ(test_support::Read_File(name), "second, longer");
        EXPECT_EQ(Shown(platform::Delete_File(name)), Shown(Fault::None));
        EXPECT_FALSE(std::filesystem::exists(Path_Of(name)));
    }
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"Knoten-\xc3\xa4"});
    EXPECT_TRUE(std::filesystem::is_empty(Path_Of(dir.File("Knoten-\xc3\xa4"))));
}

// A new version written in pieces replaces the file, or goes into it where a new file would
// lose what the file has (another name), and leaves nothing beside it.
TEST(Windows_Files, a_new_version_replaces_the_file_or_rewrites_it_in_place) {
    for (const bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "hard link" : "one name");
        Temp_Dir dir;
        dir.Write("t.txt", "old text\r\n");
        if (linked) {
            ASSERT_NE(::CreateHardLinkW(Path_Of(dir.File("other.txt")).c_str(),
                                        Path_Of(dir.File("t.txt")).c_str(), nullptr),
                      0);
        }
        platform::New_Version version;
        ASSERT_EQ(Shown(platform::Begin_New_Version(dir.File("t.txt"), version)),
                  Shown(Fault::None));
        ASSERT_GE(version.fd, 0);
        EXPECT_EQ(Shown(platform::Write_All(version.fd, "new ")), Shown(Fault::None));
        EXPECT_EQ(Shown(platform::Write_All(version.fd, "text, longer\r\n")), Shown(Fault::None));
        EXPECT_EQ(test_support::Read_File(dir.File("t.txt")), "old text\r\n"); // whole until then
        ASSERT_EQ(Shown(platform::Commit_New_Version(version)), Shown(Fault::None));
        EXPECT_EQ(test_support::Read_File(dir.File("t.txt")), "new text, longer\r\n");
        if (linked) {
            EXPECT_EQ(test_support::Read_File(dir.File("other.txt")), "new text, longer\r\n");
            EXPECT_EQ(dir.Names(), (std::vector<std::string>{"other.txt", "t.txt"}));
        } else {
            EXPECT_EQ(dir.Names(), std::vector<std::string>{"t.txt"});
        }
    }
}

TEST(Windows_Files, an_abandoned_new_version_leaves_the_file_and_nothing_beside_it) {
    Temp_Dir dir;
    dir.Write("t.txt", "old");
    platform::New_Version version;
    ASSERT_EQ(Shown(platform::Begin_New_Version(dir.File("t.txt"), version)), Shown(Fault::None));
    EXPECT_EQ(Shown(platform::Write_All(version.fd, "half")), Shown(Fault::None));
    EXPECT_EQ(dir.Names().size(), 2u); // the fresh copy, beside it
    platform::Abandon_New_Version(version);
    EXPECT_EQ(dir.Read("t.txt"), "old");
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"t.txt"});
}

// The read-only attribute is Windows's "may not be written"; wine does not enforce it for root,
// so the host must look at it itself.
TEST(Windows_Files, a_read_only_file_is_refused_before_anything_changes) {
    Temp_Dir dir;
    dir.Write("r.bin", "kept");
    ASSERT_NE(::SetFileAttributesW(Path_Of(dir.File("r.bin")).c_str(), FILE_ATTRIBUTE_READONLY), 0);
    platform::Replacement replacement;
    EXPECT_EQ(Shown(platform::Begin_Replace(dir.File("r.bin"), replacement)), Shown(Fault::Use));
    EXPECT_EQ(replacement.why, "may not be written by this user");
    int fd = -1;
    ASSERT_EQ(Shown(platform::Open_Input(dir.File("r.bin"), fd)), Shown(Fault::None));
    EXPECT_EQ(Shown(platform::Begin_Replace_Held(dir.File("r.bin"), fd, replacement)),
              Shown(Fault::Use));
    EXPECT_EQ(Shown(platform::Delete_File(dir.File("r.bin"))), Shown(Fault::Use));
    EXPECT_EQ(dir.Read("r.bin"), "kept");
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"r.bin"});
}

// A file read, then let go until it is written back, as the kit keeps a record between its read
// and its write.
int Read_And_Let_Go(const std::string& name) {
    int fd = -1;
    EXPECT_EQ(Shown(platform::Open_Input(name, fd)), Shown(Fault::None)) << name;
    char byte = 0;
    std::size_t got = 0;
    EXPECT_EQ(Shown(platform::Read_Fully(fd, &byte, 1, got)), Shown(Fault::None));
    return platform::Let_Go_Held(fd);
}

// What a BBS may do to the record between the read and the write, which a file held open would
// stop (Windows before POSIX delete semantics, and wine, keep a removed file's name while a
// handle of it is open): the very file read is written wherever it went, one removed is refused,
// and the new file of its name is never written.
TEST(Windows_Files, a_file_let_go_after_its_read_is_found_again_for_its_write) {
    struct Case {
        const char* name;
        const char* aside;  // where the file read is moved, or null
        bool removed;       // the file read is removed
        bool new_file;      // a new file is made under its name
    };
    for (const Case& c : {Case{"left alone", nullptr, false, false},
                          Case{"moved aside", "aside.bin", false, false},
                          Case{"moved into a folder in its own", "sub\\aside.bin", false, false},
                          Case{"moved aside, a new one made", "aside.bin", false, true},
                          Case{"removed", nullptr, true, false},
                          Case{"removed, a new one made", nullptr, true, true}}) {
        SCOPED_TRACE(c.name);
        Temp_Dir dir;
        dir.Write("r.bin", "the record read");
        std::filesystem::create_directory(dir.File("sub"));
        const int kept = Read_And_Let_Go(dir.File("r.bin"));
        ASSERT_GE(kept, 0);
        EXPECT_FALSE(test_support::Held_Open(dir.File("r.bin")));
        if (c.aside != nullptr) std::filesystem::rename(dir.File("r.bin"), dir.File(c.aside));
        if (c.removed) std::filesystem::remove(dir.File("r.bin"));
        if (c.new_file) dir.Write("r.bin", "the BBS's new record");

        platform::Replacement replacement;
        const Fault begun = platform::Begin_Replace_Held(dir.File("r.bin"), kept, replacement);
        if (c.removed) {
            EXPECT_EQ(Shown(begun), Shown(Fault::Use));
            EXPECT_EQ(replacement.why, "was removed while it was in use");
            platform::Abandon_Replace(replacement);
        } else {
            ASSERT_EQ(Shown(begun), Shown(Fault::None));
            EXPECT_EQ(Shown(platform::Commit_Replace(replacement, "charged")), Shown(Fault::None));
            EXPECT_EQ(dir.Read(c.aside != nullptr ? c.aside : "r.bin"), "charged");
        }
        std::vector<std::string> names{"sub"};
        if (c.aside != nullptr && std::string(c.aside) == "aside.bin") names.push_back(c.aside);
        if (c.new_file || (!c.removed && c.aside == nullptr)) names.push_back("r.bin");
        std::sort(names.begin(), names.end());
        EXPECT_EQ(dir.Names(), names);
        if (c.new_file) {
            EXPECT_EQ(dir.Read("r.bin"), "the BBS's new record");
        }
    }
}

// The handles this process has open, counted one by one (wine's GetProcessHandleCount says 0
// whatever is open): none may be left over by a read that is let go, however it ends.
int Handles_Now() {
    int count = 0;
    for (std::uintptr_t value = 4; value < 0x10000; value += 4) {
        DWORD flags = 0;
        if (::GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags) != 0) ++count;
    }
    return count;
}

// The kit may read a record many times and drop what it kept without a write, or write it or be
// refused: nothing is left open on any of those ways, and what the host noted of a file let go
// goes with its descriptor, whose number is handed out again.
TEST(Windows_Files, a_file_let_go_leaves_nothing_behind_on_any_way_out) {
    Temp_Dir dir;
    dir.Write("r.bin", "record");
    dir.Write("s.bin", "another file");
    const int before = Handles_Now();
    for (int round = 0; round < 50; ++round) {
        EXPECT_EQ(Shown(platform::Close(Read_And_Let_Go(dir.File("r.bin")))), Shown(Fault::None));
        platform::Replacement replacement;
        EXPECT_EQ(Shown(platform::Begin_Replace_Held(dir.File("r.bin"),
                                                     Read_And_Let_Go(dir.File("r.bin")),
                                                     replacement)),
                  Shown(Fault::None));
        platform::Abandon_Replace(replacement);
        EXPECT_EQ(Shown(platform::Begin_Replace_Held(dir.File("r.bin"),
                                                     Read_And_Let_Go(dir.File("r.bin")),
                                                     replacement)),
                  Shown(Fault::None));
        EXPECT_EQ(Shown(platform::Commit_Replace(replacement, "record")), Shown(Fault::None));
        const int gone = Read_And_Let_Go(dir.File("s.bin"));
        std::filesystem::remove(dir.File("s.bin"));
        dir.Write("s.bin", "another file"); // a new file of that name
        EXPECT_EQ(Shown(platform::Begin_Replace_Held(dir.File("s.bin"), gone, replacement)),
                  Shown(Fault::Use));
        platform::Abandon_Replace(replacement);
    }
    EXPECT_EQ(Handles_Now(), before);
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"r.bin", "s.bin"}));

    // The next descriptor is the number just closed: it is a file held now, and it is that file
    // which is written.
    const int dropped = Read_And_Let_Go(dir.File("r.bin"));
    ASSERT_EQ(Shown(platform::Close(dropped)), Shown(Fault::None));
    int held = -1;
    std::vector<int> lower; // the runtime gives the lowest free number first
    for (int tries = 0; tries < 8 && held != dropped; ++tries) {
        if (held >= 0) lower.push_back(held);
        ASSERT_EQ(Shown(platform::Open_Input(dir.File("s.bin"), held)), Shown(Fault::None));
    }
    for (const int fd : lower)
        platform::Close(fd);
    ASSERT_EQ(held, dropped) << "the runtime gave other numbers: nothing to show here";
    platform::Replacement replacement;
    ASSERT_EQ(Shown(platform::Begin_Replace_Held(dir.File("s.bin"), held, replacement)),
              Shown(Fault::None));
    EXPECT_EQ(Shown(platform::Commit_Replace(replacement, "written")), Shown(Fault::None));
    EXPECT_EQ(dir.Read("s.bin"), "written");
    EXPECT_EQ(dir.Read("r.bin"), "record");
}

// The child's half of the test below: a copy into the folder it is given that goes on until the
// child is killed.
TEST(Windows_Files_Child, a_copy_that_never_ends) {
    const char* folder = std::getenv("TOLLVANE_KILLED_COPY_DIR");
    if (folder == nullptr) GTEST_SKIP() << "run by a_killed_copy_leaves_nothing_beside_the_target";
    platform::Replacement replacement;
    if (platform::Begin_Replace(std::string(folder) + "\\to", replacement) != Fault::None ||
        platform::Open_Content(replacement) != Fault::None)
        return;
    const std::string piece(1 << 20, 'c');
    for (;;)
        if (platform::Write_All(replacement.content_fd, piece) != Fault::None) return;
}

// A copy killed part-way (TerminateProcess, as a BBS ends a door) leaves no partial copy beside
// its destination: the fresh file goes with its last handle until it is moved into place.
TEST(Windows_Files, a_killed_copy_leaves_nothing_beside_the_target) {
    Temp_Dir dir;
    dir.Write("to", "old");
    wchar_t self[MAX_PATH];
    ASSERT_NE(::GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
    std::wstring command = L"\"" + std::wstring(self) +
                           L"\" --gtest_filter=Windows_Files_Child.a_copy_that_never_ends";
    ASSERT_NE(::SetEnvironmentVariableA("TOLLVANE_KILLED_COPY_DIR", dir.Path().c_str()), 0);
    STARTUPINFOW start{};
    start.cb = sizeof start;
    PROCESS_INFORMATION child{};
    const BOOL started = ::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE,
                                          CREATE_NO_WINDOW, nullptr, nullptr, &start, &child);
    ::SetEnvironmentVariableA("TOLLVANE_KILLED_COPY_DIR", nullptr);
    ASSERT_NE(started, 0);
    auto copy_size = [&] {
        for (const auto& entry : std::filesystem::directory_iterator(Path_Of(dir.Path())))
            if (entry.path().filename().string().starts_with(".tollvane-")) {
                std::error_code error;
                const auto size = std::filesystem::file_size(entry.path(), error);
                return error ? std::uintmax_t{1} : size;
            }
        return std::uintmax_t{0};
    };
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (copy_size() < (8u << 20) && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const bool copying = copy_size() >= (8u << 20);
    ::TerminateProcess(child.hProcess, 9);
    ::WaitForSingleObject(child.hProcess, 30000);
    ::CloseHandle(child.hProcess);
    ::CloseHandle(child.hThread);
    ASSERT_TRUE(copying) << "the child never began its copy";
    std::this_thread::sleep_for(
        std::chrono::milliseconds(200)); // the handles' close, in wine's server
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"to"});
    EXPECT_EQ(dir.Read("to"), "old");
}

} // namespace
