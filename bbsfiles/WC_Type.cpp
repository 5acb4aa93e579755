/*
 * Reads, lists and rewrites fixed-size binary records: a user record, a configuration record and a
 * run of conference records. Files are read as raw bytes into a Byte_Array, and a layout template
 * then walks the record's fields in file order, handing them to a visitor: Reader decodes, Checker
 * tests that values can be encoded, Writer encodes and Lister prints. The Convert, Write and Put
 * overloads do the work for single field types, with numbers stored low byte first. Start is to be
 * called before the functions that begin with Unit.Require(). Read_User_Record also keeps its open
 * file in Last_Read, where Write_User_Record looks for it.
 */
#include "bbsfiles/WC_Type.hpp"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <iterator>
#include <limits>
#include <string_view>

#include "lang/Failures.hpp"

namespace WC_Type {

lang::Unit Unit("WC_Type");

// Calls Unit.Start(), the counterpart of the Unit.Require() that opens the reading, listing and
// converting functions below.
void Start() {
    Unit.Start();
}

namespace {

constexpr std::string_view Integer_Message =
    "Error in WC_Type.Convert ( Byte_Array ) return WC_Integer_Type.";
constexpr std::string_view Natural_Message = "Error in WC_Type.Convert ( WC_Natural )";

const std::string User_File = "UserRec.Bin";
const std::string Config_File = "MakeWild.Dat";
const std::string Conference_File = "ConfDesc.Dat";

// Byte counts of one record in each file. The user and configuration readers take just the first
// record's worth of bytes, while List_Conferences uses its size as the step from one record to the
// next. The totals belong to the layouts below: a field added or widened there moves the fields
// after it, and the size has to move with it.
constexpr int User_Size = 733;
constexpr int Config_Size = 4561;
constexpr int Conference_Size = 730;

// The last second of a day counted from midnight: 23 * 3600 + 59 * 60 + 59 = 86399.
constexpr int Last_Second = 86399;

// The default argument is evaluated where Here is called, so the place reported is the caller's
// line and not this one. Check_Range and Raise_Range carry their location in the same way; a
// wrapper around them must pass its own location on, or errors will name the wrapper.
std::string Here(std::source_location at = std::source_location::current()) {
    return lang::Place_In("WC_Type", at);
}

void Check_Range(long long value, long long low, long long high,
                 std::source_location at = std::source_location::current()) {
    lang::Range_Check(value, low, high, "WC_Type", at);
}

[[noreturn]] void Raise_Range(long long value, long long low, long long high,
                              std::source_location at = std::source_location::current()) {
    lang::Raise_Range_Error(value, low, high, "WC_Type", at);
}

int Value(Byte item) {
    return static_cast<int>(item);
}

// Whole fields are copied in one step; to holds at least as many bytes as from.
void Copy(std::span<const Byte> from, std::span<Byte> to) {
    // There is no size check here: a shorter destination would be written past its end, so callers
    // size it first, as Slice and the Byte_Array constructors do.
    std::copy(from.begin(), from.end(), to.begin());
}
// A Byte has the representation of its std::uint8_t, so raw bytes copy as they are.
void Copy(std::span<const std::uint8_t> from, std::span<Byte> to) {
    // An empty span may hold a null pointer, which memcpy must not be given even for a count of
    // zero.
    if (!from.empty()) std::memcpy(to.data(), from.data(), from.size());
}

// The k-th byte of a slice counted from its own first index.
int B(const Byte_Array& item, int k) {
    // A slice keeps the indices it had in its block, so index 0 may not exist in it. For a slice
    // holding 4 to 7, k = 1 reads index 5.
    return Value(item(item.First() + k));
}

// Most significant byte first, multiplying up in Accumulator, so that a top byte of 128 or
// more overflows the signed type and raises numeric_error.
template <typename Accumulator> Accumulator Accumulate(const Byte_Array& item, int width) {
    // Only the first width bytes of item are read, and a longer item is accepted. With
    // std::int16_t and width 2, the bytes 52, 18 give 18 * 256 + 52 = 4660, and 255, 127 give the
    // largest value, 32767. The bytes 0, 128 need 128 * 256 = 32768, which does not fit and raises
    // the error.
    auto value = static_cast<Accumulator>(B(item, width - 1));
    for (int k = width - 2; k >= 0; --k) {
        // The builtins report overflow instead of running into undefined behaviour, and they judge
        // it by the type of value. That is why the choice of Accumulator decides which byte
        // patterns are accepted.
        if (__builtin_mul_overflow(value, 256, &value) ||
            __builtin_add_overflow(value, B(item, k), &value))
            throw lang::Numeric_Error({}, Here());
    }
    return value;
}

// The low byte goes out before the sign is tested: a negative value fails with one byte
// written (to memory only; the byte file never reaches the disk then).
void Write_Integer(lang::Byte_File& file, long long value, int width) {
    // Low byte first, the order Accumulate expects: 4660 in two bytes goes out as 52 and then 18.
    // Whatever is left of value after width bytes is dropped, so callers pass a type that fits in
    // width.
    for (int i = 0; i < width; ++i) {
        // The remainder of a negative number is negative or zero in C++, so 256 is added and the
        // remainder taken again to get a byte: -1 becomes 255.
        file.Write(static_cast<std::uint8_t>(((value % 256) + 256) % 256));
        if (value < 0) throw lang::Numeric_Error({}, Here());
        value /= 256;
    }
}

lang::Text_File& Out() {
    return lang::Standard_Output();
}

// The decimal digits of value (a minus sign first when negative), right-aligned in width; a
// wider value in full. Made on the stack: a listed number costs no allocation.
void Put_Right(lang::Text_File& file, long long value, std::size_t width) {
    char digits[20]; // the longest: -9223372036854775808
    const char* const end = std::to_chars(std::begin(digits), std::end(digits), value).ptr;
    const auto count = static_cast<std::size_t>(end - digits);
    // With width 4, the value 7 gets three blanks before it; with width 0 no blank is written.
    for (std::size_t blank = count; blank < width; ++blank)
        file.Put(' ');
    file.Put(std::string_view(digits, count));
}

// Meant for 0 to 99: from 100 on, the first character would no longer be a digit. Image keeps to
// this by checking its parts before it calls.
std::string Two_Digits(int value) {
    return std::string(1, static_cast<char>('0' + value / 10)) +
           static_cast<char>('0' + value % 10);
}

// Element 0 of a WC_String is its length and the characters start at element 1. With trim the text
// ends at its length; without it, blanks fill the line up to the capacity.
void Put_Text(lang::Text_File& file, const WC_String& item, bool trim) {
    const int length = Value(item(0));
    const int capacity = item.Last();
    // The characters go out in runs straight from the field; a code of 128 or more shows as
    // a blank.
    auto rest = item.Elements().subspan(1, static_cast<std::size_t>(std::min(length, capacity)));
    while (!rest.empty()) {
        const auto high = std::ranges::find_if(rest, [](Byte b) { return Value(b) >= 128; });
        const auto run = static_cast<std::size_t>(high - rest.begin());
        file.Put(std::string_view(reinterpret_cast<const char*>(rest.data()), run));
        // A run that reaches the end of rest has no high byte after it, so there is no blank to
        // write and nothing to step over. Otherwise run + 1 passes the run and the high byte: the
        // codes 65, 200, 66 come out as "A B".
        if (run == rest.size()) break;
        file.Put(' ');
        rest = rest.subspan(run + 1);
    }
    if (!trim && length < capacity)
        file.Put(std::string(static_cast<std::size_t>(capacity - length), ' '));
    // The characters that exist are shown; the line stays unfinished.
    if (length > capacity)
        throw lang::Constraint_Error(lang::Range_Message(length, 0, capacity), Here());
}

// ---- Calendar: exact Gregorian, day 0 = 1 January 1901 --------------------------------------

// Days from 1 March of year 0 style counting (proleptic Gregorian), relative to 1970-01-01.
constexpr long long Days_From_Civil(long long year, int month, int day) {
    // January and February are counted with the year before, so that a leap day is the last day of
    // its counting year and the month lengths before it follow one pattern.
    year -= month <= 2 ? 1 : 0;
    // Division truncates toward zero, so negative years are shifted by 399 first to round down.
    // This keeps year_of_era within 0 to 399.
    const long long era = (year >= 0 ? year : year - 399) / 400;
    const long long year_of_era = year - era * 400;
    // March becomes month 0 and February month 11, and (153 * m + 2) / 5 is the number of days
    // before month m. For January m is 10, giving 1532 / 5 = 306.
    const long long day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const long long day_of_era =
        year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    // An era is 400 years, or 146097 days, and 719468 moves day 0 to 1970-01-01. For 1 January
    // 1901 the year is 1900, so the era is 4, the year of era 300 and the day of era 109878, and
    // the result is 584388 + 109878 - 719468 = -25202.
    return era * 146097 + day_of_era - 719468;
}

// Stored dates count from this day, whose number is -25202. To_Date_Time subtracts it and Image
// adds it back, so both must use the same constant.
constexpr long long Epoch = Days_From_Civil(1901, 1, 1);

struct Civil {
    int year, month, day;
};

// The inverse of Days_From_Civil, undoing its steps in reverse order. For -25202 the shifted count
// is 694266, which is era 4 and day of era 109878; from these come year of era 300, day of year
// 306 and shifted month 10, which is 1 January 1901.
constexpr Civil Civil_From_Days(long long days) {
    days += 719468;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long day_of_era = days - era * 146097;
    // The three corrections take out the leap days passed so far, so that dividing by 365 does not
    // step into the next year on the last day of a leap year or of the era.
    const long long year_of_era =
        (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    const long long day_of_year =
        day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    const long long shifted_month = (5 * day_of_year + 2) / 153;
    const int day = static_cast<int>(day_of_year - (153 * shifted_month + 2) / 5 + 1);
    const int month = static_cast<int>(shifted_month < 10 ? shifted_month + 3 : shifted_month - 9);
    // Shifted months 10 and 11 are January and February, which belong to the calendar year after
    // the one they were counted in.
    const long long year = year_of_era + era * 400 + (month <= 2 ? 1 : 0);
    return {static_cast<int>(year), month, day};
}

// Century years need to be divisible by 400: 1900 is not a leap year, 2000 is.
constexpr bool Leap(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// month is used as an index and must lie in 1 to 12; To_Date_Time checks it before calling.
constexpr int Days_In_Month(int year, int month) {
    constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && Leap(year) ? 29 : days[month - 1];
}

// ---- The record layouts, each described once ---------------------------------------------
// A layout visits every field in file order with its listing label; the readers, the writer,
// the checks and the listings below all walk the same layout.

enum class Show { Value, Stars, Label_Only, Hidden };

// The field takes capacity + 1 bytes in the file, because the length byte comes first: a capacity
// of 25 means 26 bytes. How it is shown matters to Lister alone; Reader, Checker and Writer treat
// hidden fields like the others.
struct Text_Field {
    int capacity;
    Show show = Show::Value;
};

// Bytes of the file that no field takes in: skipped on reading, listed by label alone.
struct Skipped {
    int width;
};

// The byte count Reader cuts off for a type that goes through its general overload. A new field
// type needs its own entry: the fallback of 0 would hand Convert an empty slice and leave the
// position where it was.
template <typename T> constexpr int Width_Of = 0;
template <> constexpr int Width_Of<WC_Date> = 2;
template <> constexpr int Width_Of<WC_Integer_Type> = 2;
template <> constexpr int Width_Of<WC_Long_Integer> = 4;
template <> constexpr int Width_Of<WC_Time> = 4;
template <> constexpr int Width_Of<WC_Date_Time> = 6;

// Item is deduced as const or not, so the same list serves Reader, which stores into the fields,
// and the visitors that just look at them. The order of the calls is the file format: swapping two
// lines or leaving one out makes Reader take later fields from the wrong bytes.
template <typename Item, typename Visit> void User_Layout(Item& item, Visit&& visit) {
    visit("Unknown1.......:  ", item.Unknown1, Text_Field{3});
    visit("Name...........:  ", item.Name, Text_Field{25});
    visit("From...........:  ", item.From, Text_Field{30});
    visit("Password.......:  ", item.Password, Text_Field{14, Show::Stars});
    visit("UserID.........:  ", item.UserID);
    visit("PhoneNumber....:  ", item.PhoneNumber, Text_Field{15});
    visit("DataNumber.....:  ", item.DataNumber, Text_Field{15});
    visit("FaxNumber......:  ", item.FaxNumber, Text_Field{15});
    visit("ComputerType...:  ", item.ComputerType, Text_Field{15});
    visit("SecLevel.......:  ", item.SecLevel, Text_Field{10});
    visit("Secondary1.....:  ", item.Secondary1, Text_Field{10});
    visit("Secondary2.....:  ", item.Secondary2, Text_Field{10});
    visit("Secondary3.....:  ", item.Secondary3, Text_Field{10});
    visit("Secondary4.....:  ", item.Secondary4, Text_Field{10});
    visit("Secondary5.....:  ", item.Secondary5, Text_Field{10});
    visit("Company........:  ", item.Company, Text_Field{30});
    visit("Address1.......:  ", item.Address1, Text_Field{30});
    visit("Address2.......:  ", item.Address2, Text_Field{30});
    visit("City...........:  ", item.City, Text_Field{30});
    visit("State..........:  ", item.State, Text_Field{15});
    visit("Zip............:  ", item.Zip, Text_Field{10});
    visit("Country........:  ", item.Country, Text_Field{25});
    visit("Title..........:  ", item.Title, Text_Field{10});
    visit("Alias..........:  ", item.Alias, Text_Field{25});
    visit("NovellName.....:  ", item.NovellName, Text_Field{8});
    visit("Language.......:  ", item.Language, Text_Field{8});
    visit("Comment1.......:  ", item.Comment1, Text_Field{30});
    visit("Comment2.......:  ", item.Comment2, Text_Field{30});
    visit("Comment3.......:  ", item.Comment3, Text_Field{30});
    visit("Comment4.......:  ", item.Comment4, Text_Field{30});
    visit("Comment5.......:  ", item.Comment5, Text_Field{30});
    visit("Sex............:  ", item.Sex);
    visit("Editor.........:  ", item.Editor);
    visit("MorePrompt.....:  ", item.MorePrompt);
    visit("Xpert..........:  ", item.Xpert);
    visit("TransferMethod.:  ", item.TransferMethod);
    visit("ScreenDisplay..:  ", item.ScreenDisplay);
    visit("FileDisplay....:  ", item.FileDisplay);
    visit("MsgDisplay.....:  ", item.MsgDisplay);
    visit("LinesPerPage...:  ", item.LinesPerPage);
    visit("LastCall.......:  ", item.LastCall);
    visit("LastNewFiles...:  ", item.LastNewFiles);
    visit("ExpireDate.....:  ", item.ExpireDate);
    visit("MemoDate.......:  ", item.MemoDate);
    visit("UserSince......:  ", item.UserSince);
    visit("BirthDate......:  ", item.BirthDate);
    visit("Unknown2.......:  ", item.Unknown2);
    visit("Unknown3.......:  ", item.Unknown3);
    visit("MsgsWritten....:  ", item.MsgsWritten);
    visit("Uploads........:  ", item.Uploads);
    visit("Downloads......:  ", item.Downloads);
    visit("TimesOn........:  ", item.TimesOn);
    visit("TimeLeft.......:  ", item.TimeLeft);
    visit("UFlags.........:  ", item.UFlags);
    visit("DailyDL........:  ", item.DailyDL);
    visit("DailyDK........:  ", item.DailyDK);
    visit("TotalUK........:  ", item.TotalUK);
    visit("TotalDK........:  ", item.TotalDK);
    visit("MinutesLogged..:  ", item.MinutesLogged);
    visit("SubscriptionBalance:  ", item.SubscriptionBalance);
    visit("NetmailBalance.:  ", item.NetmailBalance);
    visit("TCPacket.......:  ", item.TCPacket);
    visit("TCPacker.......:  ", item.TCPacker, Text_Field{1});
    visit("TCMaxPerConf...:  ", item.TCMaxPerConf);
    visit("TCMaxPerPacket.:  ", item.TCMaxPerPacket);
    visit("TCMaxAttachSize:  ", item.TCMaxAttachSize);
    // The label is empty because Lister returns before printing a hidden field. The visit must
    // stay all the same: these 54 bytes are read and written back with the rest.
    visit("", item.Reserved, Text_Field{53, Show::Hidden});
}

template <typename Item, typename Visit> void Config_Layout(Item& item, Visit&& visit) {
    visit("Version...............:  ", item.Version, Text_Field{5});
    visit("SysopName.............:  ", item.SysopName, Text_Field{25});
    visit("Unknown1..............:  ", item.Unknown1, Text_Field{5});
    visit("FirstCall.............:  ", item.FirstCall, Text_Field{25});
    visit("Id....................:  ", item.Id, Text_Field{8});
    visit("Phone.................:  ", item.Phone, Text_Field{25});
    visit("BBSName...............:  ", item.BBSName, Text_Field{30});
    visit("FileDatabasePath......:  ", item.FileDatabasePath, Text_Field{67});
    visit("UserDatabasePath......:  ", item.UserDatabasePath, Text_Field{67});
    visit("NodeInfoPath..........:  ", item.NodeInfoPath, Text_Field{67});
    visit("MsgAttachPath.........:  ", item.MsgAttachPath, Text_Field{67});
    visit("DoorFilePath..........:  ", item.DoorFilePath, Text_Field{67});
    visit("ModemFilePath.........:  ", item.ModemFilePath, Text_Field{67});
    visit("ChatFilePath..........:  ", item.ChatFilePath, Text_Field{67});
    visit("LanguagePath..........:  ", item.LanguagePath, Text_Field{67});
    visit("NewUserSec............:  ", item.NewUserSec, Text_Field{10});
    visit("MonitorType...........:  ", item.MonitorType);
    visit("CloseOption...........:  ", item.CloseOption);
    visit("Network...............:  ", item.Network);
    visit("DatabaseMode..........:  ", item.DatabaseMode);
    visit("ScreenBlankMode.......:  ", item.ScreenBlankMode);
    visit("ScrollBackBuffer......:  ", item.ScrollBackBuffer);
    visit("ExtLTR_01.............:  ", item.ExtLTR_01);
    visit("ExtLTR_02.............:  ", item.ExtLTR_02);
    visit("ExtLTR_03.............:  ", item.ExtLTR_03);
    visit("ExtLTR_04.............:  ", item.ExtLTR_04);
    visit("ExtLTR_05.............:  ", item.ExtLTR_05);
    visit("ExtLTR_06.............:  ", item.ExtLTR_06);
    visit("ExtLTR_07.............:  ", item.ExtLTR_07);
    visit("ExtLTR_08.............:  ", item.ExtLTR_08);
    visit("ExtLTR_09.............:  ", item.ExtLTR_09);
    visit("ExtLTR_10.............:  ", item.ExtLTR_10);
    // Skipped carries a width and no field, so reading moves past the bytes and leaves the
    // record's ExtupBatch as it was. The same holds for the other Skipped lines here.
    visit("ExtupBatch............:  ", Skipped{130});
    visit("ExtdnBatch............:  ", Skipped{130});
    visit("ExtName...............:  ", Skipped{130});
    visit("ExtBatchDriven........:  ", Skipped{10});
    visit("ExtraMemForOverlay....:  ", item.ExtraMemForOverlay);
    visit("NodeId................:  ", item.NodeId);
    visit("SecTries..............:  ", item.SecTries);
    visit("MaxFileAreas..........:  ", item.MaxFileAreas);
    visit("MaxConfAreas..........:  ", item.MaxConfAreas);
    visit("FirstCallLimit........:  ", item.FirstCallLimit);
    visit("MWFlags...............:  ", item.MWFlags);
    visit("DateFormat............:  ", item.DateFormat, Text_Field{40});
    visit("TimeFormat............:  ", item.TimeFormat, Text_Field{40});
    visit("RegString.............:  ", item.RegString, Text_Field{7});
    visit("FlexEventInactivity...:  ", item.FlexEventInactivity);
    visit("FlexEventForceTime....:  ", item.FlexEventForceTime); // decoded, listed by label
    visit("LockDriveTable........:  ", Skipped{26});
    visit("DefaultExt............:  ", item.DefaultExt, Text_Field{4});
    visit("ThumbNailFile.........:  ", item.ThumbNailFile, Text_Field{12});
    visit("ConsolePassword.......:  ", item.ConsolePassword, Text_Field{14, Show::Stars});
    visit("ConsoleSec............:  ", item.ConsoleSec);
    visit("ChangePhone...........:  ", item.ChangePhone);
    visit("ChangeAlias...........:  ", item.ChangeAlias);
    visit("ChangeBDate...........:  ", item.ChangeBDate);
    visit("SwapMethod............:  ", item.SwapMethod);
    visit("ModemProfile..........:  ", Skipped{3286});
}

// Label_Only fields are still decoded into the record; just their contents are kept out of the
// listing.
template <typename Item, typename Visit> void Conference_Layout(Item& item, Visit&& visit) {
    visit("Name..........", item.Name, Text_Field{25});
    visit("ConfOp........", item.ConfOp, Text_Field{25});
    visit("ShortName.....", item.ShortName, Text_Field{12});
    visit("MailType......", item.MailType);
    visit("Unknown1......", item.Unknown1, Text_Field{125, Show::Label_Only});
    visit("BullPath......", item.BullPath, Text_Field{67});
    visit("QuesPath......", item.QuesPath, Text_Field{67});
    visit("MenuPath......", item.MenuPath, Text_Field{67});
    visit("HelpPath......", item.HelpPath, Text_Field{67});
    visit("DisplayPath...", item.DisplayPath, Text_Field{67});
    visit("MsgPath.......", item.MsgPath, Text_Field{67});
    visit("AttachPath....", item.AttachPath, Text_Field{67});
    visit("Unknown2......", item.Unknown2);
    visit("CFlags........", item.CFlags);
    visit("Number........", item.Number);
    visit("ValidNames....", item.ValidNames);
    visit("MaxMessages...", item.MaxMessages);
    visit("Unknown3......", item.Unknown3, Text_Field{53, Show::Label_Only});
}

// Decodes fields from their slices of the block, each stored as soon as it is decoded, so a
// failure leaves the fields before it updated.
class Reader {
  public:
    // Holds a reference, so the block must outlive the reader. The block must also be indexed from
    // 0, since the position starts there.
    explicit Reader(const Byte_Array& block) : block_(block) {}

    // Raw fields are copied whole, their bounds checked once.
    void operator()(std::string_view, WC_String& field, Text_Field text) {
        const auto bytes = Next(text.capacity + 1);
        // A field of another capacity is replaced first, so that the copy has exactly capacity + 1
        // elements to fill. The length byte is copied like the others and is not compared with the
        // capacity here.
        if (field.Last() != text.capacity) field = WC_String(text.capacity);
        Copy(bytes, field.Elements());
    }
    void operator()(std::string_view, Byte& field) { field = Next_Byte(); }
    void operator()(std::string_view, char& field) { field = Convert(Next_Byte()); }
    void operator()(std::string_view, Byte_Array& field) {
        // The field's own length says how many bytes to take, so the record must have sized it
        // before reading.
        Copy(Next(field.Length()), field.Bytes());
    }
    void operator()(std::string_view, WC_Natural& field) {
        const auto two = Next(2);
        field(1) = two[0];
        field(2) = two[1];
    }
    void operator()(std::string_view, Skipped skipped) { at_ += skipped.width; }
    template <typename T> void operator()(std::string_view, T& field) {
        // Convert returns a finished value before the assignment, so a field that fails to decode
        // keeps its old value.
        field = Convert<T>(Next_Slice(Width_Of<T>));
    }

  private:
    // The next width bytes of the block, as a view or as a slice keeping their indices.
    std::span<const Byte> Next(int width) {
        // The position moves on first and the bytes are then counted back from it. In a user
        // record, Name starts at 4 and is 26 bytes wide: the position becomes 30 and indices 4 to
        // 29 are returned.
        at_ += width;
        return block_.Bytes(at_ - width, at_ - 1);
    }
    Byte_Array Next_Slice(int width) {
        at_ += width;
        return block_.Slice(at_ - width, at_ - 1);
    }
    Byte Next_Byte() { return block_(at_++); }

    const Byte_Array& block_;
    // Index of the next byte not yet taken. The layout uses one reader object for the whole walk,
    // which is how the position carries over from field to field.
    int at_ = 0;
};

// Every value must be encodable before the file is touched: what Write would refuse half-way
// is refused here, whole.
class Checker {
  public:
    void operator()(std::string_view, const WC_String& field, Text_Field text) const {
        // Write puts out the whole string, so a wrong capacity would change the record's length: a
        // Name of capacity 30 would write 31 bytes instead of 26 and push the later fields back by
        // 5.
        if (field.Last() != text.capacity)
            throw lang::Constraint_Error("text field of capacity " + std::to_string(field.Last()) +
                                             " where " + std::to_string(text.capacity) + " belongs",
                                         Here());
    }
    void operator()(std::string_view, WC_Integer_Type field) const {
        if (static_cast<int>(field) < 0) throw lang::Numeric_Error({}, Here());
    }
    void operator()(std::string_view, WC_Long_Integer field) const {
        if (static_cast<std::int32_t>(field) < 0) throw lang::Numeric_Error({}, Here());
    }
    void operator()(std::string_view label, const WC_Date_Time& field) const {
        (*this)(label, static_cast<WC_Long_Integer>(field.Time));
    }
    // Field types without an overload of their own pass unchecked. A new type that its Write can
    // refuse needs an overload here, or the failure would come after the file has been created.
    template <typename T> void operator()(std::string_view, const T&) const {}
};

class Writer {
  public:
    explicit Writer(lang::Byte_File& file) : file_(file) {}

    // Needs no look at Text_Field, because Checker has already compared the capacities.
    void operator()(std::string_view, const WC_String& field, Text_Field) { Write(file_, field); }
    void operator()(std::string_view, Byte field) { file_.Write(static_cast<std::uint8_t>(field)); }
    template <typename T> void operator()(std::string_view, const T& field) { Write(file_, field); }

  private:
    lang::Byte_File& file_;
};

// One labelled line per field.
class Lister {
  public:
    void operator()(std::string_view label, const WC_String& field, Text_Field text) const {
        if (text.show == Show::Hidden) return;
        Out().Put(label);
        switch (text.show) {
        case Show::Value:
            Put_Line(field, true);
            return;
        case Show::Stars:
            // As many stars as the length byte says; the characters themselves are not read.
            Out().Put_Line(std::string(static_cast<std::size_t>(Value(field(0))), '*'));
            return;
        case Show::Label_Only:
        case Show::Hidden:
            break;
        }
        Out().New_Line();
    }
    void operator()(std::string_view label, Skipped) const { Out().Put_Line(label); }
    void operator()(std::string_view label, WC_Time) const { Out().Put_Line(label); }
    void operator()(std::string_view label, const Byte_Array& field) const {
        Out().Put(label);
        // Lists the first two bytes as one number, low byte first, so the array must hold at least
        // two. A second byte of 128 or more raises the error and ends the listing after the label.
        Put_Line(Convert<WC_Integer_Type>(field));
    }
    void operator()(std::string_view label, const WC_Natural& field) const {
        Out().Put(label);
        const int value = Convert(field);
        Out().Put(' '); // the image of a number that is not negative starts with a blank
        Put_Right(Out(), value, 0);
        Out().New_Line();
    }
    // Takes the field types that have a Put_Line of their own; the overloads above are for fields
    // that need other treatment.
    template <typename T> void operator()(std::string_view label, const T& field) const {
        Out().Put(label);
        Put_Line(field);
    }
};

// Opens one of the BBS's files in the working directory; a missing one says so in words.
void Open_Record_File(lang::Block_File& file, const std::string& name, const std::string& place) {
    try {
        file.Open(name, place);
    } catch (const lang::Name_Error&) {
        // The error type stays the same and just the text changes, so callers can still catch
        // Name_Error.
        throw lang::Name_Error(name + " is not in the working directory", place);
    }
}

// The first size bytes of the named file, a record of the kind named; a file too short for one
// says how short, in words.
std::vector<std::uint8_t> Read_Record_Bytes(lang::Block_File& file, const std::string& name,
                                            int size, std::string_view kind,
                                            const std::string& place) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    try {
        file.Read(bytes);
    } catch (const lang::End_Error&) {
        // Bytes_Read is asked after the failed read, so the message can give both what the file
        // holds and what a record needs.
        throw lang::End_Error(name + " holds " + std::to_string(file.Bytes_Read()) + " bytes; " +
                                  std::string(kind) + " has " + std::to_string(size),
                              place);
    }
    return bytes;
}

// The first size bytes of the named file, indexed from 0; the file is closed before
// anything is decoded.
Byte_Array Read_Block(const std::string& name, int size, std::string_view kind,
                      const std::string& place) {
    lang::Block_File file;
    Open_Record_File(file, name, place);
    const std::vector<std::uint8_t> bytes = Read_Record_Bytes(file, name, size, kind, place);
    file.Close();
    return Byte_Array(0, bytes);
}

} // namespace

// ---- Field types ------------------------------------------------------------------------

Byte_Array::Byte_Array(int first, int last) {
    Check_Range(first, std::numeric_limits<std::int16_t>::min(),
                std::numeric_limits<std::int16_t>::max());
    // last is checked just for an array that has elements. An empty one may end below its start,
    // as (0, -1) does, which the constructors below produce from an empty list or vector.
    if (last >= first) Check_Range(last, first, std::numeric_limits<std::int16_t>::max());
    first_ = static_cast<std::int16_t>(first);
    bytes_.assign(last >= first ? static_cast<std::size_t>(last - first + 1) : 0, Byte{0});
}

Byte_Array::Byte_Array(int first, std::initializer_list<std::uint8_t> bytes)
    : Byte_Array(first, first + static_cast<int>(bytes.size()) - 1) {
    Copy(std::span(bytes.begin(), bytes.size()), bytes_);
}

Byte_Array::Byte_Array(int first, const std::vector<std::uint8_t>& bytes)
    : Byte_Array(first, first + static_cast<int>(bytes.size()) - 1) {
    Copy(bytes, bytes_);
}

void Byte_Array::Raise_Index_Error(int index) const {
    Raise_Range(index, First(), Last());
}

std::span<const Byte> Byte_Array::Bytes(int first, int last) const {
    // An empty range returns before its indices reach Offset, so they may lie outside the array.
    if (last < first) return {};
    const std::size_t from = Offset(first);
    // The result is not needed; the call puts the last index through Offset too, since the length
    // below is worked out from the arguments and not from the array's end.
    Offset(last);
    return Bytes().subspan(from, static_cast<std::size_t>(last - first + 1));
}

Byte_Array Byte_Array::Slice(int first, int last) const {
    // The slice is indexed first to last as in its source, not from 0, so code that reads slices
    // must start from First().
    Byte_Array slice(first, last);
    Copy(Bytes(first, last), slice.bytes_);
    return slice;
}

WC_Natural::WC_Natural(const Byte_Array& two) {
    // The length must be 2, but the first index is free, so a slice from the middle of a block
    // will do.
    Check_Range(two.Length(), 2, 2);
    bytes_ = {two(two.First()), two(two.First() + 1)};
}

void WC_Natural::Raise_Index_Error(int index) {
    Raise_Range(index, First(), Last());
}

WC_String::WC_String(int capacity) {
    // A capacity of -1 gives no elements at all, not even a length byte, which is what Convert
    // makes of an empty Byte_Array. A capacity of 0 gives the length byte alone. The zero fill
    // makes a new string empty.
    Check_Range(capacity, -1, std::numeric_limits<std::int16_t>::max());
    elements_.assign(static_cast<std::size_t>(capacity + 1), Byte{0});
}

void WC_String::Raise_Index_Error(int index) const {
    Raise_Range(index, First(), Last());
}

WC_Modem_Profile::WC_Modem_Profile() {
    Texts_60.fill(WC_String(60));
    Texts_20.fill(WC_String(20));
    Texts_10.fill(WC_String(10));
    Texts_40.fill(WC_String(40));
    Texts_64.fill(WC_String(64));
}

WC_Config_Record::WC_Config_Record() {
    // Config_Layout skips the bytes of these three fields, so Reader does not set their capacity,
    // and it has to be set here.
    ExtupBatch.fill(WC_String(12));
    ExtdnBatch.fill(WC_String(12));
    ExtName.fill(WC_String(12));
}

// ---- Decoding ---------------------------------------------------------------------------

template <> WC_Date Convert<WC_Date>(const Byte_Array& item) {
    Unit.Require();
    // 32 bits wide, so every 16-bit pattern decodes.
    return static_cast<WC_Date>(Accumulate<std::int32_t>(item, 2));
}

template <> WC_Integer_Type Convert<WC_Integer_Type>(const Byte_Array& item) {
    Unit.Require();
    try {
        // A 16-bit accumulator limits the result to 0 to 32767. On failure a message is printed
        // and the same exception goes on to the caller.
        return static_cast<WC_Integer_Type>(Accumulate<std::int16_t>(item, 2));
    } catch (...) {
        Out().Put_Line(Integer_Message);
        throw;
    }
}

template <> WC_Long_Integer Convert<WC_Long_Integer>(const Byte_Array& item) {
    Unit.Require();
    return static_cast<WC_Long_Integer>(Accumulate<std::int32_t>(item, 4));
}

template <> WC_Time Convert<WC_Time>(const Byte_Array& item) {
    Unit.Require();
    const std::int32_t seconds = Accumulate<std::int32_t>(item, 4);
    // A count with its top bit set has already failed in Accumulate with a numeric error; this
    // check refuses the remaining values from 86400 up.
    Check_Range(seconds, 0, Last_Second);
    return static_cast<WC_Time>(seconds);
}

template <> WC_Date_Time Convert<WC_Date_Time>(const Byte_Array& item) {
    Unit.Require();
    const int first = item.First();
    WC_Date_Time result;
    // Six bytes: a two-byte day number and then four bytes of seconds, located from First()
    // because the slice keeps its block's indices. Write puts them out in the same order.
    result.Date = Convert<WC_Date>(item.Slice(first, first + 1));
    result.Time = Convert<WC_Time>(item.Slice(first + 2, first + 5));
    return result;
}

template <> WC_String Convert<WC_String>(const Byte_Array& item) {
    Unit.Require();
    // The first byte is the length byte, so the capacity is one less than the byte count.
    WC_String result(item.Length() - 1);
    Copy(item.Bytes(), result.Elements());
    return result;
}

lang::Natural Convert(const WC_Natural& item) {
    Unit.Require();
    try {
        // Element 1 is the low byte: 52 and 18 give 52 + 256 * 18 = 4660. The sum cannot pass
        // 65535, and the check then holds it to the range of lang::Integer.
        const int value = Value(item(1)) + 256 * Value(item(2));
        Check_Range(value, 0, std::numeric_limits<lang::Integer>::max());
        return lang::Natural(value);
    } catch (...) {
        Out().Put_Line(Natural_Message);
        throw;
    }
}

char Convert(Byte item) {
    Unit.Require();
    Check_Range(Value(item), 0, 127);
    return static_cast<char>(item);
}

std::string Bytes_Of(const WC_String& item) {
    const auto elements = item.Elements();
    if (elements.empty()) return {};
    // A length byte larger than the capacity is cut down to it, and codes of 128 or more are kept,
    // where Convert to lang::Text raises a range error for both.
    const std::size_t length =
        std::min<std::size_t>(static_cast<std::uint8_t>(elements[0]), elements.size() - 1);
    std::string bytes;
    for (std::size_t i = 1; i <= length; ++i)
        bytes.push_back(static_cast<char>(static_cast<std::uint8_t>(elements[i])));
    return bytes;
}

lang::Text Convert(const WC_String& item) {
    Unit.Require();
    const int capacity = item.Last();
    Check_Range(capacity, 1, std::numeric_limits<std::int16_t>::max());
    // The result has the full capacity, not the text's length: a capacity of 5 with length 2 gives
    // two characters followed by three '\0'. A capacity below 1 has been refused just before.
    lang::Text result(1, capacity, '\0');
    const int length = Value(item(0));
    Check_Range(length, 0, capacity); // names the length byte, not the first missing index
    for (int i = 1; i <= length; ++i) {
        const int code = Value(item(i));
        Check_Range(code, 0, 127);
        result(i) = static_cast<char>(code);
    }
    return result;
}

WC_Date_Time To_Date_Time(int year, int month, int day, int hour, int minute, int second) {
    Unit.Require();
    // This must come before the day check, because Days_In_Month uses month as an array index.
    Check_Range(month, 1, 12);
    Check_Range(day, 1, Days_In_Month(year, month));
    const long long day_number = Days_From_Civil(year, month, day) - Epoch;
    // The day number has to fit in the 16 bits of WC_Date, which allows 1 January 1901 (0) to 5
    // June 2080 (65535).
    Check_Range(day_number, 0, std::numeric_limits<std::uint16_t>::max());
    // The long long factors keep the products from overflowing an int before the range check.
    // 12:30:15 gives 43200 + 1800 + 15 = 45015.
    const long long seconds = hour * 3600LL + minute * 60LL + second;
    Check_Range(seconds, 0, Last_Second);
    return {static_cast<WC_Date>(day_number), static_cast<WC_Time>(seconds)};
}

// ---- Encoding ---------------------------------------------------------------------------

void Write(lang::Byte_File& file, WC_Date item) {
    Unit.Require();
    // Read as unsigned, so day numbers from 32768 up are not taken for negative and refused by
    // Write_Integer.
    Write_Integer(file, static_cast<std::uint16_t>(item), 2);
}

void Write(lang::Byte_File& file, WC_Integer_Type item) {
    Unit.Require();
    Write_Integer(file, static_cast<std::int16_t>(item), 2);
}

void Write(lang::Byte_File& file, WC_Long_Integer item) {
    Unit.Require();
    Write_Integer(file, static_cast<std::int32_t>(item), 4);
}

void Write(lang::Byte_File& file, const WC_Date_Time& item) {
    Write(file, item.Date);
    // The time goes through the four-byte overload, so a negative one raises a numeric error, but
    // after the date has been written. Checker looks for this before a record is written.
    Write(file, static_cast<WC_Long_Integer>(item.Time));
}

void Write(lang::Byte_File& file, const WC_String& item) {
    Unit.Require();
    // Writes the length byte and the full capacity, including what lies beyond the text, so bytes
    // that Reader copied in go back unchanged.
    for (int i = item.First(); i <= item.Last(); ++i)
        file.Write(static_cast<std::uint8_t>(item(i)));
}

// ---- Display ----------------------------------------------------------------------------

void Put(Byte item) {
    Unit.Require();
    // The widths leave room for the widest value: three digits and a blank for a byte, and in the
    // two overloads below a sign with five or ten digits.
    Put_Right(Out(), Value(item), 4);
}

void Put(WC_Integer_Type item) {
    Unit.Require();
    Put_Right(Out(), static_cast<std::int16_t>(item), 6);
}

void Put(WC_Long_Integer item) {
    Unit.Require();
    Put_Right(Out(), static_cast<std::int32_t>(item), 11);
}

void Put(WC_Date) {
    Unit.Require();
    Out().Put("YYYY-MM-DD");
}

void Put(const WC_Date_Time&) {
    Unit.Require();
    Out().Put("YYYY-MM-DD HH:MM:SS");
}

void Put(const WC_String& item, bool trim) {
    Unit.Require();
    Put_Text(Out(), item, trim);
}

void Put(lang::Text_File& file, const WC_String& item, bool trim) {
    Unit.Require();
    Put_Text(file, item, trim);
}

void Put_Line(char item) {
    Unit.Require();
    Out().Put(item);
    Out().New_Line();
}

void Put_Line(Byte item) {
    Put(item);
    Out().New_Line();
}

void Put_Line(WC_Integer_Type item) {
    Put(item);
    Out().New_Line();
}

void Put_Line(WC_Long_Integer item) {
    Put(item);
    Out().New_Line();
}

void Put_Line(WC_Date item) {
    Put(item);
    Out().New_Line();
}

void Put_Line(const WC_Date_Time& item) {
    Put(item);
    Out().New_Line();
}

void Put_Line(const WC_String& item, bool trim) {
    Put(item, trim);
    Out().New_Line();
}

void Put_Line(lang::Text_File& file, const WC_String& item, bool trim) {
    Put(file, item, trim);
    file.New_Line();
}

std::string Image(const WC_Date_Time& item) {
    Unit.Require();
    const int time = static_cast<int>(item.Time);
    Check_Range(time, 0, Last_Second);
    // 45015 seconds give hour 12, then 1815 / 60 = 30 minutes and 15 seconds. The check above
    // keeps the hour within 0 to 23, as Two_Digits needs.
    const int hour = time / 3600;
    const int minute = (time - hour * 3600) / 60;
    const int second = time - hour * 3600 - minute * 60;
    const Civil date = Civil_From_Days(Epoch + static_cast<std::uint16_t>(item.Date));
    Check_Range(date.month, 1, 12);
    Check_Range(date.day, 1, 31);
    return std::to_string(date.year) + "-" + Two_Digits(date.month) + "-" + Two_Digits(date.day) +
           " " + Two_Digits(hour) + ":" + Two_Digits(minute) + ":" + Two_Digits(second);
}

// ---- The user record ----------------------------------------------------------------------

namespace {

// The user record file last read, kept so that writing the record back to the name it was read
// by charges that very file, even when the name has been pointed elsewhere meanwhile.
struct Read_Record {
    std::string name;
    lang::Kept_File file;
};

Read_Record& Last_Read() {
    // Created on first use and shared by reading and writing, with no lock, so the two must not
    // run at the same time.
    static Read_Record last;
    return last;
}

} // namespace

void Read_User_Record(WC_User_Record& item) {
    Unit.Require();
    // Forgets the earlier file before anything can fail, so a failed read does not leave a file
    // that a later write could take for its own.
    Last_Read() = Read_Record{};
    lang::Block_File file;
    Open_Record_File(file, User_File, Here());
    const std::vector<std::uint8_t> bytes =
        Read_Record_Bytes(file, User_File, User_Size, "a user record", Here());
    lang::Kept_File kept = file.Keep(); // the file is done with before anything is decoded
    // The temporary Byte_Array that Reader refers to lives until the end of this statement, which
    // covers the whole walk. If a field fails, item keeps the fields decoded before it.
    User_Layout(item, Reader(Byte_Array(0, bytes)));
    // Set last, so the file is remembered just when the whole record has been decoded.
    Last_Read() = Read_Record{User_File, std::move(kept)};
}

void Write_User_Record(const WC_User_Record& item, const std::string& file_name) {
    Unit.Require();
    // A full walk before either Create, so a value that cannot be encoded raises its error with no
    // file created.
    User_Layout(item, Checker());
    lang::Byte_File file;
    if (Read_Record& last = Last_Read();
        last.file.Is_Open() && file_name == last.name && last.file.Read_Here())
        file.Create(file_name, std::move(last.file), Here());
    else
        file.Create(file_name, Here());
    User_Layout(item, Writer(file));
    file.Close();
}

void Put_User_Record(const WC_User_Record& item) {
    Unit.Require();
    User_Layout(item, Lister());
}

// ---- The configuration record ---------------------------------------------------------------

void Read_Config_Record(WC_Config_Record& item) {
    Unit.Require();
    // The block is a named local because Reader keeps a reference to it during the walk on the
    // next line.
    const Byte_Array block = Read_Block(Config_File, Config_Size, "a configuration record", Here());
    Config_Layout(item, Reader(block));
}

void Put_Config_Record(const WC_Config_Record& item) {
    Unit.Require();
    Config_Layout(item, Lister());
}

// ---- The conference records -----------------------------------------------------------------

void List_Conferences() {
    Unit.Require();
    lang::Block_File file; // closed on every way out
    Open_Record_File(file, Conference_File, Here());
    std::vector<std::uint8_t> bytes(Conference_Size);
    Byte_Array block(0, Conference_Size - 1); // reused, so a record costs no allocation
    WC_Conference_Record record;
    // Records are decoded and listed one at a time, so those before a failing record have already
    // been printed. An empty file lists nothing. The same record object is refilled in each round.
    while (!file.End_Of_File()) {
        file.Read(bytes);
        Copy(bytes, block.Bytes());
        Conference_Layout(record, Reader(block));
        Put_Conference_Record(record);
    }
    file.Close();
}

void Put_Conference_Record(const WC_Conference_Record& item) {
    Unit.Require();
    Conference_Layout(item, Lister());
}

void Demonstrate() {
    Unit.Require();
    // Stops at the first failure: a missing conference file means the configuration and user
    // records are not listed either.
    WC_User_Record user;
    WC_Config_Record config;
    List_Conferences();
    Read_Config_Record(config);
    Put_Config_Record(config);
    Read_User_Record(user);
    Put_User_Record(user);
}

} // namespace WC_Type
