// The BBS's binary files: field types, their byte encodings, display, and the three records
// (the user record UserRec.Bin, the configuration MakeWild.Dat, the conferences ConfDesc.Dat).
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "lang/Binary_Files.hpp"
#include "lang/Integers.hpp"
#include "lang/Text.hpp"
#include "lang/Text_IO.hpp"
#include "lang/Units.hpp"

namespace WC_Type {

void Start();
extern lang::Unit Unit;

// ---- Field types ------------------------------------------------------------------------
// Distinct types, so that Convert, Write, Put and Put_Line choose by type.

enum class Byte : std::uint8_t {};
enum class WC_Integer_Type : std::int16_t {}; // only 0 .. 32767 decode and encode
enum class WC_Long_Integer : std::int32_t {}; // only 0 .. 2147483647 decode and encode
enum class WC_Date : std::uint16_t {};        // day number, day 0 = 1 January 1901
enum class WC_Time : std::int32_t {};         // seconds since midnight, 0 .. 86399

struct WC_Date_Time {
    WC_Date Date{};
    WC_Time Time{};
    bool operator==(const WC_Date_Time&) const = default;
};

// The index operators below check inline with one unsigned compare (an index below the first
// wraps round to a large offset); the failure, the range message with its place in WC_Type, is
// raised out of line.

// Bytes with their own first and last index (16-bit); every index is checked.
class Byte_Array {
  public:
    Byte_Array() = default; // empty, 1 .. 0
    // Zero bytes indexed first .. last (empty when last < first).
    Byte_Array(int first, int last);
    // The given bytes, indexed from first.
    Byte_Array(int first, std::initializer_list<std::uint8_t> bytes);
    Byte_Array(int first, const std::vector<std::uint8_t>& bytes);

    int First() const { return first_; }
    int Last() const { return first_ + Length() - 1; }
    int Length() const { return static_cast<int>(bytes_.size()); }

    Byte& operator()(int index) { return bytes_[Offset(index)]; }
    Byte operator()(int index) const { return bytes_[Offset(index)]; }
    // The bytes first .. last, keeping their indices.
    Byte_Array Slice(int first, int last) const;

    // Every byte, first to last, for copying whole fields.
    std::span<const Byte> Bytes() const { return bytes_; }
    std::span<Byte> Bytes() { return bytes_; }
    // The bytes first .. last, both ends checked as indices (empty when last < first).
    std::span<const Byte> Bytes(int first, int last) const;

    bool operator==(const Byte_Array&) const = default;

  private:
    std::size_t Offset(int index) const {
        const auto offset = static_cast<std::size_t>(static_cast<long long>(index) - first_);
        if (offset >= bytes_.size()) [[unlikely]]
            Raise_Index_Error(index);
        return offset;
    }
    [[noreturn, gnu::cold]] void Raise_Index_Error(int index) const;

    std::int16_t first_ = 1;
    std::vector<Byte> bytes_;
};

// Two raw bytes indexed 1 .. 2, kept undecoded until Convert gives their value.
class WC_Natural {
  public:
    WC_Natural() = default;
    // A slice of exactly two bytes; any other length is a constraint_error.
    explicit WC_Natural(const Byte_Array& two);

    static constexpr int First() { return 1; }
    static constexpr int Last() { return 2; }
    Byte& operator()(int index) { return bytes_[Offset(index)]; }
    Byte operator()(int index) const { return bytes_[Offset(index)]; }

    bool operator==(const WC_Natural&) const = default;

  private:
    static std::size_t Offset(int index) {
        const std::size_t offset = static_cast<unsigned>(index) - 1u;
        if (offset >= 2) [[unlikely]]
            Raise_Index_Error(index);
        return offset;
    }
    [[noreturn, gnu::cold]] static void Raise_Index_Error(int index);

    std::array<Byte, 2> bytes_{};
};

// A text field of capacity N: elements 0 .. N, element 0 the length in use, 1 .. N the
// characters. The bytes beyond the length are kept as they are.
class WC_String {
  public:
    WC_String() = default; // no elements at all, 0 .. -1
    // Capacity N: N + 1 zero elements (N = -1 gives none).
    explicit WC_String(int capacity);

