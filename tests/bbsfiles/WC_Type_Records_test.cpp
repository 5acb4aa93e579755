// The three BBS files on real files in a scratch directory: the user record read and written
// back, the configuration record, the conference listing, and the demonstration program.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>
#include <sys/stat.h>
#ifndef _WIN32
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "bbsfiles/Capture.hpp"
#include "bbsfiles/WC_Type.hpp"
#include "lang/Failures.hpp"
#include "support/Test_Support.hpp"

namespace {

using namespace WC_Type;
using test_support::Escaped;
using test_support::Run_Program;
using test_support::Temp_Dir;

using wc_type_test::Capture;
using wc_type_test::Integer_Line;
using wc_type_test::Natural_Line;
using wc_type_test::Outcome;

// ---- The layouts of the three files, as the BBS documents them -------------------------------

enum class Kind {
    Text,        // length byte and characters; listed trimmed
    Stars,       // a text listed as one asterisk per character in use
    Byte,        // listed right-aligned in 4
    Integer,     // 16-bit, right-aligned in 6
    Long,        // 32-bit, right-aligned in 11
    Date,        // listed as the fixed picture
    Date_Time,   // listed as the fixed picture
    Character,   // listed as the character
    Time_Label,  // a time of day, listed by its label only
    Label_Only,  // bytes listed by the label only
    Raw_Integer, // two bytes listed as a 16-bit integer
    Natural,     // two bytes listed as a blank and the digits
    Hidden,      // not listed
};

// One row of a layout table. Craft builds test files and their expected listings from the rows,
// and Find turns a field's name into its row, so that damage can be aimed by name.
struct Field {
    int offset;
    // In bytes as stored. For a text it includes the length byte: Name has width 26 and holds 25
    // characters.
    int width;
    const char* name;
    Kind kind;
    // The label exactly as listed, with any blanks that precede the value. It is empty for a
    // Hidden field, which has no line.
    const char* label;
};

// Rows stand in file order, each offset being the one before plus its width: Name at 4 with 26
// bytes puts From at 30, and the last row ends at 679 + 54 = 733. Craft takes the record length
// from the last row, so Reserved must stay here even though it is not listed.
const std::vector<Field> User_Fields = {
    {0, 4, "Unknown1", Kind::Text, "Unknown1.......:  "},
    {4, 26, "Name", Kind::Text, "Name...........:  "},
    {30, 31, "From", Kind::Text, "From...........:  "},
    {61, 15, "Password", Kind::Stars, "Password.......:  "},
    {76, 4, "UserID", Kind::Long, "UserID.........:  "},
    {80, 16, "PhoneNumber", Kind::Text, "PhoneNumber....:  "},
    {96, 16, "DataNumber", Kind::Text, "DataNumber.....:  "},
    {112, 16, "FaxNumber", Kind::Text, "FaxNumber......:  "},
    {128, 16, "ComputerType", Kind::Text, "ComputerType...:  "},
    {144, 11, "SecLevel", Kind::Text, "SecLevel.......:  "},
    {155, 11, "Secondary1", Kind::Text, "Secondary1.....:  "},
    {166, 11, "Secondary2", Kind::Text, "Secondary2.....:  "},
    {177, 11, "Secondary3", Kind::Text, "Secondary3.....:  "},
    {188, 11, "Secondary4", Kind::Text, "Secondary4.....:  "},
    {199, 11, "Secondary5", Kind::Text, "Secondary5.....:  "},
    {210, 31, "Company", Kind::Text, "Company........:  "},
    {241, 31, "Address1", Kind::Text, "Address1.......:  "},
    {272, 31, "Address2", Kind::Text, "Address2.......:  "},
    {303, 31, "City", Kind::Text, "City...........:  "},
    {334, 16, "State", Kind::Text, "State..........:  "},
    {350, 11, "Zip", Kind::Text, "Zip............:  "},
    {361, 26, "Country", Kind::Text, "Country........:  "},
    {387, 11, "Title", Kind::Text, "Title..........:  "},
    {398, 26, "Alias", Kind::Text, "Alias..........:  "},
    {424, 9, "NovellName", Kind::Text, "NovellName.....:  "},
    {433, 9, "Language", Kind::Text, "Language.......:  "},
    {442, 31, "Comment1", Kind::Text, "Comment1.......:  "},
    {473, 31, "Comment2", Kind::Text, "Comment2.......:  "},
    {504, 31, "Comment3", Kind::Text, "Comment3.......:  "},
    {535, 31, "Comment4", Kind::Text, "Comment4.......:  "},
    {566, 31, "Comment5", Kind::Text, "Comment5.......:  "},
    {597, 1, "Sex", Kind::Byte, "Sex............:  "},
    {598, 1, "Editor", Kind::Byte, "Editor.........:  "},
    {599, 1, "MorePrompt", Kind::Byte, "MorePrompt.....:  "},
    {600, 1, "Xpert", Kind::Byte, "Xpert..........:  "},
    {601, 1, "TransferMethod", Kind::Byte, "TransferMethod.:  "},
    {602, 1, "ScreenDisplay", Kind::Byte, "ScreenDisplay..:  "},
    {603, 1, "FileDisplay", Kind::Byte, "FileDisplay....:  "},
    {604, 1, "MsgDisplay", Kind::Byte, "MsgDisplay.....:  "},
    {605, 1, "LinesPerPage", Kind::Byte, "LinesPerPage...:  "},
    {606, 6, "LastCall", Kind::Date_Time, "LastCall.......:  "},
    {612, 6, "LastNewFiles", Kind::Date_Time, "LastNewFiles...:  "},
    {618, 2, "ExpireDate", Kind::Date, "ExpireDate.....:  "},
    {620, 2, "MemoDate", Kind::Date, "MemoDate.......:  "},
    {622, 2, "UserSince", Kind::Date, "UserSince......:  "},
    {624, 2, "BirthDate", Kind::Date, "BirthDate......:  "},
    {626, 1, "Unknown2", Kind::Byte, "Unknown2.......:  "},
    {627, 1, "Unknown3", Kind::Byte, "Unknown3.......:  "},
    {628, 2, "MsgsWritten", Kind::Integer, "MsgsWritten....:  "},
    {630, 2, "Uploads", Kind::Integer, "Uploads........:  "},
    {632, 2, "Downloads", Kind::Integer, "Downloads......:  "},
    {634, 2, "TimesOn", Kind::Integer, "TimesOn........:  "},
    {636, 2, "TimeLeft", Kind::Integer, "TimeLeft.......:  "},
    {638, 4, "UFlags", Kind::Long, "UFlags.........:  "},
    {642, 4, "DailyDL", Kind::Long, "DailyDL........:  "},
    {646, 4, "DailyDK", Kind::Long, "DailyDK........:  "},
    {650, 4, "TotalUK", Kind::Long, "TotalUK........:  "},
    {654, 4, "TotalDK", Kind::Long, "TotalDK........:  "},
    {658, 4, "MinutesLogged", Kind::Long, "MinutesLogged..:  "},
    {662, 4, "SubscriptionBalance", Kind::Long, "SubscriptionBalance:  "},
    {666, 4, "NetmailBalance", Kind::Long, "NetmailBalance.:  "},
    {670, 1, "TCPacket", Kind::Byte, "TCPacket.......:  "},
    {671, 2, "TCPacker", Kind::Text, "TCPacker.......:  "},
    {673, 2, "TCMaxPerConf", Kind::Integer, "TCMaxPerConf...:  "},
    {675, 2, "TCMaxPerPacket", Kind::Integer, "TCMaxPerPacket.:  "},
    {677, 2, "TCMaxAttachSize", Kind::Integer, "TCMaxAttachSize:  "},
    {679, 54, "Reserved", Kind::Hidden, ""},
};

// The configuration layout ends at 1275 + 3286 = 4561 bytes. The listing leaves out what the
// Label_Only rows hold, but their widths still matter, since they place the fields after them.
const std::vector<Field> Config_Fields = {
    {0, 6, "Version", Kind::Text, "Version...............:  "},
    {6, 26, "SysopName", Kind::Text, "SysopName.............:  "},
    {32, 6, "Unknown1", Kind::Text, "Unknown1..............:  "},
    {38, 26, "FirstCall", Kind::Text, "FirstCall.............:  "},
    {64, 9, "Id", Kind::Text, "Id....................:  "},
    {73, 26, "Phone", Kind::Text, "Phone.................:  "},
    {99, 31, "BBSName", Kind::Text, "BBSName...............:  "},
    {130, 68, "FileDatabasePath", Kind::Text, "FileDatabasePath......:  "},
    {198, 68, "UserDatabasePath", Kind::Text, "UserDatabasePath......:  "},
    {266, 68, "NodeInfoPath", Kind::Text, "NodeInfoPath..........:  "},
    {334, 68, "MsgAttachPath", Kind::Text, "MsgAttachPath.........:  "},
    {402, 68, "DoorFilePath", Kind::Text, "DoorFilePath..........:  "},
    {470, 68, "ModemFilePath", Kind::Text, "ModemFilePath.........:  "},
    {538, 68, "ChatFilePath", Kind::Text, "ChatFilePath..........:  "},
    {606, 68, "LanguagePath", Kind::Text, "LanguagePath..........:  "},
    {674, 11, "NewUserSec", Kind::Text, "NewUserSec............:  "},
    {685, 1, "MonitorType", Kind::Byte, "MonitorType...........:  "},
    {686, 1, "CloseOption", Kind::Byte, "CloseOption...........:  "},
    {687, 1, "Network", Kind::Byte, "Network...............:  "},
    {688, 1, "DatabaseMode", Kind::Byte, "DatabaseMode..........:  "},
    {689, 1, "ScreenBlankMode", Kind::Byte, "ScreenBlankMode.......:  "},
    {690, 2, "ScrollBackBuffer", Kind::Integer, "ScrollBackBuffer......:  "},
    {692, 1, "ExtLTR_01", Kind::Character, "ExtLTR_01.............:  "},
    {693, 1, "ExtLTR_02", Kind::Character, "ExtLTR_02.............:  "},
    {694, 1, "ExtLTR_03", Kind::Character, "ExtLTR_03.............:  "},
    {695, 1, "ExtLTR_04", Kind::Character, "ExtLTR_04.............:  "},
    {696, 1, "ExtLTR_05", Kind::Character, "ExtLTR_05.............:  "},
    {697, 1, "ExtLTR_06", Kind::Character, "ExtLTR_06.............:  "},
    {698, 1, "ExtLTR_07", Kind::Character, "ExtLTR_07.............:  "},
    {699, 1, "ExtLTR_08", Kind::Character, "ExtLTR_08.............:  "},
    {700, 1, "ExtLTR_09", Kind::Character, "ExtLTR_09.............:  "},
    {701, 1, "ExtLTR_10", Kind::Character, "ExtLTR_10.............:  "},
    {702, 130, "ExtupBatch", Kind::Label_Only, "ExtupBatch............:  "},
    {832, 130, "ExtdnBatch", Kind::Label_Only, "ExtdnBatch............:  "},
    {962, 130, "ExtName", Kind::Label_Only, "ExtName...............:  "},
    {1092, 10, "ExtBatchDriven", Kind::Label_Only, "ExtBatchDriven........:  "},
    {1102, 1, "ExtraMemForOverlay", Kind::Byte, "ExtraMemForOverlay....:  "},
    {1103, 1, "NodeId", Kind::Byte, "NodeId................:  "},
    {1104, 1, "SecTries", Kind::Byte, "SecTries..............:  "},
    {1105, 2, "MaxFileAreas", Kind::Integer, "MaxFileAreas..........:  "},
    {1107, 2, "MaxConfAreas", Kind::Integer, "MaxConfAreas..........:  "},
    {1109, 2, "FirstCallLimit", Kind::Integer, "FirstCallLimit........:  "},
    {1111, 4, "MWFlags", Kind::Long, "MWFlags...............:  "},
    {1115, 41, "DateFormat", Kind::Text, "DateFormat............:  "},
    {1156, 41, "TimeFormat", Kind::Text, "TimeFormat............:  "},
    {1197, 8, "RegString", Kind::Text, "RegString.............:  "},
    {1205, 2, "FlexEventInactivity", Kind::Integer, "FlexEventInactivity...:  "},
    {1207, 4, "FlexEventForceTime", Kind::Time_Label, "FlexEventForceTime....:  "},
    {1211, 26, "LockDriveTable", Kind::Label_Only, "LockDriveTable........:  "},
    {1237, 5, "DefaultExt", Kind::Text, "DefaultExt............:  "},
    {1242, 13, "ThumbNailFile", Kind::Text, "ThumbNailFile.........:  "},
    {1255, 15, "ConsolePassword", Kind::Stars, "ConsolePassword.......:  "},
    {1270, 1, "ConsoleSec", Kind::Byte, "ConsoleSec............:  "},
    {1271, 1, "ChangePhone", Kind::Byte, "ChangePhone...........:  "},
    {1272, 1, "ChangeAlias", Kind::Byte, "ChangeAlias...........:  "},
    {1273, 1, "ChangeBDate", Kind::Byte, "ChangeBDate...........:  "},
    {1274, 1, "SwapMethod", Kind::Byte, "SwapMethod............:  "},
    {1275, 3286, "ModemProfile", Kind::Label_Only, "ModemProfile..........:  "},
};

// One conference record of 676 + 54 = 730 bytes; the file is a sequence of these. The labels carry
// no blank at the end, so a text follows its dots directly, while a number brings its own leading
// blanks.
const std::vector<Field> Conference_Fields = {
    {0, 26, "Name", Kind::Text, "Name.........."},
    {26, 26, "ConfOp", Kind::Text, "ConfOp........"},
    {52, 13, "ShortName", Kind::Text, "ShortName....."},
    {65, 1, "MailType", Kind::Byte, "MailType......"},
    {66, 126, "Unknown1", Kind::Label_Only, "Unknown1......"},
    {192, 68, "BullPath", Kind::Text, "BullPath......"},
    {260, 68, "QuesPath", Kind::Text, "QuesPath......"},
    {328, 68, "MenuPath", Kind::Text, "MenuPath......"},
    {396, 68, "HelpPath", Kind::Text, "HelpPath......"},
    {464, 68, "DisplayPath", Kind::Text, "DisplayPath..."},
    {532, 68, "MsgPath", Kind::Text, "MsgPath......."},
    {600, 68, "AttachPath", Kind::Text, "AttachPath...."},
    {668, 1, "Unknown2", Kind::Byte, "Unknown2......"},
    {669, 2, "CFlags", Kind::Raw_Integer, "CFlags........"},
    {671, 2, "Number", Kind::Raw_Integer, "Number........"},
    {673, 1, "ValidNames", Kind::Byte, "ValidNames...."},
    {674, 2, "MaxMessages", Kind::Natural, "MaxMessages..."},
    {676, 54, "Unknown3", Kind::Label_Only, "Unknown3......"},
};

// Returns a reference into the table, so the table must outlive it. A name that matches no row
// throws, which keeps a misspelt case from damaging some other field.
const Field& Find(const std::vector<Field>& fields, const std::string& name) {
    for (const auto& f : fields)
        if (name == f.name) return f;
    throw std::runtime_error("no field " + name);
}

// Characters as a listing shows them: codes of 128 or more become blanks.
std::string Shown(const std::string& bytes) {
    std::string shown;
    // The cast to unsigned char matters where char is signed: 0xE9 would otherwise be negative,
    // count as less than 128 and be kept.
    for (char ch : bytes)
        shown += static_cast<unsigned char>(ch) < 128 ? ch : ' ';
    return shown;
}

// Right(7, 4) gives three blanks and 7. A number wider than the field is returned whole; the
// comparison comes first because the subtraction of unsigned sizes would wrap.
std::string Right(long long value, std::size_t width) {
    std::string digits = std::to_string(value);
    return std::string(width > digits.size() ? width - digits.size() : 0, ' ') + digits;
}

// A file of one record made from a layout, and the listing that record must give. Every field
// gets a value of its own; text fields carry old bytes (some of 128 or more) after their
// length; the values may be overridden by name.
struct Crafted {
    std::string bytes;
    // What the display must write for these bytes. It is built in the same pass as they are, so
    // the two cannot get out of step.
    std::string listing;
};

// Names that occur in no row of the layout have no effect, because Craft looks up the row names in
// the maps and not the reverse.
struct Values {
    std::map<std::string, std::string> texts; // Text and Stars fields
    std::map<std::string, long long> numbers; // numeric fields, characters, times
    // Shifts the generated values, so that records made with different seeds can be told apart in
    // a listing.
    int seed = 1;
    // Takes precedence over both maps and over the generated values.
    bool zero = false; // every byte zero, as a fresh record holds
};

// Stores width bytes of value, the lowest first: 10000 in 4 bytes becomes 10 27 00 00. Higher bits
// are dropped. The string must already be at least offset + width long, as nothing is appended.
void Put_Little(std::string& bytes, int offset, unsigned long long value, int width) {
    for (int k = 0; k < width; ++k)
        bytes[static_cast<std::size_t>(offset + k)] = static_cast<char>((value >> (8 * k)) & 0xFF);
}

// Walks the layout once and, for each field, writes its bytes and adds its line to the listing.
// The record starts as zero bytes, with its length taken from the end of the last row, 733 for a
// user.
Crafted Craft(const std::vector<Field>& fields, const Values& values) {
    const Field& last = fields.back();
    Crafted c{std::string(static_cast<std::size_t>(last.offset + last.width), '\0'), ""};
    int i = 0;
    for (const Field& f : fields) {
        ++i;
        // Differs from field to field and from seed to seed, so that a field read from the wrong
        // place is likely to show. With seed 1 the first field gets 1 * 7 + 1 = 8.
        const int n = i * 7 + values.seed;
        // A zero record wins over an override, and an override wins over the generated value.
        const auto number = [&](long long fallback) {
            const auto found = values.numbers.find(f.name);
            return values.zero ? 0 : found != values.numbers.end() ? found->second : fallback;
        };
        std::string value; // what the listing shows after the label
        switch (f.kind) {
        case Kind::Text:
        case Kind::Stars: {
            const int capacity = f.width - 1;
            const auto found = values.texts.find(f.name);
            // A generated text is the field's name and number cut to fit: Unknown1 with number 8
            // and a capacity of 3 becomes Unk. An override is taken whole, so it must fit the
            // capacity by itself.
            std::string text = found != values.texts.end()
                                   ? found->second
                                   : (std::string(f.name) + " of " + std::to_string(n))
                                         .substr(0, static_cast<std::size_t>(capacity));
            if (values.zero) text.clear();
            c.bytes[static_cast<std::size_t>(f.offset)] = static_cast<char>(text.size());
            // The loop fills the whole field, not just the part in use. The positions after the
            // length get codes from 122 to 221, which must survive a round trip but stay out of
            // the listing.
            for (int k = 0; k < capacity; ++k) {
                const bool in_use = k < static_cast<int>(text.size());
                const char old = values.zero ? '\0' : static_cast<char>(0x7A + (k + n) % 100);
                c.bytes[static_cast<std::size_t>(f.offset + 1 + k)] =
                    in_use ? text[static_cast<std::size_t>(k)] : old;
            }
            // A password is listed by its length alone: secret gives six asterisks.
            if (f.kind == Kind::Stars) {
                value = std::string(text.size(), '*');
            } else {
                value = Shown(text);
            }
            break;
        }
        case Kind::Byte: {
            const long long v = number(n % 256);
            Put_Little(c.bytes, f.offset, static_cast<unsigned long long>(v), 1);
            value = Right(v, 4);
            break;
        }
        case Kind::Integer:
        case Kind::Raw_Integer: {
            // The remainder keeps the value at 32767 or less, since decoding refuses a high byte
            // of 128 or more.
            const long long v = number(n * 131 % 32768);
            Put_Little(c.bytes, f.offset, static_cast<unsigned long long>(v), 2);
            value = Right(v, 6);
            break;
        }
        case Kind::Natural: {
            const long long v = number(n * 89 % 32768);
            Put_Little(c.bytes, f.offset, static_cast<unsigned long long>(v), 2);
            // A natural has no fixed width in the listing: 100 gives one blank and its three
            // digits, where an integer would be padded to 6.
            value = " " + std::to_string(v);
            break;
        }
        case Kind::Long: {
            // Stays below 2147483648, so the top byte is under 128 and the record can be read.
            const long long v = number(n * 1234567LL % 2147483648LL);
            Put_Little(c.bytes, f.offset, static_cast<unsigned long long>(v), 4);
            value = Right(v, 11);
            break;
        }
        case Kind::Date:
            // Dates may use the full 16 bits, so the remainder is taken by 65536 here and not by
            // 32768.
            Put_Little(c.bytes, f.offset, static_cast<unsigned long long>(number(n * 997 % 65536)),
                       2);
            value = "YYYY-MM-DD";
            break;
        case Kind::Date_Time:
            Put_Little(c.bytes, f.offset, static_cast<unsigned long long>(number(n * 991 % 65536)),
                       2);
            // The time follows the two bytes of the date and stays below 86400, or reading the
            // record would fail. An override by name changes the date alone.
            Put_Little(c.bytes, f.offset + 2, static_cast<unsigned long long>(n * 613 % 86400), 4);
            value = "YYYY-MM-DD HH:MM:SS";
            break;
        case Kind::Character: {
            // A letter from A to Z and so below 128, as reading a character requires. In a zero
            // record it is NUL, and the listing then holds the NUL itself.
            const long long v = number('A' + n % 26);
            Put_Little(c.bytes, f.offset, static_cast<unsigned long long>(v), 1);
            value = std::string(1, static_cast<char>(v));
            break;
        }
        case Kind::Time_Label:
            // The value is left empty, so the line is the label alone. The bytes still have to be
            // a valid time, because this field is decoded when the record is read.
            Put_Little(c.bytes, f.offset, static_cast<unsigned long long>(number(n * 613 % 86400)),
                       4);
            break;
        case Kind::Label_Only:
        case Kind::Hidden:
            // The bytes lie between 41 and 240. Whatever they hold, a Label_Only field must
            // produce just its label, and the Reserved bytes of a user must come back from a round
            // trip.
            for (int k = 0; k < f.width; ++k) // anything at all, length bytes above capacity too
                c.bytes[static_cast<std::size_t>(f.offset + k)] =
                    values.zero ? '\0' : static_cast<char>(0xF0 - (k * 3 + n) % 200);
            break;
        }
        // A Hidden field adds no line, while a Label_Only field adds its label with an empty
        // value.
        if (f.kind != Kind::Hidden) c.listing += std::string(f.label) + value + "\r\n";
    }
    return c;
}

Values Realistic_User() {
    Values v;
    // The texts cover the edges of a field: Comment5 is empty, Country is full, TCPacker has a
    // capacity of 1, and City holds a code that the listing turns into a blank.
    v.texts = {{"Name", "ALICE SMITH"},
               {"From", "Springfield, ON"},
               {"Password", "secret"},
               {"City", "Z\xE9rich"},
               {"Comment5", ""},
               {"Country", "ABCDEFGHIJKLMNOPQRSTUVWXY"}, // all 25 positions in use
               {"TCPacker", "Z"}};
    // 10000 is the balance that the charging tests lower by 250. 32767 and 2147483647 are the
    // largest values their fields can hold.
    v.numbers = {{"Sex", 1},
                 {"SubscriptionBalance", 10000},
                 {"TCMaxAttachSize", 32767},
                 {"NetmailBalance", 2147483647}};
    return v;
}

// Runs each test in its own scratch directory, which is the current directory meanwhile:
// the three files are found there by their fixed names.
class In_Scratch_Dir : public ::testing::Test {
  protected:
    void SetUp() override {
        WC_Type::Start();
        // Remembered before the change, so that TearDown can lead the process back out of the
        // scratch directory.
        saved_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_.Path());
    }
    // Runs before dir_ is destroyed, so the process is no longer inside the directory at that
    // point; Windows does not let a process's current directory be removed.
    void TearDown() override { std::filesystem::current_path(saved_); }

#ifndef _WIN32
    // Root passes permission checks. Tests that rely on a refusal skip themselves when this is
    // true, and tests that change owners skip when it is false.
    static bool Privileged() { return ::geteuid() == 0; }
#else
    // Windows has no root whom the read-only attribute does not stop (the host enforces it
    // itself, as wine would not for root), and no mode bits at all: see the tests' own skips.
    static bool Privileged() { return false; }
#endif

