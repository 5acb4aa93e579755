// The character utilities over every code a char can hold, and the word splitter and the other
// text operations of the type utilities over random texts and classes. Codes outside 0 .. 127
// and texts not indexed from 1 may be refused with constraint_error, nothing else; every word
// is 79 characters indexed from 1 and holds no character of the three classes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fuzzer/FuzzedDataProvider.h>
#include <string_view>

#include "fuzz/Fuzz_Support.hpp"
#include "support/CharMV.hpp"
#include "support/StriMV.hpp"
#include "support/TypeMV.hpp"

namespace {

using fuzz_support::Any_Text;
using fuzz_support::Require;
using lang::Text;

// True when body ran to its end, false when it ended with constraint_error, the one failure
// allowed here.
template <typename Body> bool Ends_Documented(Body&& body) {
    return fuzz_support::Ends_Documented(body, {"constraint_error"});
}

// A plain search that serves as the independent answer against which Is_In and the word splitter
// are checked.
bool Has(const Text& set, char c) {
    return set.View().find(c) != std::string_view::npos;
}

void Characters(char c) {
    const Text one = CharMV::To_String(c);
    Require(one.First() == 1 && one.Length() == 1 && one(1) == c, "To_String is not the character");
    const bool printable = c >= 32 && c <= 126;
    Require(CharMV::Printable(c) == (printable ? c : '\0'), "Printable is wrong");
    Require(CharMV::Is_Digit(c) == (c >= '0' && c <= '9'), "Is_Digit is wrong");
    char upper = 0;
    const bool converted = Ends_Documented([&] { upper = CharMV::To_Upper(c); });
    // Where char is signed, codes 128 .. 255 are negative: byte 0xE9 arrives as -23 and has to be
    // refused, while every code from 0 up has to be converted.
    Require(converted == (c >= 0), "To_Upper refused a code of 0 .. 127, or took one beyond");
    if (converted)
        Require(upper == (c >= 'a' && c <= 'z' ? c - 32 : c), "To_Upper changed more than a .. z");
}

void Words(FuzzedDataProvider& input) {
    // The list may have no room at all; 0 words is a valid case and leaves the loop below nothing
    // to check.
    TypeMV::Word_List words(input.ConsumeIntegralInRange(0, 8));
    const Text stop = Any_Text(input, 3), breaks = Any_Text(input, 3),
               separators = Any_Text(input, 4);
    const Text text = Any_Text(input, 200);
    if (!Ends_Documented([&] { TypeMV::Extract_Words(words, text, stop, breaks, separators); }))
        return;
    for (const Text& word : words) {
        Require(word.First() == 1 && word.Length() == TypeMV::Word_Length,
                "a word not of 79 characters from 1");
        // NUL is exempt, so a class that itself contains code 0 does not fail the check.
        for (const char c : word.View())
            Require(c == '\0' || (!Has(stop, c) && !Has(breaks, c) && !Has(separators, c)),
                    "a word holds a stop, break or separator character");
    }
}

void Texts(FuzzedDataProvider& input) {
    const Text str = Any_Text(input, 40);
    const Text chars = Any_Text(input, 6);
    const char c = input.ConsumeIntegral<char>();
    Require(TypeMV::Is_In(c, chars) == Has(chars, c), "Is_In is wrong");

    Text deleted, same;
    // The second Delete runs only if the first finished, and a refusal by either one skips the
    // comparison.
    if (Ends_Documented([&] { deleted = TypeMV::Delete(str, chars); }) &&
        Ends_Documented([&] { same = StriMV::Delete(str, chars); }))
        Require(deleted == same, "the two Deletes differ");

    Text trimmed;
    if (Ends_Documented([&] { trimmed = TypeMV::Trim(str); })) {
        // Str from position 1 up to its last character that is not white space.
        Require(trimmed.First() == 1 && (trimmed.Length() == 0 || trimmed.Last() <= str.Last()),
                "Trim is not indexed from 1");
        for (int i = 1; i <= trimmed.Last(); ++i)
            Require(trimmed(i) == str(i), "Trim is not the text from position 1");
        // For "ab  " indexed from 1, trimmed ends at 2 and positions 3 and 4 must hold codes 0 ..
        // 32. When everything was trimmed, Last() is 0 and the scan covers str from its first
        // index.
        for (int i = std::max(trimmed.Last() + 1, str.First()); i <= str.Last(); ++i)
            Require(str(i) >= 0 && str(i) <= 32, "Trim dropped more than white space");
        // White space here means codes 0 .. 32, control characters included; negative codes count
        // as text and may end the result.
        Require(trimmed.Length() == 0 || trimmed(trimmed.Last()) < 0 ||
                    trimmed(trimmed.Last()) > 32,
                "Trim kept white space at the end");
    }
}

} // namespace

// libFuzzer calls this once, before the first input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_support::Start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    // The order of these draws decides what the bytes mean. Changing it gives every saved input a
    // different meaning.
    Characters(input.ConsumeIntegral<char>());
    // One drawn bit picks the group, so a single input exercises either the splitter or the other
    // text operations.
    if (input.ConsumeBool())
        Words(input);
    else
        Texts(input);
    return 0;
}
