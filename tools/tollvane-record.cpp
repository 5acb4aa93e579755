// Makes and shows sample caller records, and a sample node directory, for trying the gate and
// the kit out without a BBS.
//   tollvane-record make FILE CENTS   a record for "Sample Caller" with that balance
//   tollvane-record show FILE         the record's balance (FILE must be named UserRec.Bin, the
//                                     one name the record reader knows)
//   tollvane-record node DIR [CENTS]  UserRec.Bin, MakeWild.Dat and ConfDesc.Dat in DIR
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "bbsfiles/WC_Type.hpp"
#include "kit/Morvel.hpp"
#include "lang/Binary_Files.hpp"
#include "lang/Failures.hpp"
#include "lang/Literals.hpp"
#include "platform/Host.hpp"

namespace {

namespace fs = std::filesystem;

// Exit status for a wrong command line, including a bad CENTS word or a wrongly named FILE in
// show. It differs from Failure_Status so that a script can tell a mistyped command from a file
// that could not be read or written.
constexpr int Usage_Status = 64;
constexpr int Failure_Status = 1;
// In cents, so 500 is $5.00. Node starts from this and replaces it only when a CENTS word was
// given. The help text states the same figure, so change the two together.
constexpr std::int32_t Node_Balance = 500;

// Fills a length-prefixed string: element 0 holds the length and the characters start at element
// 1, so "Sam" becomes 3, 'S', 'a', 'm'. Nothing is cut here and elements past the text are left as
// they were, so the caller must pass text that fits the field and is at most 255 characters long.
void Set(WC_Type::WC_String& field, std::string_view text) {
    field(0) = static_cast<WC_Type::Byte>(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
        field(static_cast<int>(i) + 1) = static_cast<WC_Type::Byte>(text[i]);
}

// Shared by Usage, which sends it to stderr, and Help, which sends it to stdout, so the two cannot
// drift apart.
const char* const Usage_Text = "usage: tollvane-record make FILE CENTS\n"
                               "       tollvane-record show FILE\n"
                               "       tollvane-record node DIR [CENTS]\n"
                               "       tollvane-record --help | -h | --version\n";

// Returns the status as well as printing, so that a caller can end with "return Usage();". Fail
// works the same way with status 1.
int Usage() {
    std::fprintf(stderr, "%s(tollvane-record --help tells more)\n", Usage_Text);
    return Usage_Status;
}

int Help() {
    std::printf("%s", Usage_Text);
    std::printf(
        "Makes and shows sample caller records for the Tollvane gate.\n"
        "  make FILE CENTS   writes a record for \"Sample Caller\" with a balance of CENTS\n"
        "                    (0 or more; 500 is $5.00) to FILE, in a directory that exists\n"
        "  show FILE         prints the balance of the record FILE, which must be named\n"
        "                    UserRec.Bin\n"
        "  node DIR [CENTS]  makes DIR (when missing) with a sample UserRec.Bin (500 cents\n"
        "                    unless CENTS is given), MakeWild.Dat and ConfDesc.Dat of a few\n"
        "                    conferences, for \"morvel-demo WC_Type\"; a file already there\n"
        "                    is not replaced\n"
        "Status: 0 done, 1 a file could not be read or written, 64 a wrong command.\n"
        "See tollvane-record(1).\n");
    return 0;
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "tollvane-record: %s\n", message.c_str());
    return Failure_Status;
}

// The balance word, or a message saying what is wrong with it.
bool Parse_Cents(std::string_view word, std::int32_t& cents) {
    // The result is empty when the word is not a number. That case and a negative number get
    // separate messages, and in both cents keeps its old value, so callers must test the return
    // value before using it.
    const auto value = lang::Integer_Literal(word);
    if (!value) {
        // A string_view need not end in a zero byte, so its length is passed along through "%.*s".
        std::fprintf(stderr,
                     "tollvane-record: CENTS \"%.*s\" is not a whole number of cents from 0 to "
                     "2147483647 (500 is $5.00)\n",
                     static_cast<int>(word.size()), word.data());
        return false;
    }
    if (*value < 0) {
        std::fprintf(stderr,
                     "tollvane-record: CENTS \"%.*s\" is negative; a balance is 0 cents or more\n",
                     static_cast<int>(word.size()), word.data());
        return false;
    }
    cents = *value;
    return true;
}

// The directory a file goes into, as the user wrote it ("." for a bare name).
// Names are UTF-8 here, as the command words and the kit's files take them on every host; a
// path's own narrow form is the ANSI code page's on Windows, which cannot hold every name.
fs::path Path_Of(std::string_view utf8) {
    // Going through std::u8string makes the path constructor read the bytes as UTF-8 on every
    // host. Name_Of is the inverse, and its result serves both for messages and as the file name
    // handed to the record and byte file writers.
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Name_Of(const fs::path& path) {
    const std::u8string utf8 = path.u8string();
    return std::string(utf8.begin(), utf8.end());
}

// A bare name such as "UserRec.Bin" has an empty parent path, which names no directory. Returning
// "." lets Is_Directory and current_path work on the result unchanged.
fs::path Directory_Of(const fs::path& file) {
    return file.has_parent_path() ? file.parent_path() : fs::path(".");
}

bool Is_Directory(const fs::path& path) {
    std::error_code error;
    return fs::is_directory(path, error);
}

// Uses symlink_status, which does not follow links, so a link whose target is gone still counts as
// existing. Node therefore refuses to write over such a link.
bool Exists(const fs::path& path) {
    std::error_code error;
    return fs::symlink_status(path, error).type() != fs::file_type::not_found && !error;
}

// Used by both Make and Node, so the two commands give the same caller and differ only in balance
// and place.
void Make_User_Record(const fs::path& file, std::int32_t cents) {
    WC_Type::WC_User_Record record;
    Set(record.Name, "Sample Caller");
    Set(record.From, "Springfield");
    Set(record.City, "Springfield");
    Set(record.Password, "sesame");
    Set(record.Alias, "Sam");
    Set(record.PhoneNumber, "555-0199");
    Set(record.SecLevel, "NORMAL");
    Set(record.ComputerType, "PC");
    record.LinesPerPage = WC_Type::Byte{24};
    record.LastCall = WC_Type::To_Date_Time(2026, 12, 20, 21, 15, 0);
    // Only the date half is kept here, so the zero time passed in has no effect on the record.
    record.UserSince = WC_Type::To_Date_Time(2024, 3, 1, 0, 0, 0).Date;
    record.ExpireDate = WC_Type::To_Date_Time(2027, 3, 1, 0, 0, 0).Date;
    record.TimesOn = WC_Type::WC_Integer_Type{42};
    // Stored as plain cents with no scaling; Show does the split into dollars and cents when it
    // prints.
    record.SubscriptionBalance = static_cast<WC_Type::WC_Long_Integer>(cents);
    WC_Type::Write_User_Record(record, Name_Of(file));
}

// A record image laid out field by field at the offsets of the BBS's files.
class Image {
  public:
    // Every byte starts as zero, so offsets that no call writes stay zero and the image has its
    // full size from the start.
    explicit Image(std::size_t size) : bytes_(size, '\0') {}

    // Writes a length byte at the offset and the characters after it, so a field takes capacity +
    // 1 bytes: Text(0, 5, "1.10") stores 4 at offset 0 and the characters at 1 to 4, and the next
    // field can begin at 6. Longer text is cut to the capacity, which keeps it out of the next
    // field. The capacity must be at most 255 to fit the length byte.
    void Text(std::size_t at, std::size_t capacity, std::string_view text) {
        if (text.size() > capacity) text = text.substr(0, capacity);
        bytes_[at] = static_cast<char>(text.size());
        // Replaces as many characters as it inserts, so the image keeps its size and later offsets
        // stay right. This holds only while the whole text lies inside the image.
        bytes_.replace(at + 1, text.size(), text);
    }
    void Byte(std::size_t at, std::uint8_t value) { bytes_[at] = static_cast<char>(value); }
    // Stores the lowest byte first: 200 with width 2 gives C8 00, and 500 gives F4 01. The width
    // may be at most 4, since value has 32 bits, and higher bytes that do not fit the width are
    // dropped.
    void Little_Endian(std::size_t at, std::size_t width, std::uint32_t value) {
        for (std::size_t i = 0; i < width; ++i)
            bytes_[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
    const std::string& Bytes() const { return bytes_; }

  private:
    std::string bytes_;
};

std::string Config_Bytes() {
    Image image(4561);
    image.Text(0, 5, "1.10");
    image.Text(6, 25, "Pat Sysop");
    image.Text(38, 25, "Welcome, new caller!");
    image.Text(64, 8, "SAMPLE");
    image.Text(73, 25, "555-0100");
    image.Text(99, 30, "Sample Node BBS");
    const char* const paths[] = {"C:\\BBS\\FILES\\", "C:\\BBS\\USERS\\", "C:\\BBS\\NODES\\",
                                 "C:\\BBS\\ATTACH\\", "C:\\BBS\\DOORS\\", "C:\\BBS\\MODEM\\",
                                 "C:\\BBS\\CHAT\\",  "C:\\BBS\\LANG\\"};
    // Each slot is one length byte plus 67 characters, hence the step of 68. The last slot starts
    // at 130 + 68 * 7 = 606 and ends at 673, just before the field at 674.
    for (std::size_t i = 0; i < 8; ++i)
        image.Text(130 + 68 * i, 67, paths[i]);
    image.Text(674, 10, "NEWUSER");
    image.Byte(685, 1);                // MonitorType
    image.Byte(686, 0);                // CloseOption
    image.Byte(687, 0);                // Network
    image.Byte(688, 1);                // DatabaseMode
    image.Byte(689, 5);                // ScreenBlankMode
    image.Little_Endian(690, 2, 200);  // ScrollBackBuffer
    // Ten single characters at 692 to 701, with no length byte in front, which is why Byte is used
    // here and not Text.
    for (std::size_t i = 0; i < 10; ++i)
        image.Byte(692 + i, static_cast<std::uint8_t>("ZALRTMQHJW"[i]));
    image.Byte(1102, 0);               // ExtraMemForOverlay
    image.Byte(1103, 1);               // NodeId
    image.Byte(1104, 3);               // SecTries
    image.Little_Endian(1105, 2, 12);  // MaxFileAreas
    image.Little_Endian(1107, 2, 4);   // MaxConfAreas
    image.Little_Endian(1109, 2, 30);  // FirstCallLimit
    image.Little_Endian(1111, 4, 0);   // MWFlags
    image.Text(1115, 40, "MM/DD/YY");
    image.Text(1156, 40, "HH:MM:SS");
    image.Text(1197, 7, "SAMPLE");
    image.Little_Endian(1205, 2, 10);  // FlexEventInactivity
    image.Little_Endian(1207, 4, 3 * 3600); // FlexEventForceTime: 3 a.m.
    image.Text(1237, 4, "ZIP");
    image.Text(1242, 12, "THUMBS.DAT");
    image.Text(1255, 14, "console");
    image.Byte(1270, 100);             // ConsoleSec
    image.Byte(1271, 1);               // ChangePhone
    image.Byte(1272, 1);               // ChangeAlias
    image.Byte(1273, 0);               // ChangeBDate
    image.Byte(1274, 1);               // SwapMethod
    return image.Bytes();
}

// Builds one 730-byte image per conference and joins them without a header or separator, so
// conference n starts at 730 * n and the four make 2920 bytes.
std::string Conference_Bytes() {
    struct Conference {
        const char* name;
        const char* short_name;
        const char* folder;
        std::uint16_t flags, max_messages;
    };
    const Conference conferences[] = {
        {"Main Board", "MAIN", "MAIN", 1, 500},
        {"Sysop Questions", "SYSOP", "SYSOP", 3, 200},
        {"Programming", "PROG", "PROG", 1, 1000},
        {"Buy and Sell", "FORSALE", "FORSALE", 5, 250},
    };
    std::string bytes;
    std::uint16_t number = 0;
    for (const auto& c : conferences) {
        Image image(730);
        const std::string folder = std::string("C:\\BBS\\CONF\\") + c.folder + "\\";
        image.Text(0, 25, c.name);
        image.Text(26, 25, "Pat Sysop");
        image.Text(52, 12, c.short_name);
        image.Byte(65, 0); // MailType
        // Seven path slots of 68 bytes each, in the same order as kinds. The last one ends at 667,
        // right before the byte at 668.
        const std::size_t path_offsets[] = {192, 260, 328, 396, 464, 532, 600};
        const char* const kinds[] = {"BULL", "QUES", "MENU", "HELP", "DISPLAY", "MSG", "ATTACH"};
        // For the conference with folder SYSOP the first path is C:\BBS\CONF\SYSOP\BULL\.
        for (std::size_t i = 0; i < 7; ++i)
            image.Text(path_offsets[i], 67, folder + kinds[i] + "\\");
        image.Byte(668, 0);                     // Unknown2
        image.Little_Endian(669, 2, c.flags);   // CFlags
        // Counts up from 0 in table order, so the stored number matches the record's position in
        // the file. Reordering the table renumbers the conferences.
        image.Little_Endian(671, 2, number++);  // Number
        image.Byte(673, 1);                     // ValidNames
        image.Little_Endian(674, 2, c.max_messages);
        bytes += image.Bytes();
    }
    return bytes;
}

void Write_Bytes(const fs::path& file, const std::string& bytes) {
    lang::Byte_File out;
    out.Create(Name_Of(file));
    // The cast to an unsigned byte keeps values above 127 intact where char is signed.
    for (const char c : bytes)
        out.Write(static_cast<std::uint8_t>(c));
    out.Close();
}

int Make(const fs::path& file, std::string_view cents_word) {
    std::int32_t cents = 0;
    // The amount is checked before the directory, so a bad CENTS word gives status 64 and touches
    // no file.
    if (!Parse_Cents(cents_word, cents)) return Usage_Status;
    if (!Is_Directory(Directory_Of(file)))
        return Fail("directory " + Name_Of(Directory_Of(file)) +
                    " does not exist; make it first (mkdir -p " + Name_Of(Directory_Of(file)) +
                    ")");
    Make_User_Record(file, cents);
    return 0;
}

int Show(const fs::path& file) {
    // Checked first, because the reader opens a fixed name: with any other FILE it would read a
    // different file from the one asked for.
    if (file.filename() != "UserRec.Bin") {
        std::fprintf(stderr, "tollvane-record: only a file named UserRec.Bin can be shown\n");
        return Usage_Status;
    }
    if (!Exists(file)) return Fail(Name_Of(file) + " is missing");
    // The record reader takes UserRec.Bin from the current directory.
    const auto here = fs::current_path();
    // Directory_Of(file) must be worked out before the move, and is, as an argument; a relative
    // FILE would no longer lead to the same place afterwards. The old directory is put back on
    // both the normal and the failing way out.
    fs::current_path(Directory_Of(file));
    WC_Type::WC_User_Record record;
    try {
        // Catches everything only to restore the current directory, then passes the same exception
        // on to main, which turns the kinds it knows into a message and status 1.
        WC_Type::Read_User_Record(record);
    } catch (...) {
        fs::current_path(here);
        throw;
    }
    fs::current_path(here);
    const auto cents = static_cast<long>(record.SubscriptionBalance);
    // The two-digit padding keeps small amounts right: 1234 prints as $12.34 and 5 as $0.05.
    std::printf("balance %ld cents ($%ld.%02ld)\n", cents, cents / 100, cents % 100);
    return 0;
}

int Node(const fs::path& directory, std::string_view cents_word) {
    std::int32_t cents = Node_Balance;
    // An empty word means CENTS was left out, so the default balance stands.
    if (!cents_word.empty() && !Parse_Cents(cents_word, cents)) return Usage_Status;
    const char* const names[] = {"UserRec.Bin", "MakeWild.Dat", "ConfDesc.Dat"};
    // All three names are checked before anything is created, so a refusal leaves the directory as
    // it was, with no mix of old and new files.
    for (const char* name : names)
        if (Exists(directory / name))
            return Fail(Name_Of(directory / name) + " exists already; nothing was written");
    std::error_code error;
    fs::create_directories(directory, error);
    // The outcome is judged by whether the directory is there now, so one that already existed is
    // fine. The system's message is added only when create_directories reported an error.
    if (!Is_Directory(directory))
        return Fail("cannot make the directory " + Name_Of(directory) +
                    (error ? ": " + error.message() : std::string()));
    Make_User_Record(directory / "UserRec.Bin", cents);
    Write_Bytes(directory / "MakeWild.Dat", Config_Bytes());
    Write_Bytes(directory / "ConfDesc.Dat", Conference_Bytes());
    return 0;
}

// Words hold the arguments without the program name, so words[0] is the command.
int Run(const std::vector<std::string>& words) {
    const std::size_t count = words.size();
    if (count == 1) {
        const std::string_view word = words[0];
        if (word == "--help" || word == "-h") return Help();
        if (word == "--version") {
            std::printf("tollvane-record %s\n", TOLLVANE_VERSION);
            return 0;
        }
    }
    // From here on words[1] exists, which the path conversion below depends on.
    if (count < 2) return Usage();
    const std::string_view command = words[0];
    const fs::path file = Path_Of(words[1]);
    // Runs before any command that builds or reads a record; help, version and too-short command
    // lines return earlier and do without it.
    Morvel::Start_Units();
    if (command == "make") {
        if (count != 3) {
            // A forgotten amount gets its own hint ahead of the usage text; surplus words get the
            // usage text alone.
            if (count == 2) std::fprintf(stderr, "tollvane-record: make needs CENTS after FILE\n");
            return Usage();
        }
        return Make(file, words[2]);
    }
    if (command == "show" && count == 2) return Show(file);
    if (command == "node" && (count == 2 || count == 3))
        return Node(file, count == 3 ? std::string_view(words[2]) : std::string_view());
    return Usage();
}

} // namespace

int main(int argc, char** argv) {
    // Errors thrown anywhere below end here as one line on stderr and status 1. For a filesystem
    // error the message is put together from the code and the path, so that the path goes through
    // Name_Of and stays UTF-8.
    try {
        // The words as the host hands them over: on Windows from the UTF-16 command line.
        return Run(platform::Command_Words(argc, argv));
    } catch (const lang::Failure& failure) {
        return Fail(failure.what());
    } catch (const fs::filesystem_error& error) {
        return Fail(error.code().message() + ": " + Name_Of(error.path1()));
    }
}