    // It is the working directory too, so a plain relative name and dir_.File of that name lead to
    // the same file until a test changes directory.
    Temp_Dir dir_;
    std::filesystem::path saved_;
};

namespace fs = std::filesystem;

// Sets a file's permission bits: a chmod on POSIX; on Windows, taking every write bit away
// sets the read-only attribute, and that is all it can do.
void Set_Mode(const std::string& path, unsigned mode) {
    // The replace option sets the bits to exactly mode, instead of adding to or removing from
    // those already present.
    fs::permissions(path, static_cast<fs::perms>(mode), fs::perm_options::replace);
}

#ifdef _WIN32
// Windows asks for a privilege to make a symbolic link, and wine cannot make one at all.
bool Can_Make_Symlinks() {
    const Temp_Dir probe;
    std::error_code error;
    // The target of a link need not exist, so none is made. The form that takes an error code does
    // not throw on a refusal, which then simply gives false.
    fs::create_symlink(probe.File("none"), probe.File("link"), error);
    return !error;
}
constexpr const char* No_Symlinks = "no symbolic links can be made here (Windows asks for a "
                                    "privilege; wine has none)";
#endif

// Ties the record in memory to no file, as a read that fails does (the record must be gone
// from the working directory): a write then goes by the name it is given.
void Forget_The_Read() {
    WC_User_Record ignored;
    // The name_error proves that no file was there. A read that succeeded would tie the record to
    // that file, the opposite of what the caller needs.
    EXPECT_EQ(Capture([&] { Read_User_Record(ignored); }).failure, "name_error");
}

