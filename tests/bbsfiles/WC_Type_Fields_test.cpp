// The BBS field types: decoding from bytes, encoding onto a byte file, display, and the
// calendar of day numbers.
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <functional>
#include <ostream>
#include <string>
#include <utility>

#include "bbsfiles/Capture.hpp"
#include "bbsfiles/WC_Type.hpp"
#include "lang/Binary_Files.hpp"
#include "lang/Failures.hpp"
#include "lang/Text_IO.hpp"
#include "support/Test_Support.hpp"

namespace {

using namespace WC_Type;
using test_support::Escaped;
using test_support::Temp_Dir;

using wc_type_test::Capture;
using wc_type_test::Integer_Line;
using wc_type_test::Natural_Line;
using wc_type_test::Outcome;

// Builds a Byte_Array whose indices start at first, so two bytes with first 10 cover 10..11. A
// start other than 0 lets a case show that a decoder counts from the array's own first index.
Byte_Array Bytes(std::initializer_list<std::uint8_t> bytes, int first = 0) {
    return Byte_Array(first, bytes);
}

// The explicit cast accepts types that do not turn into numbers by themselves, so dates, times,
// integers and single bytes can be compared as decimal text in one table.
template <typename T> std::string Number(T value) {
    return std::to_string(static_cast<long long>(value));
}

// Spells out the bounds and the stored elements, the length byte at index 0 included: capacity 3
// holding abc gives 0..3: 3 97 98 99. A string without elements has a Last() of -1, so the loop
// does not run and 0..-1: is left.
std::string Elements(const WC_String& item) {
    std::string shown = "0.." + std::to_string(item.Last()) + ":";
    for (int i = item.First(); i <= item.Last(); ++i)
        shown += " " + Number(item(i));
    return shown;
}

// ---- Decoding -------------------------------------------------------------------------------

struct Decode_Case {
    // Becomes the last part of the googletest name through the lambda at the instantiation, so it
    // must be unique in its table and made of letters, digits and underscores.
    const char* name;
    // Stored as a call rather than a result, so that the decoding happens inside Capture, where
    // its failure and its output can be caught. Returning text lets one table serve different
    // types.
    std::function<std::string()> decode;
    std::string value;   // the decoded value, when it succeeds
    std::string failure; // the failure kind, when it fails
    std::string out;     // the message line, where there is one
};

// Test names show the case, not the bytes of the object.
void PrintTo(const Decode_Case& c, std::ostream* os) {
    *os << c.name;
}

class Decode : public ::testing::TestWithParam<Decode_Case> {};

// The output is compared for successful cases as well as failing ones, so a decoding that succeeds
// must also stay silent.
TEST_P(Decode, value_or_failure_and_message) {
    const auto& c = GetParam();
    std::string value;
    const Outcome outcome = Capture([&] { value = c.decode(); });
    EXPECT_EQ(outcome.failure, c.failure);
    // After a failure the assignment to value never happened and it is still empty, so the value
    // is compared for successful cases alone.
    if (c.failure.empty()) {
        EXPECT_EQ(value, c.value);
    }
    EXPECT_EQ(Escaped(outcome.out), Escaped(c.out));
}

// Numbers are stored low byte first. The cases try values at the edges of a range, one step past
// them, and slices with too few bytes. The strings after each lambda are the value, the failure
// kind and the output.
const Decode_Case Decode_Cases[] = {
    {"date_34_12",
     [] {
         // 0x34 is 52 and 0x12 is 18, so the result is 52 + 18 * 256 = 4660; read high byte first
         // it would be 13330.
         return Number(Convert<WC_Date>(Bytes({0x34, 0x12})));
     },
     "4660", "", ""},
    {"date_FF_FF_is_65535",
     [] {
         // A date uses both bytes as an unsigned number, so the pattern that the integer type
         // refuses below is a valid day here.
         return Number(Convert<WC_Date>(Bytes({0xFF, 0xFF})));
     },
     "65535", "", ""},
    {"date_one_byte", [] { return Number(Convert<WC_Date>(Bytes({0x34}))); }, "",
     "constraint_error", ""},
    {"integer_34_12",
     [] {
         return Number(Convert<WC_Integer_Type>(Bytes({0x34, 0x12})));
     },
     "4660", "", ""},
    {"integer_32767",
     [] {
         return Number(Convert<WC_Integer_Type>(Bytes({0xFF, 0x7F})));
     },
     "32767", "", ""},
    {"integer_high_byte_128",
     [] {
         // The value would be 128 * 256 = 32768, one more than the integer type allows. This
         // numeric_error comes with a written line, whereas a long that is too large fails
         // silently.
         return Number(Convert<WC_Integer_Type>(Bytes({0x00, 0x80})));
     },
     "", "numeric_error", Integer_Line},
    {"integer_FF_FF",
     [] {
         return Number(Convert<WC_Integer_Type>(Bytes({0xFF, 0xFF})));
     },
     "", "numeric_error", Integer_Line},
    {"integer_one_byte", [] { return Number(Convert<WC_Integer_Type>(Bytes({0x05}))); }, "",
     "constraint_error", Integer_Line},
    {"integer_empty_slice", [] { return Number(Convert<WC_Integer_Type>(Byte_Array(0, -1))); }, "",
     "constraint_error", Integer_Line},
    {"integer_uses_first_two_of_six",
     [] {
         // 1 + 2 * 256 = 513: the four bytes after the second are ignored, even though FF FF as a
         // pair would be refused.
         return Number(Convert<WC_Integer_Type>(Bytes({0x01, 0x02, 0xFF, 0xFF, 0xFF, 0xFF})));
     },
     "513", "", ""},
    {"integer_counts_from_slice_first_index",
     [] {
         // The slice keeps the indices 2 and 3 of its block, so a decoder that began at index 0
         // would be out of range here.
         const Byte_Array block = Bytes({0xFF, 0xFF, 0x34, 0x12, 0xFF});
         return Number(Convert<WC_Integer_Type>(block.Slice(2, 3)));
     },
     "4660", "", ""},
    {"long_largest",
     [] {
         return Number(Convert<WC_Long_Integer>(Bytes({0xFF, 0xFF, 0xFF, 0x7F})));
     },
     "2147483647", "", ""},
    {"long_10000",
     [] {
         return Number(Convert<WC_Long_Integer>(Bytes({0x10, 0x27, 0x00, 0x00})));
     },
     "10000", "", ""},
    {"long_top_byte_128",
     [] {
         return Number(Convert<WC_Long_Integer>(Bytes({0, 0, 0, 0x80})));
     },
     "", "numeric_error", ""},
    {"long_minus_one_pattern",
     [] {
         return Number(Convert<WC_Long_Integer>(Bytes({0xFF, 0xFF, 0xFF, 0xFF})));
     },
     "", "numeric_error", ""},
    {"long_three_bytes",
     [] {
         return Number(Convert<WC_Long_Integer>(Bytes({1, 2, 3})));
     },
     "", "constraint_error", ""},
    {"time_86399",
     [] {
         return Number(Convert<WC_Time>(Bytes({0x7F, 0x51, 0x01, 0x00})));
     },
     "86399", "", ""},
    {"time_86400",
     [] {
         // 128 + 81 * 256 + 65536 = 86400 is a readable number but one second past the last of a
         // day, hence constraint_error. A top byte of 128 already fails as a number, with
         // numeric_error.
         return Number(Convert<WC_Time>(Bytes({0x80, 0x51, 0x01, 0x00})));
     },
     "", "constraint_error", ""},
    {"time_top_byte_128",
     [] {
         return Number(Convert<WC_Time>(Bytes({0, 0, 0, 0x80})));
     },
     "", "numeric_error", ""},
    {"time_two_bytes",
     [] {
         return Number(Convert<WC_Time>(Bytes({1, 0})));
     },
     "", "constraint_error", ""},
    {"date_time_day_1_hour_1",
     [] {
         // The first two bytes are the date, the next four the time: 0x10 + 0x0E * 256 = 3600.
         // Starting at 606, the offset of LastCall in a user record, shows that both parts are
         // found relative to the first index.
         const WC_Date_Time v =
             Convert<WC_Date_Time>(Bytes({0x01, 0x00, 0x10, 0x0E, 0x00, 0x00}, 606));
         return Number(v.Date) + "/" + Number(v.Time);
     },
     "1/3600", "", ""},
    {"date_time_five_bytes",
     [] {
         const WC_Date_Time v = Convert<WC_Date_Time>(Bytes({1, 0, 0x10, 0x0E, 0}));
         return Number(v.Date) + "/" + Number(v.Time);
     },
     "", "constraint_error", ""},
    {"date_time_time_past_midnight",
     [] {
         const WC_Date_Time v = Convert<WC_Date_Time>(Bytes({1, 0, 0x80, 0x51, 0x01, 0x00}));
         return Number(v.Date) + "/" + Number(v.Time);
     },
     "", "constraint_error", ""},
    {"natural_100",
     [] {
         return Number(Convert(WC_Natural(Bytes({0x64, 0x00}))));
     },
     "100", "", ""},
    {"natural_32767",
     [] {
         return Number(Convert(WC_Natural(Bytes({0xFF, 0x7F}))));
     },
     "32767", "", ""},
    {"natural_high_byte_128",
     [] {
         // The same bytes give the integer type a numeric_error; here the kind is constraint_error
         // and the written line is Natural_Line.
         return Number(Convert(WC_Natural(Bytes({0x00, 0x80}))));
     },
     "", "constraint_error", Natural_Line},
    {"character_A", [] { return std::string(1, Convert(Byte{0x41})); }, "A", "", ""},
    {"character_128", [] { return std::string(1, Convert(Byte{0x80})); }, "", "constraint_error",
     ""},
    {"string_takes_first_byte_as_length",
     [] {
         return Elements(Convert<WC_String>(Bytes({3, 'a', 'b', 'c'}, 80)));
     },
     "0..3: 3 97 98 99", "", ""},
    {"string_of_empty_slice", [] { return Elements(Convert<WC_String>(Byte_Array(5, 4))); },
     "0..-1:", "", ""},
    {"plain_string_pads_with_nul",
     [] {
         // Six bytes give a capacity of 5, and the length byte says 3. Positions 4 and 5 come out
         // as NUL whatever they held, so the leftover 0xE9 is not refused; the result spans 1..5,
         // not 1..3.
         const lang::Text text = Convert(Convert<WC_String>(Bytes({3, 'a', 'b', 'c', 0xE9, 'y'})));
         return std::to_string(text.First()) + ".." + std::to_string(text.Last()) + ":" +
                Escaped(text.Str());
     },
     "1..5:abc\\x00\\x00", "", ""},
    {"plain_string_capacity_0", [] { return Convert(Convert<WC_String>(Bytes({0}))).Str(); }, "",
     "constraint_error", ""},
    {"plain_string_code_128_in_use",
     [] {
         return Convert(Convert<WC_String>(Bytes({2, 'a', 0x80, 'c'}))).Str();
     },
     "", "constraint_error", ""},
    {"plain_string_length_above_capacity",
     [] {
         return Convert(Convert<WC_String>(Bytes({4, 'a', 'b', 'c'}))).Str();
     },
     "", "constraint_error", ""},
};

// Without the name lambda googletest would number the cases; with it a failing test is reported
// under the name of its case.
INSTANTIATE_TEST_SUITE_P(Table, Decode, ::testing::ValuesIn(Decode_Cases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Encoding -------------------------------------------------------------------------------

struct Encode_Case {
    const char* name;
    std::function<void(lang::Byte_File&)> write;
    std::string bytes;   // what the file holds once closed
    std::string failure; // the failure of the write, if any
};

void PrintTo(const Encode_Case& c, std::ostream* os) {
    *os << c.name;
}

class Encode : public ::testing::TestWithParam<Encode_Case> {};

// The file is closed after a failed write too, so the bytes written before the failure show.
TEST_P(Encode, bytes_in_file_order) {
    const auto& c = GetParam();
    WC_Type::Start();
    // Declared before the file so that it is destroyed after it: the directory outlives the open
    // file even when an exception ends the test early.
    Temp_Dir dir;
    lang::Byte_File file;
    file.Create(dir.File("out.bin"));
    std::string failure;
    // The kit's own failures are turned into a kind; another exception leaves the test and is
    // reported by googletest.
    try {
        c.write(file);
    } catch (const lang::Failure& f) {
        failure = std::string(f.Kind());
    }
    file.Close();
    EXPECT_EQ(failure, c.failure);
    EXPECT_EQ(Escaped(dir.Read("out.bin")), Escaped(c.bytes));
}

// Takes the field as stored, with the length byte first, and decodes it, so the encoding cases
// that use it cover the way from bytes to WC_String and back.
WC_String Text_Field(const std::string& bytes) {
    // The size is cast before 1 is subtracted, so an empty text gives the bounds 0..-1 and not a
    // wrapped unsigned number.
    Byte_Array raw(0, static_cast<int>(bytes.size()) - 1);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        raw(static_cast<int>(i)) = Byte{static_cast<std::uint8_t>(bytes[i])};
    return Convert<WC_String>(raw);
}

// The literal is split after the length byte because a hex escape takes in the hex digits that
// follow it, and B is one. The count of 26 keeps the length byte and 25 positions, dropping the
// last three letters; BOBB alone is in use.
const std::string Old_Name = std::string("\x04"
                                         "BOBBold characters left over",
                                         26);

// Numbers go out low byte first, and a negative one fails once its low byte is written: -2 leaves
// FE in the file and then gives numeric_error.
const Encode_Case Encode_Cases[] = {
    {"date_4660", [](auto& f) { Write(f, WC_Date{4660}); }, "\x34\x12", ""},
    {"date_65535", [](auto& f) { Write(f, WC_Date{65535}); }, "\xFF\xFF", ""},
    {"integer_0", [](auto& f) { Write(f, WC_Integer_Type{0}); }, std::string(2, '\0'), ""},
    {"integer_32767", [](auto& f) { Write(f, WC_Integer_Type{32767}); }, "\xFF\x7F", ""},
    {"integer_minus_one_after_low_byte", [](auto& f) { Write(f, WC_Integer_Type{-1}); }, "\xFF",
     "numeric_error"},
    {"long_10000", [](auto& f) { Write(f, WC_Long_Integer{10000}); },
     std::string("\x10\x27\0\0", 4), ""},
    {"long_largest", [](auto& f) { Write(f, WC_Long_Integer{2147483647}); }, "\xFF\xFF\xFF\x7F",
     ""},
    {"long_minus_two_after_low_byte", [](auto& f) { Write(f, WC_Long_Integer{-2}); }, "\xFE",
     "numeric_error"},
    {"date_time",
     [](auto& f) {
         // The date comes first, then the time as four bytes: 3600 is 0x0E10, written 10 0E 00 00,
         // with no padding between the two parts.
         Write(f, WC_Date_Time{WC_Date{1}, WC_Time{3600}});
     },
     std::string("\x01\x00\x10\x0E\x00\x00", 6), ""},
    {"string_decoded_and_written_back",
     [](auto& f) {
         Write(f, Text_Field("\x03"
                             "abc"));
     },
     "\x03"
     "abc",
     ""},
    {"string_keeps_old_characters", [](auto& f) { Write(f, Text_Field(Old_Name)); }, Old_Name, ""},
    {"string_writes_every_position_whatever_the_length",
     [](auto& f) {
         // Writing does not compare the length byte with the capacity: 200 goes out as C8 although
         // there are three positions, and the two positions not set here go out as zero.
         WC_String s(3);
         s(0) = Byte{200};
         s(3) = Byte{'z'};
         Write(f, s);
     },
     std::string("\xC8\0\0z", 4), ""},
    {"one_after_another",
     [](auto& f) {
         Write(f, WC_Integer_Type{0x0102});
         Write(f, WC_Date{0x0304});
         Write(f, WC_Long_Integer{0x05060708});
     },
     "\x02\x01\x04\x03\x08\x07\x06\x05", ""},
};

INSTANTIATE_TEST_SUITE_P(Table, Encode, ::testing::ValuesIn(Encode_Cases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Display --------------------------------------------------------------------------------

struct Display_Case {
    const char* name;
    std::function<void()> put;
    std::string out;
    std::string failure;
};

void PrintTo(const Display_Case& c, std::ostream* os) {
    *os << c.name;
}

class Display : public ::testing::TestWithParam<Display_Case> {};

// The output is checked for failing cases too, since a display that fails halfway has already
// written something: a length of 5 in a capacity of 3 shows abc first.
TEST_P(Display, writes_exactly) {
    const auto& c = GetParam();
    const Outcome outcome = Capture(c.put);
    EXPECT_EQ(Escaped(outcome.out), Escaped(c.out));
    EXPECT_EQ(outcome.failure, c.failure);
}

// Makes a string with text from position 1 on. A length of -1 means the length of the text;
// another value sets the length byte alone, shorter to leave old characters behind (abcOLD with 3)
// or longer than the field holds. The text must fit the capacity, or the index check fails.
WC_String Holding(int capacity, const std::string& text, int length = -1) {
    WC_String s(capacity);
    s(0) = Byte{static_cast<std::uint8_t>(length < 0 ? text.size() : length)};
    for (std::size_t i = 0; i < text.size(); ++i)
        s(static_cast<int>(i) + 1) = Byte{static_cast<std::uint8_t>(text[i])};
    return s;
}

// Numbers are right-aligned, in 4 places for a byte, 6 for an integer and 11 for a long, which
// -2147483648 fills exactly. For strings the flag is true to stop at the length and false to pad
// with blanks up to the capacity.
const Display_Case Display_Cases[] = {
    {"byte_7", [] { Put(Byte{7}); }, "   7", ""},
    {"byte_255", [] { Put(Byte{255}); }, " 255", ""},
    {"byte_line", [] { Put_Line(Byte{1}); }, "   1\r\n", ""},
    {"integer", [] { Put(WC_Integer_Type{4660}); }, "  4660", ""},
    {"integer_negative", [] { Put_Line(WC_Integer_Type{-5}); }, "    -5\r\n", ""},
    {"long_largest", [] { Put(WC_Long_Integer{2147483647}); }, " 2147483647", ""},
    {"long_smallest_wider_than_field", [] { Put(WC_Long_Integer{-2147483647 - 1}); }, "-2147483648",
     ""},
    {"long_line", [] { Put_Line(WC_Long_Integer{10000}); }, "      10000\r\n", ""},
    {"date_any_value", [] { Put_Line(WC_Date{34000}); }, "YYYY-MM-DD\r\n", ""},
    {"date_time_any_value",
     [] {
         // 99999 is past 86399, the last second of a day, yet the fixed picture is shown without a
         // failure.
         Put(WC_Date_Time{WC_Date{7}, WC_Time{99999}});
     },
     "YYYY-MM-DD HH:MM:SS", ""},
    {"date_time_line", [] { Put_Line(WC_Date_Time{}); }, "YYYY-MM-DD HH:MM:SS\r\n", ""},
    {"character_line", [] { Put_Line('J'); }, "J\r\n", ""},
    {"string_empty_line", [] { Put_Line(WC_String(25), true); }, "\r\n", ""},
    {"string_trimmed", [] { Put(Holding(10, "abcOLD", 3), true); }, "abc", ""},
    {"string_padded", [] { Put(Holding(10, "abcOLD", 3), false); }, "abc       ", ""},
    {"string_full_not_padded", [] { Put_Line(Holding(3, "abc"), false); }, "abc\r\n", ""},
    {"string_code_E9_as_space", [] { Put(Holding(10, "Z\xE9rich"), true); }, "Z rich", ""},
    {"string_length_above_capacity", [] { Put_Line(Holding(3, "abc", 5), true); }, "abc",
     "constraint_error"},
    {"string_without_elements", [] { Put(WC_String(), true); }, "", "constraint_error"},
};

INSTANTIATE_TEST_SUITE_P(Table, Display, ::testing::ValuesIn(Display_Cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The failure gives the length byte as stored, so an operator sees how far off the record is.
TEST(Over_Long_Text, failure_gives_the_length_byte_and_the_capacity) {
    struct Case {
        int capacity, length;
        const char* message;
    };
    const std::pair<const char*, std::function<void(const WC_String&)>> operations[] = {
        {"Put trimmed", [](const WC_String& s) { Put(s, true); }},
        {"Put_Line padded", [](const WC_String& s) { Put_Line(s, false); }},
        {"Convert", [](const WC_String& s) { (void)Convert(s); }},
    };
    // 26 is the first length too many for 25 positions, 200 lies far past it, and 255 is the
    // largest a length byte can hold.
    for (const Case& c : {Case{25, 200, "Value 200 out of range 0..25"},
                          Case{25, 26, "Value 26 out of range 0..25"},
                          Case{1, 255, "Value 255 out of range 0..1"}}) {
        for (const auto& [operation, run] : operations) {
            SCOPED_TRACE(std::string(operation) + " of length " + std::to_string(c.length));
            const Outcome outcome = Capture([&] { run(Holding(c.capacity, "x", c.length)); });
            EXPECT_EQ(outcome.failure, "constraint_error");
            EXPECT_EQ(outcome.message, c.message);
        }
    }
}

// A name as the BBS writes it, CP437 bytes and all: the kit's texts (0 .. 127) refuse it, while
// its bytes are there for a door to show; a length byte past the field stops at the field's end.
TEST(Stored_Bytes, a_text_fields_bytes_as_the_bbs_wrote_them) {
    WC_Type::Start();
    // Length 10 ends at the z, so the x at position 11 is left out. 0x82 and 0xA4 are the codes of
    // 128 or more that make Convert fail below.
    const WC_String jose =
        Convert<WC_String>(Bytes({10, 'J', 'o', 's', 0x82, ' ', 'M', 'u', 0xA4, 'o', 'z', 'x'}));
    EXPECT_EQ(Bytes_Of(jose), "Jos\x82 Mu\xa4oz");
    EXPECT_EQ(Capture([&] { (void)Convert(jose); }).failure, "constraint_error");
    // The length byte claims 200 while the field has five positions; Bytes_Of gives those five and
    // does not fail, unlike Put and Convert.
    EXPECT_EQ(Bytes_Of(Holding(5, "abcde", 200)), "abcde");
    EXPECT_EQ(Bytes_Of(WC_String()), "");
}

// Three calls fill one file: the padded abc takes ten places without ending the line, the trimmed
// abc follows on the same line, and wxyz is padded to five. The captured output must stay empty.
TEST(Display_File, string_forms_write_to_the_file_only) {
    Temp_Dir dir;
    const Outcome outcome = Capture([&] {
        lang::Text_File file;
        file.Create(dir.File("out.txt"));
        Put(file, Holding(10, "abc"), false);
        Put_Line(file, Holding(10, "abc"), true);
        Put_Line(file, Holding(5, "wxyz"), false);
        file.Close();
    });
    EXPECT_EQ(outcome.failure, "");
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(Escaped(dir.Read("out.txt")), Escaped("abc       abc\r\nwxyz \r\n"));
}

// ---- Calendar -------------------------------------------------------------------------------

TEST(Calendar, image_and_to_date_time_agree_with_gregorian_for_every_day_number) {
    WC_Type::Start();
    using namespace std::chrono;
    const sys_days epoch = year{1901} / January / 1;
    int mismatches = 0;
    // Runs through the 65536 values a two-byte date can take; 65535 is 5 June 2080. The counter is
    // an int because a 16-bit one could not pass 65535 to end the loop.
    for (int d = 0; d <= 65535; ++d) {
        const year_month_day expected{epoch + days{d}};
        char text[32];
        std::snprintf(text, sizeof text, "%04d-%02u-%02u 00:00:00", int(expected.year()),
                      unsigned(expected.month()), unsigned(expected.day()));
        const std::string image = Image(WC_Date_Time{static_cast<WC_Date>(d), WC_Time{0}});
        const WC_Date_Time back =
            To_Date_Time(int(expected.year()), int(unsigned(expected.month())),
                         int(unsigned(expected.day())), 0, 0, 0);
        if (image != text || static_cast<int>(back.Date) != d) {
            // At most five mismatches are printed, so one wrong leap rule does not flood the
            // report; the count still covers them all.
            if (++mismatches <= 5)
                ADD_FAILURE() << "day " << d << ": image " << image << ", expected " << text
                              << ", back " << static_cast<int>(back.Date);
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(Calendar, image_of_a_composed_date_time) {
    WC_Type::Start();
    EXPECT_EQ(Image(To_Date_Time(1994, 3, 7, 21, 5, 0)), "1994-03-07 21:05:00");
    EXPECT_EQ(Image(To_Date_Time(1901, 1, 1, 0, 0, 0)), "1901-01-01 00:00:00");
    EXPECT_EQ(static_cast<int>(To_Date_Time(1901, 1, 2, 0, 0, 0).Date), 1);
    // Three years of 365 days (1901 to 1903), then January and a February of 29 days: 1095 + 31 +
    // 29 = 1155.
    EXPECT_EQ(static_cast<int>(To_Date_Time(1904, 3, 1, 0, 0, 0).Date), 365 * 3 + 31 + 29);
}

TEST(Calendar, image_time_part) {
    WC_Type::Start();
    // Drops the ten characters of the date, leaving a blank and the time. 3661 seconds are 1 hour,
    // 1 minute and 1 second.
    const auto tail = [](int seconds) {
        return Image(WC_Date_Time{WC_Date{12345}, static_cast<WC_Time>(seconds)}).substr(10);
    };
    EXPECT_EQ(tail(3661), " 01:01:01");
    EXPECT_EQ(tail(86399), " 23:59:59");
    EXPECT_EQ(tail(0), " 00:00:00");
    EXPECT_EQ(Image(WC_Date_Time{WC_Date{65535}, WC_Time{0}}).size(), 19u);
}

struct Date_Time_Case {
    const char* name;
    int year, month, day, hour, minute, second;
    std::string failure;
};

void PrintTo(const Date_Time_Case& c, std::ostream* os) {
    *os << c.name;
}

class Compose : public ::testing::TestWithParam<Date_Time_Case> {};

// Valid parts must come back unchanged through To_Date_Time and Image; invalid ones must fail, and
// the image is then not looked at.
TEST_P(Compose, checks_its_parts) {
    const auto& c = GetParam();
    std::string image;
    const Outcome outcome = Capture(
        [&] { image = Image(To_Date_Time(c.year, c.month, c.day, c.hour, c.minute, c.second)); });
    EXPECT_EQ(outcome.failure, c.failure);
    if (c.failure.empty()) {
        char expected[32];
        std::snprintf(expected, sizeof expected, "%04d-%02d-%02d %02d:%02d:%02d", c.year, c.month,
                      c.day, c.hour, c.minute, c.second);
        EXPECT_EQ(image, expected);
    }
}

// 31 December 1900 is the day before day number 0, and the end of 2080 lies past 65535, the last
// number two bytes can hold. Hour 24 is refused instead of being carried into the next day.
const Date_Time_Case Compose_Cases[] = {
    {"leap_day_1904", 1904, 2, 29, 12, 0, 0, ""},
    {"leap_day_2000", 2000, 2, 29, 0, 0, 0, ""},
    {"last_second", 1999, 12, 31, 23, 59, 59, ""},
    {"no_leap_day_1901", 1901, 2, 29, 0, 0, 0, "constraint_error"},
    {"april_31", 1990, 4, 31, 0, 0, 0, "constraint_error"},
    {"month_13", 1990, 13, 1, 0, 0, 0, "constraint_error"},
    {"month_0", 1990, 0, 1, 0, 0, 0, "constraint_error"},
    {"day_0", 1990, 1, 0, 0, 0, 0, "constraint_error"},
    {"before_day_0", 1900, 12, 31, 0, 0, 0, "constraint_error"},
    {"after_day_65535", 2080, 12, 31, 0, 0, 0, "constraint_error"},
    {"midnight_next_day", 1990, 1, 1, 24, 0, 0, "constraint_error"},
    {"negative_time", 1990, 1, 1, 0, 0, -1, "constraint_error"},
};

INSTANTIATE_TEST_SUITE_P(Table, Compose, ::testing::ValuesIn(Compose_Cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The time is put into the struct directly, without the range check that decoding makes, so Image
// itself has to refuse 86400.
TEST(Calendar, image_of_a_time_past_midnight_fails) {
    const Outcome outcome = Capture([] { (void)Image(WC_Date_Time{WC_Date{0}, WC_Time{86400}}); });
    EXPECT_EQ(outcome.failure, "constraint_error");
}

// ---- The types themselves -------------------------------------------------------------------

TEST(Field_Types, indices_are_checked) {
    const auto failure = [](const std::function<void()>& body) { return Capture(body).failure; };
    EXPECT_EQ(failure([] { (void)Bytes({1, 2}, 10)(12); }), "constraint_error");
    EXPECT_EQ(failure([] { (void)Bytes({1, 2}, 10)(9); }), "constraint_error");
    EXPECT_EQ(failure([] { (void)Bytes({1, 2, 3}).Slice(1, 3); }), "constraint_error");
    EXPECT_EQ(failure([] { (void)WC_String(3)(4); }), "constraint_error");
    EXPECT_EQ(failure([] { (void)WC_Natural()(0); }), "constraint_error");
    EXPECT_EQ(failure([] { (void)WC_Natural(Bytes({1, 2, 3})); }), "constraint_error");
    // The bounds are checked when the array is made: 32767..32768 is refused although it would
    // hold just two bytes.
    EXPECT_EQ(failure([] { (void)Byte_Array(32767, 32768); }), "constraint_error");
    // The slice keeps the indices of its array: 101..102 holds 8 and 7. WC_Natural numbers its two
    // bytes from 1, so its element 2 is the slice's element 102.
    const Byte_Array slice = Bytes({9, 8, 7, 6}, 100).Slice(101, 102);
    EXPECT_EQ(slice.First(), 101);
    EXPECT_EQ(slice.Last(), 102);
    EXPECT_EQ(static_cast<int>(slice(102)), 7);
    EXPECT_EQ(static_cast<int>(WC_Natural(slice)(2)), 7);
}

// The index checks cost one unsigned compare, so an index far below the first wraps round:
// it must still fail, and every failure names the range and the unit.
TEST(Field_Types, a_bad_index_names_its_range_and_the_unit) {
    struct Case {
        const char* name;
        std::function<void()> body;
        std::string message;
    };
    const Byte_Array bytes = Bytes({1, 2}, 10);
    const WC_String text(3);
    // With a first index of 10, index 9 becomes 4294967295 after an unsigned subtraction and
    // INT_MIN becomes 2147483638; both are far above the largest offset of 1, so one compare
    // catches them. The message must still show the index as it was given.
    const Case cases[] = {
        {"below_the_first", [&] { (void)bytes(9); }, "Value 9 out of range 10..11"},
        {"far_below_the_first", [&] { (void)bytes(INT_MIN); },
         "Value -2147483648 out of range 10..11"},
        {"past_the_last", [&] { (void)bytes(12); }, "Value 12 out of range 10..11"},
        {"far_past_the_last", [&] { (void)bytes(INT_MAX); },
         "Value 2147483647 out of range 10..11"},
        {"into_an_empty_array",
         [] {
             Byte_Array empty;
             empty(1) = Byte{1};
         },
         "Value 1 out of range 1..0"},
        {"slice_past_the_last",
         [] {
             (void)Bytes({1, 2, 3}).Slice(1, 3);
         },
         "Value 3 out of range 0..2"},
        {"slice_below_the_first",
         [] {
             (void)Bytes({1, 2, 3}, 5).Slice(4, 5);
         },
         "Value 4 out of range 5..7"},
        {"text_below_its_length_byte", [&] { (void)text(-1); }, "Value -1 out of range 0..3"},
        {"text_past_its_capacity", [&] { (void)text(4); }, "Value 4 out of range 0..3"},
        {"text_without_elements",
         [] {
             WC_String none;
             none(0) = Byte{1};
         },
         "Value 0 out of range 0..-1"},
        {"natural_below_1", [] { (void)WC_Natural()(0); }, "Value 0 out of range 1..2"},
        {"natural_past_2",
         [] {
             WC_Natural two;
             two(3) = Byte{1};
         },
         "Value 3 out of range 1..2"},
        {"natural_far_below", [] { (void)WC_Natural()(INT_MIN); },
         "Value -2147483648 out of range 1..2"},
    };
    for (const Case& c : cases) {
        // Constraint_Error is caught by its own type, so a failure of another kind leaves the loop
        // and fails the test.
        try {
            c.body();
            ADD_FAILURE() << c.name << ": no failure";
        } catch (const lang::Constraint_Error& failure) {
            EXPECT_EQ(failure.Message(), c.message) << c.name;
            // rfind with a start of 0 tests for a prefix; the line number after it is left open,
            // so edits to the unit do not break the test.
            EXPECT_EQ(failure.Place().rfind("in WC_Type, line ", 0), 0u) << c.name;
        }
    }
    EXPECT_EQ(static_cast<int>(bytes(10)), 1);
    EXPECT_EQ(static_cast<int>(bytes(11)), 2);
    EXPECT_EQ(static_cast<int>(text(3)), 0);
}

} // namespace