    static constexpr int First() { return 0; }
    int Last() const { return static_cast<int>(elements_.size()) - 1; } // the capacity

    Byte& operator()(int index) { return elements_[Offset(index)]; }
    Byte operator()(int index) const { return elements_[Offset(index)]; }

    // Every element, 0 .. N, for copying whole fields.
    std::span<const Byte> Elements() const { return elements_; }
    std::span<Byte> Elements() { return elements_; }

    bool operator==(const WC_String&) const = default;

  private:
    std::size_t Offset(int index) const {
        const auto offset = static_cast<std::size_t>(index);
        if (offset >= elements_.size()) [[unlikely]]
            Raise_Index_Error(index);
        return offset;
    }
    [[noreturn, gnu::cold]] void Raise_Index_Error(int index) const;

    std::vector<Byte> elements_;
};

// ---- Decoding ---------------------------------------------------------------------------
// Convert<WC_Date>(slice) and the like: the result type chooses the decoding. Only the bytes
// needed are read, counted from the slice's own first index.

template <typename Result> Result Convert(const Byte_Array& item) = delete;
template <> WC_Date Convert<WC_Date>(const Byte_Array& item);
// Prints its error line before any failure goes on.
template <> WC_Integer_Type Convert<WC_Integer_Type>(const Byte_Array& item);
template <> WC_Long_Integer Convert<WC_Long_Integer>(const Byte_Array& item);
template <> WC_Time Convert<WC_Time>(const Byte_Array& item);
template <> WC_Date_Time Convert<WC_Date_Time>(const Byte_Array& item);
// The slice's bytes as they are, indexed from 0.
template <> WC_String Convert<WC_String>(const Byte_Array& item);

// 0 .. 32767; prints its error line before any failure goes on.
lang::Natural Convert(const WC_Natural& item);
// A code below 128.
char Convert(Byte item);
// 1 .. N: the characters in use, then NUL up to the capacity.
lang::Text Convert(const WC_String& item);
// The bytes a text field holds, as the BBS wrote them (CP437 and all: "Jos\x82"), the ones its
// length byte counts; a length past the field's end stops at the end. Never fails, for any
// byte: for names and places to show, where Convert's 0 .. 127 would raise constraint_error.
std::string Bytes_Of(const WC_String& item);

// Day number from an exact Gregorian calendar (day 0 = 1 January 1901), time from the parts.
WC_Date_Time To_Date_Time(int year, int month, int day, int hour, int minute, int second);

// ---- Encoding ---------------------------------------------------------------------------
// Each appends the value's bytes to the byte file, least significant first.

void Write(lang::Byte_File& file, WC_Date item);
void Write(lang::Byte_File& file, WC_Integer_Type item);
void Write(lang::Byte_File& file, WC_Long_Integer item);
void Write(lang::Byte_File& file, const WC_Date_Time& item);
// Every element, length byte and all N positions, whatever the length says.
void Write(lang::Byte_File& file, const WC_String& item);

// ---- Display ----------------------------------------------------------------------------
// On standard output, except the forms that take a text file.

void Put(Byte item);
void Put(WC_Integer_Type item);
void Put(WC_Long_Integer item);
void Put(WC_Date item);             // the fixed text "YYYY-MM-DD"
void Put(const WC_Date_Time& item); // the fixed text "YYYY-MM-DD HH:MM:SS"
void Put(const WC_String& item, bool trim);
void Put(lang::Text_File& file, const WC_String& item, bool trim);

void Put_Line(char item);
void Put_Line(Byte item);
void Put_Line(WC_Integer_Type item);
void Put_Line(WC_Long_Integer item);
void Put_Line(WC_Date item);
void Put_Line(const WC_Date_Time& item);
void Put_Line(const WC_String& item, bool trim);
void Put_Line(lang::Text_File& file, const WC_String& item, bool trim);

// "YYYY-MM-DD HH:MM:SS", 19 characters.
std::string Image(const WC_Date_Time& item);

// ---- The user record: UserRec.Bin, 733 bytes ----------------------------------------------

struct WC_User_Record {
    WC_String Unknown1{3};
    WC_String Name{25};
    WC_String From{30};
    WC_String Password{14};
    WC_Long_Integer UserID{0};
    WC_String PhoneNumber{15};
    WC_String DataNumber{15};
    WC_String FaxNumber{15};
    WC_String ComputerType{15};
    WC_String SecLevel{10};
    WC_String Secondary1{10};
    WC_String Secondary2{10};
    WC_String Secondary3{10};
    WC_String Secondary4{10};
    WC_String Secondary5{10};
    WC_String Company{30};
    WC_String Address1{30};
    WC_String Address2{30};
    WC_String City{30};
    WC_String State{15};
    WC_String Zip{10};
    WC_String Country{25};
    WC_String Title{10};
    WC_String Alias{25};
    WC_String NovellName{8};
    WC_String Language{8};
    WC_String Comment1{30};
    WC_String Comment2{30};
    WC_String Comment3{30};
    WC_String Comment4{30};
    WC_String Comment5{30};
    Byte Sex{0};
    Byte Editor{0};
    Byte MorePrompt{0};
    Byte Xpert{0};
    Byte TransferMethod{0};
    Byte ScreenDisplay{0};
    Byte FileDisplay{0};
    Byte MsgDisplay{0};
    Byte LinesPerPage{0};
    WC_Date_Time LastCall{};
    WC_Date_Time LastNewFiles{};
    WC_Date ExpireDate{};
    WC_Date MemoDate{};
    WC_Date UserSince{};
    WC_Date BirthDate{};
    Byte Unknown2{};
    Byte Unknown3{};
    WC_Integer_Type MsgsWritten{0};
    WC_Integer_Type Uploads{0};
    WC_Integer_Type Downloads{0};
    WC_Integer_Type TimesOn{0};
    WC_Integer_Type TimeLeft{0};
    WC_Long_Integer UFlags{0};
    WC_Long_Integer DailyDL{0};
    WC_Long_Integer DailyDK{0};
    WC_Long_Integer TotalUK{0};
    WC_Long_Integer TotalDK{0};
    WC_Long_Integer MinutesLogged{0};
    WC_Long_Integer SubscriptionBalance{0};
    WC_Long_Integer NetmailBalance{0};
    Byte TCPacket{0};
    WC_String TCPacker{1};
    WC_Integer_Type TCMaxPerConf{0};
    WC_Integer_Type TCMaxPerPacket{0};
    WC_Integer_Type TCMaxAttachSize{0};
    WC_String Reserved{53};