// A record that differs from every crafted one, to show which fields a failed read updated.
WC_User_Record Sentinel_User() {
    // Fields not set here keep their defaults, so LastNewFiles, for one, is expected to stay 0/0
    // when a read fails before it.
    WC_User_Record r;
    r.Unknown3 = Byte{99};
    r.LinesPerPage = Byte{98};
    r.LastCall = {WC_Date{3}, WC_Time{4}};
    r.MsgsWritten = WC_Integer_Type{111};
    r.Uploads = WC_Integer_Type{222};
    r.MinutesLogged = WC_Long_Integer{333};
    r.SubscriptionBalance = WC_Long_Integer{444};
    r.NetmailBalance = WC_Long_Integer{555};
    return r;
}

// ---- The layouts are whole ----------------------------------------------------------------

TEST(Layouts, fields_follow_each_other_without_gaps) {
    for (const auto* fields : {&User_Fields, &Config_Fields, &Conference_Fields}) {
        // Adds up the widths; a row whose offset differs from the sum marks a gap or an overlap.
        // The totals below are the full record sizes.
        int at = 0;
        for (const auto& f : *fields) {
            EXPECT_EQ(f.offset, at) << f.name;
            at += f.width;
        }
    }
    EXPECT_EQ(User_Fields.back().offset + User_Fields.back().width, 733);
    EXPECT_EQ(Config_Fields.back().offset + Config_Fields.back().width, 4561);
    EXPECT_EQ(Conference_Fields.back().offset + Conference_Fields.back().width, 730);
}

// ---- The user record ------------------------------------------------------------------------

using User_Record = In_Scratch_Dir;

TEST_F(User_Record, read_and_written_back_byte_for_byte) {
    const Crafted file = Craft(User_Fields, Realistic_User());
    dir_.Write("UserRec.Bin", file.bytes);

    WC_User_Record record;
    // The read and the write share one Capture, so a failure in either ends the sequence, and
    // neither may print anything.
    const Outcome outcome = Capture([&] {
        Read_User_Record(record);
        Write_User_Record(record, "UserRec.Bin");
    });
    ASSERT_EQ(outcome.failure, "");
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(Escaped(dir_.Read("UserRec.Bin")), Escaped(file.bytes));
    // The directory holds the record alone, so nothing the write may have used on the way is left
    // behind.
    EXPECT_EQ(dir_.Names(), std::vector<std::string>{"UserRec.Bin"});

    // The name has 11 characters in a field of 25, so the plain text ends in 14 NULs and not in
    // the old bytes that the file holds there.
    EXPECT_EQ(Convert(record.Name).Str(), "ALICE SMITH" + std::string(14, '\0'));
    EXPECT_EQ(static_cast<int>(record.SubscriptionBalance), 10000);
    EXPECT_EQ(static_cast<int>(record.NetmailBalance), 2147483647);
    EXPECT_EQ(static_cast<int>(record.Sex), 1);
    EXPECT_EQ(static_cast<int>(record.TCMaxAttachSize), 32767);
    // Reserved starts at 679, so its element 53 is byte 732, the last of the record. The cast
    // keeps a byte of 128 or more from being read as negative.
    EXPECT_EQ(static_cast<int>(record.Reserved(53)), static_cast<unsigned char>(file.bytes[732]));
}

TEST_F(User_Record, listing_of_a_crafted_record) {
    const Crafted file = Craft(User_Fields, Realistic_User());
    dir_.Write("UserRec.Bin", file.bytes);
    const Outcome outcome = Capture([] {
        WC_User_Record record;
        Read_User_Record(record);
        Put_User_Record(record);
    });
    EXPECT_EQ(outcome.failure, "");
    // The listing is compared as a whole, so the order of the lines, the padding and the line ends
    // count as much as the values.
    EXPECT_EQ(Escaped(outcome.out), Escaped(file.listing));
    // A few lines spelled out, so the generator above cannot drift from the listing rules.
    for (const char* line :
         {"\r\nName...........:  ALICE SMITH\r\n", "\r\nPassword.......:  ******\r\n",
          "\r\nCity...........:  Z rich\r\n", "\r\nComment5.......:  \r\n",
          "\r\nSex............:     1\r\n", "\r\nSubscriptionBalance:        10000\r\n",
          "\r\nLastCall.......:  YYYY-MM-DD HH:MM:SS\r\n", "\r\nBirthDate......:  YYYY-MM-DD\r\n",
          "\r\nTCMaxAttachSize:   32767\r\n"})
        EXPECT_NE(outcome.out.find(line), std::string::npos) << Escaped(line);
    // Reserved is the Hidden row of the layout: it is read and written back but not listed.
    EXPECT_EQ(outcome.out.find("Reserved"), std::string::npos);
}

// A default record must be listed just like a file of zero bytes: empty texts, zeros for the
// numbers and the fixed pictures for the dates.
TEST_F(User_Record, fresh_record_lists_zero_everywhere) {
    const Outcome outcome = Capture([] { Put_User_Record(WC_User_Record{}); });
    Values zero;
    zero.zero = true;
    EXPECT_EQ(outcome.failure, "");
    EXPECT_EQ(Escaped(outcome.out), Escaped(Craft(User_Fields, zero).listing));
}

// Writing a record that was not read from a file creates the file, with the fields at zero and
// Reserved included.
TEST_F(User_Record, fresh_record_written_is_733_zero_bytes) {
    const Outcome outcome = Capture([] { Write_User_Record(WC_User_Record{}, "New.Bin"); });
    EXPECT_EQ(outcome.failure, "");
    EXPECT_EQ(Escaped(dir_.Read("New.Bin")), Escaped(std::string(733, '\0')));
}

TEST_F(User_Record, longer_file_read_from_its_first_733_bytes) {
    const Crafted file = Craft(User_Fields, Realistic_User());
    // 733 + 67 = 800 bytes. The read ignores the extra ones, and they are gone after the write,
    // because what is written is one record and no more.
    dir_.Write("UserRec.Bin", file.bytes + std::string(67, '\x5A'));
    const Outcome outcome = Capture([] {
        WC_User_Record record;
        Read_User_Record(record);
        Write_User_Record(record, "UserRec.Bin");
    });
    EXPECT_EQ(outcome.failure, "");
    EXPECT_EQ(Escaped(dir_.Read("UserRec.Bin")), Escaped(file.bytes));
}

TEST_F(User_Record, balance_lowered_changes_only_its_four_bytes) {
    const Crafted file = Craft(User_Fields, Realistic_User());
    // Pins the starting point: 10000 is 0x2710, stored 10 27 00 00 at offset 662. The lowered
    // balance of 9750 is 0x2616, stored 16 26 00 00.
    ASSERT_EQ(file.bytes.substr(662, 4), std::string("\x10\x27\x00\x00", 4));
    dir_.Write("UserRec.Bin", file.bytes);
    const Outcome outcome = Capture([] {
        WC_User_Record record;
        Read_User_Record(record);
        record.SubscriptionBalance = static_cast<WC_Long_Integer>(
            static_cast<std::int32_t>(record.SubscriptionBalance) - 250);
        Write_User_Record(record, "UserRec.Bin");
    });
    EXPECT_EQ(outcome.failure, "");
    // Starts from the bytes of the file and replaces four of them, so a change to one of the other
    // 729 would show.
    std::string expected = file.bytes;
    expected.replace(662, 4, std::string("\x16\x26\x00\x00", 4));
    EXPECT_EQ(Escaped(dir_.Read("UserRec.Bin")), Escaped(expected));
}

struct Read_Failure {
    const char* name;
    std::function<void(Temp_Dir&, std::string&)> damage; // the crafted bytes, or the directory
    std::string failure;
    std::string out;
    std::vector<std::string> updated;   // fields that hold the file's value afterwards
    std::vector<std::string> unchanged; // fields that keep the sentinel's (all, when empty)
};

// Test names show the case, not the bytes of the object.
void PrintTo(const Read_Failure& c, std::ostream* os) {
    *os << c.name;
}

class User_Record_Read : public In_Scratch_Dir,
                         public ::testing::WithParamInterface<Read_Failure> {};

// Gives a field by name as text, a date-time as day/seconds, so that the test can compare fields
// of different types in one loop. A name that is not handled here throws, so a new case with
// another field needs a line of its own.
std::string Field_Image(const WC_User_Record& r, const std::string& name) {
    if (name == "Unknown3") return std::to_string(static_cast<int>(r.Unknown3));
    if (name == "LinesPerPage") return std::to_string(static_cast<int>(r.LinesPerPage));
    if (name == "LastCall")
        return std::to_string(static_cast<int>(r.LastCall.Date)) + "/" +
               std::to_string(static_cast<int>(r.LastCall.Time));
    if (name == "LastNewFiles")
        return std::to_string(static_cast<int>(r.LastNewFiles.Date)) + "/" +
               std::to_string(static_cast<int>(r.LastNewFiles.Time));
    if (name == "MsgsWritten") return std::to_string(static_cast<int>(r.MsgsWritten));
    if (name == "Uploads") return std::to_string(static_cast<int>(r.Uploads));
    if (name == "MinutesLogged") return std::to_string(static_cast<int>(r.MinutesLogged));
    if (name == "SubscriptionBalance")
        return std::to_string(static_cast<int>(r.SubscriptionBalance));
    if (name == "NetmailBalance") return std::to_string(static_cast<int>(r.NetmailBalance));
    throw std::runtime_error("no image for " + name);
}

TEST_P(User_Record_Read, fails_and_updates_only_the_fields_before) {
    const auto& c = GetParam();
    const std::string good_bytes = Craft(User_Fields, Realistic_User()).bytes;
    dir_.Write("UserRec.Bin", good_bytes);
    WC_User_Record good; // what the undamaged file gives, field by field
    // The values expected of the updated fields come from this read, so the test stops here if it
    // fails.
    ASSERT_EQ(Capture([&] { Read_User_Record(good); }).failure, "");

    std::filesystem::remove("UserRec.Bin"); // the next read drops what the kit kept of this one
    std::string bytes = good_bytes;
    c.damage(dir_, bytes);
    // Empty bytes mean that the case wants no file, or has put something of its own under that
    // name, so nothing is written over it.
    if (!bytes.empty()) dir_.Write("UserRec.Bin", bytes);

    WC_User_Record record = Sentinel_User();
    const Outcome outcome = Capture([&] { Read_User_Record(record); });
    EXPECT_EQ(outcome.failure, c.failure);
    EXPECT_EQ(Escaped(outcome.out), Escaped(c.out));
    // A case without field lists fails before the first field is decoded, so the whole record must
    // still equal the sentinel.
    if (c.updated.empty() && c.unchanged.empty()) {
        EXPECT_TRUE(record == Sentinel_User()) << "the record was touched";
    }
    // Decoding goes in file order and stores as it goes: fields before the bad one hold the file's
    // values, and the bad one and those after it keep the sentinel's.
    for (const auto& name : c.updated)
        EXPECT_EQ(Field_Image(record, name), Field_Image(good, name)) << name;
    for (const auto& name : c.unchanged)
        EXPECT_EQ(Field_Image(record, name), Field_Image(Sentinel_User(), name)) << name;
}

// Makes a damage function that overwrites bytes at a position inside a named field. The
// replacement is as long as what it replaces, so the record keeps its 733 bytes and does not fail
// as too short. The captures are copies, because the function runs after Patch has returned.
auto Patch(const char* field, int at, std::string with) {
    return [=](Temp_Dir&, std::string& bytes) {
        bytes.replace(static_cast<std::size_t>(Find(User_Fields, field).offset + at), with.size(),
                      with);
    };
}

// Trouble with the file itself leaves the record alone. Damage inside the file stops the decoding
// at that field: when MsgsWritten at 628 fails, Unknown3 at 627 is updated and Uploads at 630 is
// not. A date-time is stored whole or not at all, so a bad time in LastCall leaves the old date
// there too.
const Read_Failure Read_Failures[] = {
    {"missing_file", [](Temp_Dir&, std::string& b) { b.clear(); }, "name_error", "", {}, {}},
    {"short_file", [](Temp_Dir&, std::string& b) { b.resize(732); }, "end_error", "", {}, {}},
    {"empty_file",
     [](Temp_Dir& d, std::string& b) {
         // Emptied so that the test does not write a record over the empty file made by the next
         // statement.
         b.clear();
         d.Write("UserRec.Bin", "");
     },
     "end_error",
     "",
     {},
     {}},
    {"a_directory",
     [](Temp_Dir& d, std::string& b) {
         b.clear();
         std::filesystem::create_directory(d.File("UserRec.Bin"));
     },
     "use_error",
     "",
     {},
     {}},
#ifndef _WIN32 // Windows has no FIFOs in its file system
    // Nobody writes to it: opening or reading it must not wait for a writer.
    {"a_fifo",
     [](Temp_Dir& d, std::string& b) {
         b.clear();
         ASSERT_EQ(::mkfifo(d.File("UserRec.Bin").c_str(), 0644), 0);
     },
     "use_error",
     "",
     {},
     {}},
#endif
    {"integer_high_byte",
     Patch("MsgsWritten", 1, "\x80"),
     "numeric_error",
     Integer_Line,
     {"Unknown3", "LastCall"},
     {"MsgsWritten", "Uploads", "SubscriptionBalance"}},
    {"negative_balance",
     Patch("SubscriptionBalance", 0, "\xFF\xFF\xFF\xFF"),
     "numeric_error",
     "",
     {"MsgsWritten", "MinutesLogged"},
     {"SubscriptionBalance", "NetmailBalance"}},
    {"last_call_time_past_midnight",
     Patch("LastCall", 2, std::string("\x80\x51\x01\x00", 4)),
     "constraint_error",
     "",
     {"LinesPerPage"},
     {"LastCall", "MsgsWritten"}},
    {"last_new_files_time_past_midnight",
     Patch("LastNewFiles", 2, std::string("\xFF\xFF\x01\x00", 4)),
     "constraint_error",
     "",
     {"LinesPerPage", "LastCall"},
     {"LastNewFiles", "Unknown3"}},
};

INSTANTIATE_TEST_SUITE_P(Table, User_Record_Read, ::testing::ValuesIn(Read_Failures),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(User_Record, unreadable_file_is_a_use_error) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no write-only files: no attribute stops a read";
#endif
    dir_.Write("UserRec.Bin", std::string(733, '\0'));
    // Mode 0200 lets the owner write but not read, so the file exists with the right size and
    // still cannot be opened for reading.
    Set_Mode(dir_.File("UserRec.Bin"), 0200);
    if (Privileged()) GTEST_SKIP() << "running as root: file permissions do not stop a read";
    WC_User_Record record = Sentinel_User();
    const Outcome outcome = Capture([&] { Read_User_Record(record); });
    EXPECT_EQ(outcome.failure, "use_error");
    EXPECT_TRUE(record == Sentinel_User());
}

TEST_F(User_Record, text_field_longer_than_its_capacity_fails_in_the_listing) {
    Values v = Realistic_User();
    std::string bytes = Craft(User_Fields, v).bytes;
    // Offset 4 is the length byte of Name. Reading accepts it and keeps it as stored; the length
    // is checked later, when the text is displayed.
    bytes[4] = static_cast<char>(200); // Name holds 25
    dir_.Write("UserRec.Bin", bytes);
    WC_User_Record record;
    ASSERT_EQ(Capture([&] { Read_User_Record(record); }).failure, "");
    const Outcome outcome = Capture([&] { Put_User_Record(record); });
    EXPECT_EQ(outcome.failure, "constraint_error");
    EXPECT_EQ(outcome.message, "Value 200 out of range 0..25");
    const std::string listing = Craft(User_Fields, v).listing;
    // The lines before Name are whole. Then come the label and the 25 positions of the field,
    // written before the failure: ALICE SMITH and the 14 old characters from byte 4 + 1 + 11 = 16
    // on.
    const std::string before = listing.substr(0, listing.find("Name...."));
    EXPECT_EQ(Escaped(outcome.out),
              Escaped(before + "Name...........:  ALICE SMITH" + Shown(bytes.substr(16, 14))));
}

// ---- Writing the user record under failure ------------------------------------------------------

struct Write_Failure {
    const char* name;
    std::function<void(WC_User_Record&)> spoil;   // the record to write
    std::function<std::string(Temp_Dir&)> target; // sets the scene; gives the name to write
    std::string failure;
    bool needs_permissions;               // only meaningful when permissions can stop us
    const char* not_on_windows = nullptr; // why the case means nothing there
};

void PrintTo(const Write_Failure& c, std::ostream* os) {
    *os << c.name;
}

class User_Record_Write : public In_Scratch_Dir,
                          public ::testing::WithParamInterface<Write_Failure> {};

// Puts a good record at the target, so that a refused write can be seen to leave its content
// alone.
std::string Existing(Temp_Dir& d) {
    d.Write("UserRec.Bin", Craft(User_Fields, Realistic_User()).bytes);
    return "UserRec.Bin";
}

// Every path under the directory with what it holds ("<dir>" for a directory, "<other>" for
// anything else that is not a plain file, which reading might block on).
std::map<std::string, std::string> Snapshot(const Temp_Dir& dir) {
    // Keyed by path, so comparing two snapshots finds files that were added, removed or changed.
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.Path())) {
        const std::string path = entry.path().string();
        files[path] = entry.is_directory()      ? "<dir>"
                      : entry.is_regular_file() ? test_support::Read_File(path)
                                                : "<other>";
    }
    return files;
}

// Nothing reaches the disk: the scratch directory holds afterwards exactly what it held
// before, byte for byte, and no temporary file is left.
TEST_P(User_Record_Write, leaves_every_file_as_it_was) {
    const auto& c = GetParam();
    // The record comes from a real read. The file is then removed and the tie to it dropped, so
    // that the write under test goes by the name the case supplies.
    dir_.Write("UserRec.Bin", Craft(User_Fields, Realistic_User()).bytes);
    WC_User_Record record;
    ASSERT_EQ(Capture([&] { Read_User_Record(record); }).failure, "");
    std::filesystem::remove("UserRec.Bin");
    Forget_The_Read();
#ifdef _WIN32
    if (c.not_on_windows != nullptr) GTEST_SKIP() << c.not_on_windows;
#endif
    c.spoil(record);
    // Builds the scene, so it must run before the first snapshot, or the files it makes would
    // count as changes by the write.
    const std::string name = c.target(dir_);
    if (c.needs_permissions && Privileged())
        GTEST_SKIP() << "running as root: permissions do not stop a write";

    const auto before = Snapshot(dir_);
    const Outcome outcome = Capture([&] { Write_User_Record(record, name); });
    EXPECT_EQ(outcome.failure, c.failure);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(Snapshot(dir_), before);
}

// Leaves the record valid, so that the failure can come from the target alone.
void No_Spoil(WC_User_Record&) {}