    bool operator==(const WC_User_Record&) const = default;
};

// Reads UserRec.Bin in the current directory. Name_Error when it is missing, End_Error when it
// is short (Item unchanged then); a decoding failure leaves the fields before it updated. The
// file read is kept open for the next Write_User_Record to that same name.
void Read_User_Record(WC_User_Record& item);
// Replaces the file with the 733 bytes of Item. Every value is checked first (a negative
// integer is a numeric_error, a text field of the wrong capacity a constraint_error), and the
// file is replaced atomically, so any failure leaves it exactly as it was; a record that has
// other names, or whose owner or group we cannot give a new file, is rewritten in place instead,
// so it stays the BBS's and every name of it sees the charge. Written to the name the record
// was last read by, it goes to the very file that was read: where that name has been pointed
// elsewhere meanwhile, the file read is rewritten in place and no other file is written; one
// removed meanwhile is a use_error.
void Write_User_Record(const WC_User_Record& item, const std::string& file_name);
void Put_User_Record(const WC_User_Record& item);

// ---- The configuration record: MakeWild.Dat, 4561 bytes -----------------------------------

// Kept in the configuration record, never filled from the file.
struct WC_Modem_Profile {
    WC_Integer_Type Integer_1{0};
    WC_String Text_30{30};
    WC_Long_Integer Long_1{0};
    std::array<Byte, 4> Bytes_1{};
    std::array<WC_Integer_Type, 6> Integers{};
    std::array<Byte, 3> Bytes_2{};
    std::array<WC_String, 7> Texts_60;
    std::array<WC_String, 20> Texts_20;
    std::array<WC_Long_Integer, 20> Longs{};
    std::array<WC_String, 3> Texts_10;
    std::array<WC_String, 3> Texts_40;
    std::array<WC_String, 4> Texts_64;