// The values are checked before the path is tried: a negative TimeLeft together with a directory
// that does not exist gives numeric_error, not name_error. A path that leads nowhere is a
// name_error, while a target that is there but cannot take the record, or a directory that refuses
// a new file, is a use_error.
const Write_Failure Write_Failures[] = {
    {"negative_integer_last_field", [](auto& r) { r.TCMaxAttachSize = WC_Integer_Type{-1}; },
     Existing, "numeric_error", false},
    {"negative_balance", [](auto& r) { r.SubscriptionBalance = WC_Long_Integer{-250}; }, Existing,
     "numeric_error", false},
    {"negative_user_id_new_file", [](auto& r) { r.UserID = WC_Long_Integer{-1}; },
     [](Temp_Dir&) { return std::string("UserRec.Bin"); }, "numeric_error", false},
    {"negative_time_of_last_call", [](auto& r) { r.LastCall.Time = WC_Time{-1}; }, Existing,
     "numeric_error", false},
    {"negative_field_found_before_the_path_is_tried",
     [](auto& r) { r.TimeLeft = WC_Integer_Type{-7}; },
     [](Temp_Dir&) { return std::string("nowhere/UserRec.Bin"); }, "numeric_error", false},
    {"text_field_of_another_capacity", [](auto& r) { r.Name = WC_String(10); }, Existing,
     "constraint_error", false},
    {"missing_directory", No_Spoil, [](Temp_Dir&) { return std::string("nowhere/UserRec.Bin"); },
     "name_error", false},
    {"path_through_a_file", No_Spoil,
     [](Temp_Dir& d) {
         // The first part of the path is made a plain file, so the path cannot go on through it as
         // it would through a directory.
         Existing(d);
         return std::string("UserRec.Bin/UserRec.Bin");
     },
     "name_error", false},
    {"empty_name", No_Spoil, [](Temp_Dir&) { return std::string(); }, "name_error", false},
    {"target_is_a_directory", No_Spoil,
     [](Temp_Dir& d) {
         std::filesystem::create_directory(d.File("UserRec.Bin"));
         // A file inside the directory gives the snapshots something to compare, should the write
         // empty or replace the directory.
         d.Write("UserRec.Bin/inside", "keep");
         return std::string("UserRec.Bin");
     },
     "use_error", false},
#ifndef _WIN32 // Windows has no FIFOs in its file system
    {"target_is_a_fifo", No_Spoil,
     [](Temp_Dir& d) {
         EXPECT_EQ(::mkfifo(d.File("UserRec.Bin").c_str(), 0644), 0);
         return std::string("UserRec.Bin");
     },
     "use_error", false},
#endif
    {"new_file_in_a_directory_without_write_permission", No_Spoil,
     [](Temp_Dir& d) {
         std::filesystem::create_directory(d.File("locked"));
         // Mode 0500 lets the owner list and enter the directory but create nothing in it.
         Set_Mode(d.File("locked"), 0500);
         return std::string("locked/UserRec.Bin");
     },
     "use_error", true, "a folder's read-only attribute does not stop new files in it on Windows"},
    {"read_only_file", No_Spoil,
     [](Temp_Dir& d) {
         Existing(d);
         Set_Mode(d.File("UserRec.Bin"), 0444);
         return std::string("UserRec.Bin");
     },
     "use_error", true},
};

INSTANTIATE_TEST_SUITE_P(Table, User_Record_Write, ::testing::ValuesIn(Write_Failures),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(User_Record, write_keeps_the_permissions_of_the_file_it_replaces) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no file modes and no umask (owners and access lists are "
                    "compared there instead)";
#endif
    const Crafted file = Craft(User_Fields, Realistic_User());
    dir_.Write("UserRec.Bin", file.bytes);
    WC_User_Record record;
    ASSERT_EQ(Capture([&] { Read_User_Record(record); }).failure, "");
    // Zeros take the place of the record just read, so that the comparison below can tell whether
    // the write happened.
    dir_.Write("UserRec.Bin", std::string(733, '\0'));
    Set_Mode(dir_.File("UserRec.Bin"), 0640);

    // The umask belongs to the whole process, so the old one is kept and put back as soon as the
    // two writes are done. One write goes to an existing file, the other makes a new one, and the
    // umask matters for the new one.
    const mode_t saved = ::umask(027);
    const Outcome outcome = Capture([&] {
        Write_User_Record(record, "UserRec.Bin");
        Write_User_Record(record, "Fresh.Bin");
    });
    ::umask(saved);
    EXPECT_EQ(outcome.failure, "");
    struct stat info {};
    ASSERT_EQ(::stat(dir_.File("UserRec.Bin").c_str(), &info), 0);
    // The mask drops the file type and keeps the permission bits together with the set-id and
    // sticky bits.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(dir_.Read("UserRec.Bin"), file.bytes);
    ASSERT_EQ(::stat(dir_.File("Fresh.Bin").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u); // 0666 less the umask 027
    EXPECT_EQ(dir_.Read("Fresh.Bin"), file.bytes);
}

TEST_F(User_Record, write_through_a_link_replaces_the_file_it_points_at) {
#ifdef _WIN32
    if (!Can_Make_Symlinks()) GTEST_SKIP() << No_Symlinks;
#endif
    std::filesystem::create_directory("real");
    // The target is filled with ones and the record written is all zeros, so the content shows
    // whether the write went through the link.
    dir_.Write("real/UserRec.Bin", std::string(733, '\x01'));
    // The path stored in a link is taken relative to the directory the link stands in, here the
    // scratch directory.
    std::filesystem::create_symlink("real/UserRec.Bin", "UserRec.Bin");
    const Outcome outcome = Capture([] { Write_User_Record(WC_User_Record{}, "UserRec.Bin"); });
    EXPECT_EQ(outcome.failure, "");
    // A write that renamed a new file over the link would leave a plain file under this name and
    // the old bytes in real.
    EXPECT_TRUE(std::filesystem::is_symlink("UserRec.Bin"));
    EXPECT_EQ(dir_.Read("real/UserRec.Bin"), std::string(733, '\0'));
    EXPECT_EQ(dir_.Names(), (std::vector<std::string>{"UserRec.Bin", "real"}));
}

// A link to a file that is not there yet: writing through it creates that file, as an open of
// the link would.
TEST_F(User_Record, write_through_a_dangling_link_creates_the_file_it_names) {
#ifdef _WIN32
    if (!Can_Make_Symlinks()) GTEST_SKIP() << No_Symlinks;
#endif
    std::filesystem::create_directory("real");
    // The directory exists but the file does not, so the record has to be created inside real
    // while the link stays as it is.
    std::filesystem::create_symlink("real/UserRec.Bin", "UserRec.Bin");
    const Outcome outcome = Capture([] { Write_User_Record(WC_User_Record{}, "UserRec.Bin"); });
    EXPECT_EQ(outcome.failure, "");
    EXPECT_TRUE(std::filesystem::is_symlink("UserRec.Bin"));
    EXPECT_EQ(dir_.Read("real/UserRec.Bin"), std::string(733, '\0'));
    EXPECT_EQ(dir_.Names(), (std::vector<std::string>{"UserRec.Bin", "real"}));
}

// The report's second line says what is wrong with the file, in words, before the place.
TEST_F(User_Record, failures_a_newcomer_meets_first_say_what_is_wrong) {
    struct Case {
        const char* name;
        // Prepares the directory, outside Capture; the action then runs inside it, so the failure
        // recorded is the action's own.
        std::function<void()> scene;
        std::function<void()> action;
        std::string failure, message;
    };
    const auto read_user = [] {
        WC_User_Record record;
        Read_User_Record(record);
    };
    const auto read_config = [] {
        WC_Config_Record record;
        Read_Config_Record(record);
    };
    // A message names the file and, when it is too short, gives both the size found and the size
    // needed, such as 100 against 733. An empty file is worded like any other short one.
    const Case cases[] = {
        {"short record", [&] { dir_.Write("UserRec.Bin", std::string(100, 'x')); }, read_user,
         "end_error", "UserRec.Bin holds 100 bytes; a user record has 733"},
        {"empty record", [&] { dir_.Write("UserRec.Bin", ""); }, read_user, "end_error",
         "UserRec.Bin holds 0 bytes; a user record has 733"},
        {"missing record", [] {}, read_user, "name_error",
         "UserRec.Bin is not in the working directory"},
        {"short configuration", [&] { dir_.Write("MakeWild.Dat", std::string(10, 'x')); },
         read_config, "end_error", "MakeWild.Dat holds 10 bytes; a configuration record has 4561"},
        {"missing conferences", [] {}, [] { List_Conferences(); }, "name_error",
         "ConfDesc.Dat is not in the working directory"},
        {"record that is a directory",
         [] { std::filesystem::create_directory("UserRec.Bin"); },
         [] { Write_User_Record(WC_User_Record{}, "UserRec.Bin"); }, "use_error",
         "UserRec.Bin is not a plain file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.scene();
        const Outcome outcome = Capture(c.action);
        EXPECT_EQ(outcome.failure, c.failure);
        EXPECT_EQ(outcome.message, c.message);
        // remove_all accepts a plain file, a directory or nothing at all, so the next case starts
        // without either file whatever this one made.
        std::filesystem::remove_all("UserRec.Bin");
        std::filesystem::remove_all("MakeWild.Dat");
    }
}

// A record the gate's user may not write is refused in those words, naming that user and the
// way out, before anything changes.
TEST_F(User_Record, read_only_record_is_refused_in_words) {
    if (Privileged()) GTEST_SKIP() << "running as root: permissions do not stop a write";
    dir_.Write("UserRec.Bin", Craft(User_Fields, Realistic_User()).bytes);
    // Mode 0444 still allows the read below, so the refusal comes from the write.
    Set_Mode("UserRec.Bin", 0444);
    WC_User_Record record;
    ASSERT_EQ(Capture([&] { Read_User_Record(record); }).failure, "");
    const Outcome outcome = Capture([&] { Write_User_Record(record, "UserRec.Bin"); });
    EXPECT_EQ(outcome.failure, "use_error");
    // The middle of the message depends on which user runs the test, so the fixed pieces around it
    // are checked one by one.
    EXPECT_EQ(outcome.message.rfind("UserRec.Bin may not be written by this user (", 0), 0u)
        << outcome.message;
    EXPECT_NE(outcome.message.find("): let "), std::string::npos) << outcome.message;
    EXPECT_NE(outcome.message.find(", or run the program as a user who may"), std::string::npos)
        << outcome.message;
#ifndef _WIN32
    if (::geteuid() == 65534) { // the test script's unprivileged run
        EXPECT_NE(outcome.message.find(" (nobody): let nobody write it"), std::string::npos)
            << outcome.message;
    }
#endif
    EXPECT_EQ(dir_.Read("UserRec.Bin"), Craft(User_Fields, Realistic_User()).bytes);
}

// While the caller answers, someone who may write the node directory moves the record aside and
// points its name at another caller's record (or puts a new file there). Writing the record back
// to the name it was read by charges the file that was read, in place; the other record is never
// written.
TEST_F(User_Record, write_charges_the_file_that_was_read_when_its_name_now_leads_elsewhere) {
    const std::string bytes = Craft(User_Fields, Realistic_User()).bytes;
    dir_.Write("UserRec.Bin", bytes);
    dir_.Write("other.bin", "another caller's record");
    WC_User_Record record;
    // The bytes expected of the charged record: the four of the balance become zero, matching the
    // balance set on the record in the loop.
    const std::string charged = [&] {
        std::string b = bytes;
        b.replace(static_cast<std::size_t>(Find(User_Fields, "SubscriptionBalance").offset), 4,
                  std::string(4, '\0'));
        return b;
    }();

    struct Swap {
        const char* name;
        std::function<void()> swap;
        // Marks the case that needs a symbolic link, which a Windows machine may not be able to
        // make.
        bool symbolic;
    };
    for (const Swap& c :
         {Swap{"a link to another record",
               [] { std::filesystem::create_symlink("other.bin", "UserRec.Bin"); }, true},
          Swap{"a hard link to another record",
               [] { std::filesystem::create_hard_link("other.bin", "UserRec.Bin"); }, false},
          Swap{"a new file of that name",
               [] { std::filesystem::copy_file("other.bin", "UserRec.Bin"); }, false}}) {
        SCOPED_TRACE(c.name);
#ifdef _WIN32
        if (c.symbolic && !Can_Make_Symlinks()) continue; // as in the tests above
#endif
        // The name read is moved aside, or removed (the record keeps its other name).
        for (const bool moved : {true, false}) {
            SCOPED_TRACE(moved ? "moved aside" : "removed");
            dir_.Write("kept.bin", bytes);
            std::filesystem::remove("UserRec.Bin");
            // kept.bin is a second name of the same file. Through it the test can look at the
            // record that was read after UserRec.Bin has been moved, removed or replaced.
            std::filesystem::create_hard_link("kept.bin", "UserRec.Bin");
            ASSERT_EQ(Capture([&] { Read_User_Record(record); }).failure, "");
            record.SubscriptionBalance = WC_Long_Integer{0};
            // Both branches free the name for the swap, while the file that was read lives on
            // under kept.bin.
            if (moved)
                std::filesystem::rename("UserRec.Bin", "aside.bin");
            else
                std::filesystem::remove("UserRec.Bin");
            c.swap();
            // UserRec.Bin now leads to the other content, yet the write must reach the file that
            // was read. The read therefore has to remember the file itself and not just its name.
            EXPECT_EQ(Capture([&] { Write_User_Record(record, "UserRec.Bin"); }).failure, "");
            EXPECT_EQ(Escaped(dir_.Read("kept.bin")), Escaped(charged));
            EXPECT_EQ(dir_.Read("other.bin"), "another caller's record");
            EXPECT_EQ(dir_.Read("UserRec.Bin"), "another caller's record");
            // Clears the names for the next round. Where nothing was moved there is no aside.bin,
            // and removing a missing file does nothing.
            std::filesystem::remove("UserRec.Bin");
            std::filesystem::remove("aside.bin");
        }
    }
}

// A program that moves to another directory after the read means the record there by the same
// name: that one is written, and the one read stays as it was.
TEST_F(User_Record, write_after_a_change_of_directory_goes_by_the_name_there) {
    const std::string bytes = Craft(User_Fields, Realistic_User()).bytes;
    dir_.Write("UserRec.Bin", bytes);
    std::filesystem::create_directory("elsewhere");
    // Differs from the record in content and size, so it is plain afterwards which of the two
    // files was written.
    dir_.Write("elsewhere/UserRec.Bin", "another node's record");
    WC_User_Record record;
    ASSERT_EQ(Capture([&] { Read_User_Record(record); }).failure, "");
    // From here on the same relative name means another file, and the tie made by the read must
    // not carry over to it.
    std::filesystem::current_path("elsewhere");
    const Outcome outcome = Capture([&] { Write_User_Record(record, "UserRec.Bin"); });
    // The checks below use names relative to the scratch directory, so the test goes back there
    // first.
    std::filesystem::current_path(dir_.Path());
    EXPECT_EQ(outcome.failure, "");
    EXPECT_EQ(Escaped(dir_.Read("elsewhere/UserRec.Bin")), Escaped(bytes));
    EXPECT_EQ(Escaped(dir_.Read("UserRec.Bin")), Escaped(bytes));
    // A link count of 1 shows that the file that was read has been left with no additional name.
    EXPECT_EQ(test_support::Identity_Of("UserRec.Bin").links, 1u);
}

// A record that was removed while the caller answered (the BBS wrote a new one over its name)
// is no record any more: charging it would reach no one, and the new one is not the one shown.
TEST_F(User_Record, write_of_a_record_removed_since_it_was_read_fails_and_writes_nothing) {
    dir_.Write("UserRec.Bin", Craft(User_Fields, Realistic_User()).bytes);
    WC_User_Record record;
    ASSERT_EQ(Capture([&] { Read_User_Record(record); }).failure, "");
    // This was the file's one name, so unlike the test with kept.bin no name of the record that
    // was read is left. The write has to fail even though a file called UserRec.Bin exists again.
    std::filesystem::remove("UserRec.Bin");
    dir_.Write("UserRec.Bin", "the BBS's new record");
    const Outcome outcome = Capture([&] { Write_User_Record(record, "UserRec.Bin"); });
    EXPECT_EQ(outcome.failure, "use_error");
    EXPECT_EQ(outcome.message, "UserRec.Bin was removed while it was in use");
    EXPECT_EQ(dir_.Read("UserRec.Bin"), "the BBS's new record");
    EXPECT_EQ(dir_.Names(), std::vector<std::string>{"UserRec.Bin"});
}

// The record as the caller's charge leaves it: the crafted one with 250 cents less.
struct Charged {
    WC_User_Record record;
    std::string bytes; // what the file must hold afterwards
};

// In the current directory; leaves no file behind.
Charged Charge_Of_250() {
    const std::string bytes = Craft(User_Fields, Realistic_User()).bytes;
    test_support::Write_File("UserRec.Bin", bytes);
    Charged charged;
    // EXPECT and not ASSERT, because an ASSERT can leave only a function that returns nothing, and
    // this one returns a value.
    EXPECT_EQ(Capture([&] { Read_User_Record(charged.record); }).failure, "");
    std::filesystem::remove("UserRec.Bin");
    // A read that fails ties the record in memory to no file: the writes below go by name.
    EXPECT_EQ(Capture([&] { WC_User_Record ignored; Read_User_Record(ignored); }).failure,
              "name_error");
    // 10000 - 250 = 9750, which is 0x2616. The four bytes replaced below are that number, low byte
    // first.
    charged.record.SubscriptionBalance = static_cast<WC_Long_Integer>(
        static_cast<std::int32_t>(charged.record.SubscriptionBalance) - 250);
    charged.bytes = bytes;
    charged.bytes.replace(static_cast<std::size_t>(Find(User_Fields, "SubscriptionBalance").offset),
                          4, std::string("\x16\x26\x00\x00", 4));
    return charged;
}

#ifndef _WIN32
// A failing stat marks the test as failed but does not stop it. Symbolic links are followed, so
// the details are those of the file a link leads to.
struct stat Stat_Of(const std::string& name) {
    struct stat info {};
    EXPECT_EQ(::stat(name.c_str(), &info), 0) << name;
    return info;
}
#endif

// Every name of the record must see the charge: a new file renamed over one name would leave
// the others holding the old balance.
TEST_F(User_Record, write_reaches_every_hard_link_of_the_record) {
    const Charged charged = Charge_Of_250();
    dir_.Write("master.bin", std::string(800, '\x01')); // longer than a record: cut to 733
    Set_Mode("master.bin", 0640);
    // Both names lead to one file, so a charge written in place appears under both.
    std::filesystem::create_hard_link("master.bin", "UserRec.Bin");
#ifndef _WIN32
    // Noted before the write, to show afterwards that the same file was changed and no new one was
    // put in its place.
    const ino_t inode = Stat_Of("master.bin").st_ino;
#endif

    const Outcome outcome = Capture([&] { Write_User_Record(charged.record, "UserRec.Bin"); });
    EXPECT_EQ(outcome.failure, "");
    EXPECT_EQ(Escaped(dir_.Read("UserRec.Bin")), Escaped(charged.bytes));
    EXPECT_EQ(Escaped(dir_.Read("master.bin")), Escaped(charged.bytes));
    const test_support::File_Identity identity = test_support::Identity_Of("UserRec.Bin");
    EXPECT_TRUE(identity.Same_File(test_support::Identity_Of("master.bin")));
    // Had the write put a new file under UserRec.Bin, that name and master.bin would each lead to
    // a file with a single link.
    EXPECT_EQ(identity.links, 2u);
#ifndef _WIN32 // Windows has no inode numbers in stat, nor modes
    const struct stat info = Stat_Of("UserRec.Bin");
    EXPECT_EQ(info.st_ino, inode);
    EXPECT_EQ(info.st_nlink, 2u);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
#endif
    EXPECT_EQ(dir_.Names(), (std::vector<std::string>{"UserRec.Bin", "master.bin"}));
}

// The door's user may write the record but not create a file beside it: no second copy can be
// made, so the record itself takes the charge.
TEST_F(User_Record, record_in_a_directory_without_write_permission_is_charged_in_place) {
#ifdef _WIN32
    GTEST_SKIP() << "a folder's read-only attribute does not stop new files in it on Windows";
#endif
    if (Privileged()) GTEST_SKIP() << "running as root: permissions do not stop a write";
    const Charged charged = Charge_Of_250();
    std::filesystem::create_directory("locked");
    // The record has to be made now, before the next statement closes the directory to new files.
    dir_.Write("locked/UserRec.Bin", std::string(733, '\x01'));
    Set_Mode("locked", 0500);
    const Outcome outcome =
        Capture([&] { Write_User_Record(charged.record, "locked/UserRec.Bin"); });
    EXPECT_EQ(outcome.failure, "");
    EXPECT_EQ(Escaped(dir_.Read("locked/UserRec.Bin")), Escaped(charged.bytes));
    // Gives the write permission back, without which an ordinary user could not remove the record
    // from the directory later.
    Set_Mode("locked", 0700);
    // One entry, the record itself: no second file was left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("locked"),
                            std::filesystem::directory_iterator()),
              1);
}

#ifndef _WIN32 // owners, groups and set-id users: POSIX's (Windows compares access lists)
TEST_F(User_Record, write_as_root_keeps_the_owner_and_group_of_the_record) {
    if (!Privileged()) GTEST_SKIP() << "only root can give the record to another user";
    const Charged charged = Charge_Of_250();
    dir_.Write("UserRec.Bin", std::string(733, '\0'));
    // 65534 is neither the user nor the group of root, so a replacement made by root would not
    // carry them unless the write passes them on.
    ASSERT_EQ(::chown("UserRec.Bin", 65534, 65534), 0);
    ::chmod("UserRec.Bin", 0664);

    const Outcome outcome = Capture([&] { Write_User_Record(charged.record, "UserRec.Bin"); });
    EXPECT_EQ(outcome.failure, "");
    EXPECT_EQ(Escaped(dir_.Read("UserRec.Bin")), Escaped(charged.bytes));
    const struct stat info = Stat_Of("UserRec.Bin");
    EXPECT_EQ(info.st_uid, 65534u);
    EXPECT_EQ(info.st_gid, 65534u);
    EXPECT_EQ(info.st_mode & 07777, 0664u);
    EXPECT_EQ(dir_.Names(), std::vector<std::string>{"UserRec.Bin"});
}

// Runs body in a child process as the unprivileged user 65534 with no other groups; gives the
// child's exit status, or -1.
int As_Unprivileged_User(const std::function<int()>& body) {
    // Giving up root cannot be undone, so it happens in a child process and the test process keeps
    // its privileges.
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    // The child must not return into googletest, or the rest of the tests would run in it as well.
    // It leaves through _exit, which also skips the exit handlers inherited from the parent.
    if (pid == 0) {
        // 100 means that the privileges could not be given up and 101 that the body threw, which
        // keeps both apart from the 0 and 1 that the body returns below.
        int code = 100;
        // The order matters: setuid comes last, because after it the process no longer has the
        // right to change its groups.
        if (::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0) {
            try {
                code = body();
            } catch (...) {
                code = 101;
            }
        }
        ::_exit(code);
    }
    int status = 0;
    // A child ended by a signal has no exit status, so it is reported as -1, like a failed fork or
    // wait.
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// A door runs as some user of the BBS's; the record stays the BBS's whoever charges it. Where
// the new file can be made the old one's exact double it still replaces it whole.
TEST_F(User_Record, written_by_an_unprivileged_user_keeps_owner_group_and_mode) {
    if (!Privileged()) GTEST_SKIP() << "only root can set up records of other owners";
    struct Case {
        const char* name;
        uid_t uid;
        gid_t gid;
        mode_t mode;
        // Group and mode are given to the scratch directory itself. They decide whether the
        // unprivileged user may create a file there and which group a new file starts with.
        gid_t directory_group;
        mode_t directory_mode;
        bool replaced; // a new file took the old one's place
    };
    // The writing user is 65534 with the single group 65534. It cannot give a new file to owner 1
    // or to group 1, so in the first two cases the record is written in place and keeps its inode.
    // Where owner and group are its own, a new file can match the old one and replaces it.
    const Case cases[] = {
        // The finding: daemon's record, writable by the door's group.
        {"another_owner", 1, 65534, 0664, 65534, 0775, false},
        {"own_file_of_a_group_not_ours", 65534, 1, 0644, 65534, 0775, false},
        {"own_file_and_group", 65534, 65534, 0640, 65534, 0775, true},
        // New files take the directory's group there; ours is given back.
        {"own_file_in_a_set_group_directory", 65534, 65534, 0600, 1, 02777, true},
    };
    // Made while the process is root and before the directory changes hands. The child gets the
    // record through its copy of the parent's memory.
    const Charged charged = Charge_Of_250();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dir_.Write("UserRec.Bin", Craft(User_Fields, Realistic_User()).bytes);
        ASSERT_EQ(::chown("UserRec.Bin", c.uid, c.gid), 0);
        ASSERT_EQ(::chmod("UserRec.Bin", c.mode), 0);
        ASSERT_EQ(::chown(".", 0, c.directory_group), 0);
        // Comes after the chown, which may clear set-id bits; the last case depends on the one in
        // 02777.
        ASSERT_EQ(::chmod(".", c.directory_mode), 0);
        const ino_t inode = Stat_Of("UserRec.Bin").st_ino;

        const int status = As_Unprivileged_User([&] {
            const Outcome outcome =
                Capture([&] { Write_User_Record(charged.record, "UserRec.Bin"); });
            // An expectation that failed in the child would not reach the parent, so the result
            // travels in the exit status.
            return outcome.failure.empty() ? 0 : 1;
        });
        EXPECT_EQ(status, 0);
        EXPECT_EQ(Escaped(dir_.Read("UserRec.Bin")), Escaped(charged.bytes));
        const struct stat info = Stat_Of("UserRec.Bin");
        EXPECT_EQ(info.st_uid, c.uid);
        EXPECT_EQ(info.st_gid, c.gid);
        EXPECT_EQ(info.st_mode & 07777, c.mode);
        // A different inode number means that a new file took the old one's place, the same number
        // that the record was written where it stood.
        EXPECT_EQ(info.st_ino != inode, c.replaced);
        EXPECT_EQ(dir_.Names(), std::vector<std::string>{"UserRec.Bin"});
        std::filesystem::remove("UserRec.Bin");
    }
}
#endif

// ---- The configuration record ---------------------------------------------------------------

Values Realistic_Config() {
    Values v;
    v.texts = {{"SysopName", "Pat Sysop"}, {"ConsolePassword", "hidden"}, {"Id", ""}};
    // A letter of its own for each field makes a swap between neighbours visible.
    // FlexEventForceTime gets the last second of a day, and MWFlags the largest value its type can
    // hold.
    v.numbers = {{"ExtLTR_01", 'A'},     {"ExtLTR_02", 'B'},    {"ExtLTR_03", 'C'},
                 {"ExtLTR_04", 'D'},     {"ExtLTR_05", 'E'},    {"ExtLTR_06", 'F'},
                 {"ExtLTR_07", 'G'},     {"ExtLTR_08", 'H'},    {"ExtLTR_09", 'I'},
                 {"ExtLTR_10", 'J'},     {"MaxFileAreas", 256}, {"FlexEventForceTime", 86399},
                 {"MWFlags", 2147483647}};
    return v;
}

using Config_Record = In_Scratch_Dir;

TEST_F(Config_Record, read_and_listed) {
    const Crafted file = Craft(Config_Fields, Realistic_Config());
    // One file of exactly one record and one that goes on after it: what follows byte 4561 must
    // not change the result.
    for (const std::size_t size : {4561u, 5000u}) {
        SCOPED_TRACE(size);
        std::string bytes = file.bytes;
        // Changes nothing for 4561; for 5000 it adds 439 bytes of 0x77.
        bytes.resize(size, '\x77');
        dir_.Write("MakeWild.Dat", bytes);
        WC_Config_Record record;
        const Outcome outcome = Capture([&] {
            Read_Config_Record(record);
            Put_Config_Record(record);
        });
        EXPECT_EQ(outcome.failure, "");
        EXPECT_EQ(Escaped(outcome.out), Escaped(file.listing));
        EXPECT_EQ(static_cast<int>(record.FlexEventForceTime), 86399);
        // The crafted file holds bytes other than zero in these places, yet the record must equal
        // a default one there: the fields are listed by label while their content is not taken
        // over.
        EXPECT_TRUE(record.ModemProfile == WC_Modem_Profile()) << "not read from the file";
        EXPECT_TRUE(record.ExtName == WC_Config_Record().ExtName) << "not read from the file";
    }
    // These lines are looked for in the crafted listing, which was just shown to equal the output,
    // so they guard the generator and the display together.
    for (const char* line :
         {"\r\nExtLTR_01.............:  A\r\nExtLTR_02.............:  B\r\n",
          "\r\nExtLTR_10.............:  J\r\n", "\r\nExtName...............:  \r\n",
          "\r\nMaxFileAreas..........:     256\r\n", "\r\nConsolePassword.......:  ******\r\n",
          "\r\nId....................:  \r\n", "\r\nModemProfile..........:  \r\n"})
        EXPECT_NE(file.listing.find(line), std::string::npos) << Escaped(line);
}

TEST_F(Config_Record, fresh_record_lists_zero_everywhere) {
    Values zero;
    zero.zero = true;
    const Crafted file = Craft(Config_Fields, zero);
    const Outcome outcome = Capture([] { Put_Config_Record(WC_Config_Record{}); });
    EXPECT_EQ(outcome.failure, "");
    // A character field holding NUL shows the NUL itself.
    EXPECT_EQ(Escaped(outcome.out), Escaped(file.listing));
}

struct Config_Failure {
    const char* name;
    const char* field;
    // A position inside the field or, when the replacement is empty, the length to which the file
    // is cut.
    int at;
    std::string with; // empty: the file is cut to `at` bytes instead
    std::string failure;
    std::string out;
    const char* updated;   // a field before the failing one
    const char* unchanged; // the failing field
};

void PrintTo(const Config_Failure& c, std::ostream* os) {
    *os << c.name;
}

class Config_Record_Read : public In_Scratch_Dir,
                           public ::testing::WithParamInterface<Config_Failure> {};

// A character is returned as its code, so that the test can compare the fields of different types
// as ints. Like Field_Image, it handles only the fields that the cases name.
int Config_Field(const WC_Config_Record& r, const std::string& name) {
    if (name == "ScreenBlankMode") return static_cast<int>(r.ScreenBlankMode);
    if (name == "ScrollBackBuffer") return static_cast<int>(r.ScrollBackBuffer);
    if (name == "SecTries") return static_cast<int>(r.SecTries);
    if (name == "MaxFileAreas") return static_cast<int>(r.MaxFileAreas);
    if (name == "FirstCallLimit") return static_cast<int>(r.FirstCallLimit);
    if (name == "MWFlags") return static_cast<int>(r.MWFlags);
    if (name == "ExtLTR_04") return r.ExtLTR_04;
    if (name == "ExtLTR_05") return r.ExtLTR_05;
    if (name == "FlexEventInactivity") return static_cast<int>(r.FlexEventInactivity);
    if (name == "FlexEventForceTime") return static_cast<int>(r.FlexEventForceTime);
    throw std::runtime_error("no field " + name);
}

TEST_P(Config_Record_Read, fails_after_the_fields_before) {
    const auto& c = GetParam();
    const Crafted good = Craft(Config_Fields, Realistic_Config());
    dir_.Write("MakeWild.Dat", good.bytes);
    // Holds what the undamaged file gives, for comparison with the field before the bad one.
    WC_Config_Record expected;
    ASSERT_EQ(Capture([&] { Read_Config_Record(expected); }).failure, "");

    std::string bytes = good.bytes;
    // There are two kinds of damage: the file is cut short, or bytes inside a field are
    // overwritten with the size unchanged.
    if (c.with.empty())
        bytes.resize(static_cast<std::size_t>(c.at));
    else
        bytes.replace(static_cast<std::size_t>(Find(Config_Fields, c.field).offset + c.at),
                      c.with.size(), c.with);
    dir_.Write("MakeWild.Dat", bytes);

    WC_Config_Record record;
    const Outcome outcome = Capture([&] { Read_Config_Record(record); });
    EXPECT_EQ(outcome.failure, c.failure);
    EXPECT_EQ(Escaped(outcome.out), Escaped(c.out));
    // A short file fails before a field is decoded, so the record still equals a default one. The
    // case names no fields, so the test ends here; going on would make Config_Field throw.
    if (c.with.empty()) {
        EXPECT_TRUE(record == WC_Config_Record()) << "the record was touched";
        return;
    }
    EXPECT_EQ(Config_Field(record, c.updated), Config_Field(expected, c.updated));
    // The failing field must still have its default and not a partly decoded value.
    EXPECT_EQ(Config_Field(record, c.unchanged), Config_Field(WC_Config_Record(), c.unchanged));
}

// 4560 is one byte short of a record. In the other cases the updated field comes before the
// damaged one in the file, such as SecTries at 1104 and MaxFileAreas at 1105. Position 3 in
// MWFlags is its top byte, since numbers are stored low byte first, and 80 51 01 00 is 86400
// seconds.
const Config_Failure Config_Failures[] = {
    {"short_file", "", 4560, "", "end_error", "", "", ""},
    {"scroll_back_high_byte", "ScrollBackBuffer", 1, "\x80", "numeric_error", Integer_Line,
     "ScreenBlankMode", "ScrollBackBuffer"},
    {"max_file_areas_high_byte", "MaxFileAreas", 1, "\xFF", "numeric_error", Integer_Line,
     "SecTries", "MaxFileAreas"},
    {"flex_inactivity_high_byte", "FlexEventInactivity", 1, "\x90", "numeric_error", Integer_Line,
     "MWFlags", "FlexEventInactivity"},
    {"mwflags_top_byte", "MWFlags", 3, "\x80", "numeric_error", "", "FirstCallLimit", "MWFlags"},
    {"extension_letter_128", "ExtLTR_05", 0, "\x80", "constraint_error", "", "ExtLTR_04",
     "ExtLTR_05"},
    {"force_time_past_midnight", "FlexEventForceTime", 0, std::string("\x80\x51\x01\x00", 4),
     "constraint_error", "", "FlexEventInactivity", "FlexEventForceTime"},
};

INSTANTIATE_TEST_SUITE_P(Table, Config_Record_Read, ::testing::ValuesIn(Config_Failures),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Config_Record, missing_file_is_a_name_error) {
    WC_Config_Record record;
    const Outcome outcome = Capture([&] { Read_Config_Record(record); });
    EXPECT_EQ(outcome.failure, "name_error");
    EXPECT_TRUE(record == WC_Config_Record());
}

TEST_F(Config_Record, text_longer_than_its_capacity_is_read_and_fails_when_listed) {
    std::string bytes = Craft(Config_Fields, Realistic_Config()).bytes;
    // The first byte of the file is the length byte of Version. As with the user record, reading
    // keeps it and the listing fails on it.
    bytes[0] = 9; // Version holds 5
    dir_.Write("MakeWild.Dat", bytes);
    WC_Config_Record record;
    ASSERT_EQ(Capture([&] { Read_Config_Record(record); }).failure, "");
    const Outcome outcome = Capture([&] { Put_Config_Record(record); });
    EXPECT_EQ(outcome.failure, "constraint_error");
    // The five characters of the field are written before the failure, but no line end follows
    // them.
    EXPECT_EQ(Escaped(outcome.out),
              Escaped("Version...............:  " + Shown(bytes.substr(1, 5))));
}

// ---- The conference records -------------------------------------------------------------------

Values Conference(int seed) {
    Values v;
    // The seed makes records differ in their generated fields, while the overrides below are the
    // same for each of them.
    v.seed = seed;
    v.texts = {{"Name", "General"}, {"ShortName", "GEN"}};
    v.numbers = {{"MaxMessages", 100}, {"CFlags", 5}};
    return v;
}

using Conferences = In_Scratch_Dir;

#ifndef _WIN32
std::size_t Open_Descriptors() {
    // The iterator holds a descriptor of its own on the directory, which is counted too. It is
    // there in each call, so two counts can still be compared.
    return static_cast<std::size_t>(
        std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                      std::filesystem::directory_iterator()));
}
#endif