    WC_Modem_Profile();
    bool operator==(const WC_Modem_Profile&) const = default;
};

struct WC_Config_Record {
    WC_String Version{5};
    WC_String SysopName{25};
    WC_String Unknown1{5};
    WC_String FirstCall{25};
    WC_String Id{8};
    WC_String Phone{25};
    WC_String BBSName{30};
    WC_String FileDatabasePath{67};
    WC_String UserDatabasePath{67};
    WC_String NodeInfoPath{67};
    WC_String MsgAttachPath{67};
    WC_String DoorFilePath{67};
    WC_String ModemFilePath{67};
    WC_String ChatFilePath{67};
    WC_String LanguagePath{67};
    WC_String NewUserSec{10};
    Byte MonitorType{0};
    Byte CloseOption{0};
    Byte Network{0};
    Byte DatabaseMode{0};
    Byte ScreenBlankMode{0};
    WC_Integer_Type ScrollBackBuffer{0};
    char ExtLTR_01 = '\0';
    char ExtLTR_02 = '\0';
    char ExtLTR_03 = '\0';
    char ExtLTR_04 = '\0';
    char ExtLTR_05 = '\0';
    char ExtLTR_06 = '\0';
    char ExtLTR_07 = '\0';
    char ExtLTR_08 = '\0';
    char ExtLTR_09 = '\0';
    char ExtLTR_10 = '\0';
    std::array<WC_String, 10> ExtupBatch; // these four are not read from the file
    std::array<WC_String, 10> ExtdnBatch;
    std::array<WC_String, 10> ExtName;
    std::array<Byte, 10> ExtBatchDriven{};
    Byte ExtraMemForOverlay{0};
    Byte NodeId{0};
    Byte SecTries{0};
    WC_Integer_Type MaxFileAreas{0};
    WC_Integer_Type MaxConfAreas{0};
    WC_Integer_Type FirstCallLimit{0};
    WC_Long_Integer MWFlags{0};
    WC_String DateFormat{40};
    WC_String TimeFormat{40};
    WC_String RegString{7};
    WC_Integer_Type FlexEventInactivity{0};
    WC_Time FlexEventForceTime{0};
    std::array<Byte, 26> LockDriveTable{}; // not read from the file
    WC_String DefaultExt{4};
    WC_String ThumbNailFile{12};
    WC_String ConsolePassword{14};
    Byte ConsoleSec{0};
    Byte ChangePhone{0};
    Byte ChangeAlias{0};
    Byte ChangeBDate{0};
    Byte SwapMethod{0};
    WC_Modem_Profile ModemProfile; // not read from the file

    WC_Config_Record();
    bool operator==(const WC_Config_Record&) const = default;
};

// Reads the first 4561 bytes of MakeWild.Dat in the current directory.
void Read_Config_Record(WC_Config_Record& item);
void Put_Config_Record(const WC_Config_Record& item);

// ---- The conference records: ConfDesc.Dat, 730 bytes each ---------------------------------

// A record exactly as stored: nothing is decoded until it is listed.
struct WC_Conference_Record {
    WC_String Name{25};
    WC_String ConfOp{25};
    WC_String ShortName{12};
    Byte MailType{0};
    WC_String Unknown1{125};
    WC_String BullPath{67};
    WC_String QuesPath{67};
    WC_String MenuPath{67};
    WC_String HelpPath{67};
    WC_String DisplayPath{67};
    WC_String MsgPath{67};
    WC_String AttachPath{67};
    Byte Unknown2{0};
    Byte_Array CFlags = Byte_Array(1, 2);
    Byte_Array Number = Byte_Array(1, 2);
    Byte ValidNames{0};
    WC_Natural MaxMessages;
    WC_String Unknown3{53};

    bool operator==(const WC_Conference_Record&) const = default;
};

// Lists every record of ConfDesc.Dat in the current directory, one after the other. The file
// is read a piece at a time and closed however the listing ends.
void List_Conferences();
void Put_Conference_Record(const WC_Conference_Record& item);

// Lists the conferences, the configuration and the user record of the current directory.
void Demonstrate();

} // namespace WC_Type