TEST_F(Conferences, two_records_listed_one_after_the_other) {
    const Crafted first = Craft(Conference_Fields, Conference(1));
    const Crafted second = Craft(Conference_Fields, Conference(2));
    // If the two listings were equal, the comparison below could not show in which order the
    // records were listed.
    ASSERT_NE(first.listing, second.listing);
    dir_.Write("ConfDesc.Dat", first.bytes + second.bytes);
    const Outcome outcome = Capture([] { List_Conferences(); });
    EXPECT_EQ(outcome.failure, "");
    EXPECT_EQ(Escaped(outcome.out), Escaped(first.listing + second.listing));
    // The layout has 18 rows and none of them is Hidden, so two records give 36 lines.
    EXPECT_EQ(std::count(outcome.out.begin(), outcome.out.end(), '\n'), 36);
    for (const char* line :
         {"Name..........General\r\n", "\r\nMaxMessages... 100\r\n", "\r\nCFlags........     5\r\n",
          "\r\nUnknown1......\r\n", "\r\nUnknown3......\r\n"})
        EXPECT_NE(outcome.out.find(line), std::string::npos) << Escaped(line);
}

// An end of file that falls between records is no failure, even when it comes before the first
// one.
TEST_F(Conferences, empty_file_lists_nothing) {
    dir_.Write("ConfDesc.Dat", "");
    const Outcome outcome = Capture([] { List_Conferences(); });
    EXPECT_EQ(outcome.failure, "");
    EXPECT_EQ(outcome.out, "");
}

struct Conference_Failure {
    const char* name;
    std::function<std::string()> file; // empty name: no file
    std::string failure;
    // Gives the output expected up to the failure, worked out from the same crafted records as the
    // file.
    std::function<std::string()> out;
};

void PrintTo(const Conference_Failure& c, std::ostream* os) {
    *os << c.name;
}

class Conference_Listing : public In_Scratch_Dir,
                           public ::testing::WithParamInterface<Conference_Failure> {};

// The listing up to and including the label of the named field of a record.
std::string Listing_Up_To(const Crafted& c, const char* label) {
    // Cuts behind the first occurrence of the label, which must be present in the listing.
    return c.listing.substr(0, c.listing.find(label) + std::string(label).size());
}

// Returns a copy of the record's bytes with some of them overwritten. The size stays the same, so
// the record still counts as complete and the failure comes from the field.
std::string With(const Crafted& c, const char* field, int at, const std::string& bytes) {
    std::string all = c.bytes;
    all.replace(static_cast<std::size_t>(Find(Conference_Fields, field).offset + at), bytes.size(),
                bytes);
    return all;
}

// A label is written before its field is decoded, so a bad number leaves its label and then the
// line of its type at the end of the output. An incomplete record adds nothing to the listing, not
// even the fields it does have.
const Conference_Failure Conference_Failures[] = {
    {"missing_file", [] { return std::string("-"); }, "name_error", [] { return std::string(); }},
    {"incomplete_last_record",
     [] { return Craft(Conference_Fields, Conference(1)).bytes + std::string(100, 'x'); },
     "end_error", [] { return Craft(Conference_Fields, Conference(1)).listing; }},
    {"cflags_high_byte",
     [] {
         // The good record in front shows that the listing is written record by record and is not
         // held back until the whole file has been checked.
         return Craft(Conference_Fields, Conference(1)).bytes +
                With(Craft(Conference_Fields, Conference(2)), "CFlags", 1, "\x80");
     },
     "numeric_error",
     [] {
         return Craft(Conference_Fields, Conference(1)).listing +
                Listing_Up_To(Craft(Conference_Fields, Conference(2)), "CFlags........") +
                Integer_Line;
     }},
    {"number_high_byte",
     [] { return With(Craft(Conference_Fields, Conference(3)), "Number", 1, "\xC0"); },
     "numeric_error",
     [] {
         return Listing_Up_To(Craft(Conference_Fields, Conference(3)), "Number........") +
                Integer_Line;
     }},
    {"max_messages_high_byte",
     [] { return With(Craft(Conference_Fields, Conference(1)), "MaxMessages", 1, "\x80"); },
     "constraint_error",
     [] {
         return Listing_Up_To(Craft(Conference_Fields, Conference(1)), "MaxMessages...") +
                Natural_Line;
     }},
    {"name_longer_than_its_capacity",
     [] { return With(Craft(Conference_Fields, Conference(1)), "Name", 0, "\x1E"); },
     "constraint_error",
     [] {
         // 0x1E is 30, more than the 25 positions of Name; those 25 are shown before the failure.
         const std::string bytes = With(Craft(Conference_Fields, Conference(1)), "Name", 0, "\x1E");
         return "Name.........." + Shown(bytes.substr(1, 25));
     }},
};

TEST_P(Conference_Listing, stops_at_the_failure_and_closes_the_file) {
    const auto& c = GetParam();
    const std::string bytes = c.file();
    // A dash stands for no file at all; other text becomes the content of ConfDesc.Dat.
    if (bytes != "-") dir_.Write("ConfDesc.Dat", bytes);
#ifndef _WIN32
    const std::size_t open_before = Open_Descriptors();
#endif
    const Outcome outcome = Capture([] { List_Conferences(); });
    EXPECT_EQ(outcome.failure, c.failure);
    EXPECT_EQ(Escaped(outcome.out), Escaped(c.out()));
#ifndef _WIN32
    // As many open descriptors as before the call means that the file was closed although the
    // listing failed.
    EXPECT_EQ(Open_Descriptors(), open_before);
#else
    // A wine process's own descriptors come and go with wine's work, so the file itself is
    // asked: nobody may hold it any more.
    if (bytes != "-") {
        EXPECT_FALSE(test_support::Held_Open(dir_.File("ConfDesc.Dat")));
    }
#endif
}

INSTANTIATE_TEST_SUITE_P(Table, Conference_Listing, ::testing::ValuesIn(Conference_Failures),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The demonstration, as a user runs it -------------------------------------------------------

class Demonstration : public ::testing::Test {
  protected:
    // Seeds 1 and 4 give two different conferences. Their bytes and their listings are joined in
    // the same order, so conferences_ describes the whole file.
    void SetUp() override {
        conferences_ = Craft(Conference_Fields, Conference(1));
        const Crafted second = Craft(Conference_Fields, Conference(4));
        conferences_.bytes += second.bytes;
        conferences_.listing += second.listing;
        config_ = Craft(Config_Fields, Realistic_Config());
        user_ = Craft(User_Fields, Realistic_User());
        dir_.Write("ConfDesc.Dat", conferences_.bytes);
        dir_.Write("MakeWild.Dat", config_.bytes);
        dir_.Write("UserRec.Bin", user_.bytes);
    }

    // Starts the program as a process of its own with the scratch directory as its working
    // directory, where it finds the three files by their fixed names.
    test_support::Run_Result Run() {
        return Run_Program(MORVEL_DEMO_BINARY, {"WC_Type"}, "", dir_.Path());
    }

    Temp_Dir dir_;
    // Kept from SetUp so that each test can put its expected output together from the listings.
    Crafted conferences_, config_, user_;
};

TEST_F(Demonstration, lists_conferences_configuration_and_user_record) {
    const auto run = Run();
    EXPECT_EQ(run.status, 0);
    // The listings must follow each other in this order with nothing between them, so a heading or
    // a blank line would fail the test.
    EXPECT_EQ(Escaped(run.out), Escaped(conferences_.listing + config_.listing + user_.listing));
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(dir_.Read("UserRec.Bin"), user_.bytes);
}

TEST_F(Demonstration, stops_at_the_first_missing_file) {
    struct Case {
        const char* file;
        // The listings of the files that are read before the missing one; they must already be in
        // the output when the program stops.
        std::string listed_before;
    };
    const Case cases[] = {{"ConfDesc.Dat", ""},
                          {"MakeWild.Dat", conferences_.listing},
                          {"UserRec.Bin", conferences_.listing + config_.listing}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // Kept here and written back right after the run, so that each case lacks one file alone.
        const std::string kept = dir_.Read(c.file);
        std::filesystem::remove(dir_.File(c.file));
        const auto run = Run();
        dir_.Write(c.file, kept);
        // The expected text ends before the line number, so it does not depend on where in the
        // unit the failure is raised.
        const std::string report = "Exception never handled: name_error\r\n" +
                                   std::string(c.file) +
                                   " is not in the working directory in WC_Type, line ";
        // Keeps the substr call and the iterator arithmetic below within the output when the
        // program writes less than expected.
        ASSERT_GE(run.out.size(), c.listed_before.size() + report.size());
        EXPECT_EQ(Escaped(run.out.substr(0, c.listed_before.size() + report.size())),
                  Escaped(c.listed_before + report));
        EXPECT_EQ(run.out.substr(run.out.size() - 3), ".\r\n");
        // Counts from the end of the listings on: the report is two lines, the first with the kind
        // of failure and the second with what is wrong and the place.
        EXPECT_EQ(std::count(run.out.begin() + static_cast<std::ptrdiff_t>(c.listed_before.size()),
                             run.out.end(), '\n'),
                  2);
        EXPECT_EQ(run.status, 1); // a script that keeps the listing must see the failure
    }
}

} // namespace
