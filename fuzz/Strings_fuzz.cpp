// Every string operation with random texts, bounds and parameters. Each ends normally or in a
// failure its unit documents (constraint_error, numeric_error, data_error), and its result has
// the bounds and content the operation promises; a failed Copy or answer definition leaves its
// out parameter as it was. The guarded operations pause after their report, so standard input
// holds ENTERs for them.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fuzzer/FuzzedDataProvider.h>
#include <string>
#include <string_view>

#include "fuzz/Fuzz_Support.hpp"
#include "lang/Literals.hpp"
#include "platform/Keyboard.hpp"
#include "support/StriMV.hpp"

namespace {

using fuzz_support::Any_Text;
using fuzz_support::Require;
using lang::Text;

fuzz_support::Memory_File* keyboard_input = nullptr;

// What the operations may raise.
template <typename Body> bool Ends_Documented(Body&& body) {
    // An exception outside these three kinds aborts inside the shared version, so a false here
    // means a documented failure and the caller may simply stop or check that nothing changed.
    return fuzz_support::Ends_Documented(body, {"constraint_error", "numeric_error", "data_error"});
}

bool Same_Bounds(const Text& a, const Text& b) {
    return a.First() == b.First() && a.Length() == b.Length();
}

// Works out the expected slice independently of Copy and compares the whole destination with it,
// character by character.
void Copy(FuzzedDataProvider& input) {
    Text destination = Any_Text(input, 40);
    const Text source = Any_Text(input, 40);
    // The ranges reach past both ends of a 40-character text, so slices outside the source are
    // tried as well.
    const int first = input.ConsumeIntegralInRange(-2, 45);
    const int last = input.ConsumeIntegralInRange(0, 45);
    const Text before = destination;
    const bool copied = Ends_Documented([&] { StriMV::Copy(destination, source, first, last); });
    // A buffer indexed from elsewhere may be refused part-way: the kit's buffers start at 1.
    if (destination.First() != 1 && before.First() != 1) return;
    if (!copied) {
        Require(destination == before, "a failed Copy changed the destination");
        return;
    }
    Require(Same_Bounds(destination, before), "Copy changed the destination's bounds");
    // A last of 0 stands for the end of the source. With a source of 1 .. 5, first 3 and last 0,
    // to is 5 and count is 3; a first beyond to gives count 0, and the destination must then be
    // all NUL.
    const int to = last == 0 ? source.Last() : last;
    const int count = first > to ? 0 : to - first + 1;
    // Indexing from 1 holds because the guard above let only such destinations through and the
    // bounds were just found unchanged. A slice longer than the destination is compared only as
    // far as the destination goes.
    for (int i = 0; i < destination.Length(); ++i)
        Require(destination(1 + i) == (i < count ? source(first + i) : '\0'),
                "Copy is not the slice followed by NUL");
}

// Checks both halves of a search result: the character is at the index returned, and no earlier
// index from start on holds it.
void Locate_Char(FuzzedDataProvider& input) {
    const char c = input.ConsumeIntegral<char>();
    const Text str = Any_Text(input, 40);
    const int start = input.ConsumeIntegralInRange(-2, 45);
    lang::Natural found;
    if (!Ends_Documented([&] { found = StriMV::Locate(c, str, start); })) return;
    const int at = found;
    if (at == 0) {
        // Found at index 0 (in a text indexed from below 1) reads as not found too.
        const bool at_zero = start <= 0 && str.First() <= 0 && str.Last() >= 0 && str(0) == c;
        // The scan begins at the first index that really exists, since start may lie below the
        // text. When the match is at index 0 the loop does not run at all, as the result 0 is then
        // right.
        for (int i = std::max(start, str.First()); i <= str.Last() && !at_zero; ++i)
            Require(str(i) != c, "Locate missed the character");
    } else {
        Require(at >= start && str(at) == c, "Locate found what is not there");
        for (int i = std::max(start, str.First()); i < at; ++i)
            Require(str(i) != c, "Locate found a later occurrence first");
    }
}

void Locate_Text(FuzzedDataProvider& input) {
    const Text hunted = Any_Text(input, 4);
    const Text str = Any_Text(input, 40);
    const int start = input.ConsumeIntegralInRange(-2, 45);
    lang::Positive found;
    if (!Ends_Documented([&] { found = StriMV::Locate(hunted, str, start); })) return;
    const int at = found;
    // Tells whether all of hunted stands at index i, without ever indexing outside str. For hunted
    // of length 3 in a text of 1 .. 5, i = 3 ends at 5 and is compared, while i = 4 would end at 6
    // and is refused.
    const auto whole_at = [&](int i) {
        if (hunted.Length() == 0) return i <= str.Last(); // nothing to compare: found at once
        if (i < str.First() || i + hunted.Length() - 1 > str.Last()) return false;
        for (int k = 0; k < hunted.Length(); ++k)
            if (str(i + k) != hunted(hunted.First() + k)) return false;
        return true;
    };
    // Not found is the last index + 1, also for a start beyond it.
    Require(at == str.Last() + 1 || (at >= start && whole_at(at)),
            "Locate found a text that is not there");
    // Start may lie below the first index; whole_at answers false there for a hunted text that is
    // not empty, so no clamping is needed.
    for (int i = start; i < at && i <= str.Last(); ++i)
        Require(!whole_at(i), "Locate found a later occurrence first");
}

// One text goes through one of five operations, each held to its own promise about bounds or
// length and, where it can be recomputed simply, about content.
void Same_Shape(FuzzedDataProvider& input) {
    const Text str = Any_Text(input, 40);
    const Text chars = Any_Text(input, 6);
    // Counts go beyond the 40 characters a text can have, in both directions, so a shift can also
    // push everything out.
    const int count = input.ConsumeIntegralInRange(-45, 45);
    Text result;
    switch (input.ConsumeIntegralInRange(0, 4)) {
    case 0:
        if (Ends_Documented([&] { result = StriMV::Delete(str, chars); }))
            Require(Same_Bounds(result, str), "Delete changed the bounds");
        return;
    case 1:
        if (Ends_Documented([&] { result = StriMV::Shift(str, count); })) {
            Require(Same_Bounds(result, str), "Shift changed the bounds");
            for (int i = str.First(); i <= str.Last(); ++i) {
                // Each result index i takes the character at i + count, so a positive count moves
                // text towards the start. With a text of 1 .. 5 and count 2, index 1 gets
                // character 3, and index 4 would need character 6 and gets NUL.
                const long long from = static_cast<long long>(i) + count;
                Require(result(i) == (from >= str.First() && from <= str.Last()
                                          ? str(static_cast<int>(from))
                                          : '\0'),
                        "Shift moved a character wrongly");
            }
        }
        return;
    case 2:
        if (Ends_Documented([&] { result = StriMV::Squeeze(str); }))
            Require(result.Length() == str.Length(), "Squeeze changed the length");
        return;
    case 3:
        if (Ends_Documented([&] { result = StriMV::To_Upper(str); })) {
            Require(Same_Bounds(result, str), "To_Upper changed the bounds");
            for (int i = str.First(); i <= str.Last(); ++i)
                Require(result(i) == (str(i) >= 'a' && str(i) <= 'z' ? str(i) - 32 : str(i)),
                        "To_Upper changed more than a .. z");
        }
        return;
    default:
        if (Ends_Documented([&] { result = StriMV::Strip(str); })) {
            // The length comes first because substr throws when its start lies past the end, as it
            // would below for a result longer than the text.
            Require(result.Length() <= str.Length(), "Strip made the text longer");
            Require(str.View().substr(0, result.View().size()) == result.View(),
                    "Strip is not a start of the text");
            const std::string_view dropped = str.View().substr(result.View().size());
            // The explicit length of 3 keeps the NUL in the set; built from the literal alone, the
            // view would stop before it.
            Require(dropped.find_first_not_of(std::string_view(" \t\0", 3)) ==
                        std::string_view::npos,
                    "Strip dropped more than blanks, tabs and NULs");
        }
        return;
    }
}

void Merge(FuzzedDataProvider& input) {
    const Text top = Any_Text(input, 20), bottom = Any_Text(input, 20);
    Text result;
    if (!Ends_Documented([&] { result = StriMV::Merge(top, bottom); })) return;
    if (top.Length() == 0 || bottom.Length() == 0) return;
    // For a top of 1 .. 4 and a bottom of 3 .. 9 the result must run 1 .. 9.
    Require(result.First() == std::min(top.First(), bottom.First()) &&
                result.Last() == std::max(top.Last(), bottom.Last()),
            "Merge does not span both texts");
}

// The splitting operations are checked only for the kind of failure they end in; Parse_Range is
// also checked for the order of its result.
void Fields(FuzzedDataProvider& input) {
    Text left = Any_Text(input, 30), right = Any_Text(input, 30);
    const Text source = Any_Text(input, 30);
    const char separator = input.ConsumeIntegral<char>();
    const int number = input.ConsumeIntegralInRange(-2, 40);
    switch (input.ConsumeIntegralInRange(0, 3)) {
    case 0:
        Ends_Documented([&] { StriMV::Parse_Between(left, separator, number, source); });
        return;
    case 1:
        Ends_Documented([&] { StriMV::Split(left, right, source, std::max(number, 0)); });
        return;
    case 2:
        Ends_Documented([&] { StriMV::Split(left, right, source, separator, number); });
        return;
    default: {
        lang::Natural low = 7, high = 7;
        lang::Positive stop = 7;
        // The call must stay left of the &&, so that high is looked at only after a normal return.
        // A high of 0 is exempt from the comparison with low.
        if (Ends_Documented([&] { StriMV::Parse_Range(source, number, low, high, stop); }) &&
            static_cast<int>(high) != 0)
            Require(static_cast<int>(high) >= static_cast<int>(low),
                    "a range whose high is below its low");
        return;
    }
    }
}

void Numbers(FuzzedDataProvider& input) {
    const Text str = Any_Text(input, 16);
    switch (input.ConsumeIntegralInRange(0, 3)) {
    case 0: {
        const auto value = input.ConsumeIntegral<lang::Long_Integer>();
        const int width = input.ConsumeIntegralInRange(0, 20);
        const bool sign = input.ConsumeBool(), zero_fill = input.ConsumeBool();
        Text image;
        if (Ends_Documented([&] { image = StriMV::Image(value, width, sign, zero_fill); }))
            Require(image.Length() == width, "an image not exactly Width long");
        return;
    }
    case 1: {
        // The two bounds are drawn separately, so min may exceed max; no value meets both checks
        // then, and Is_Integer has to answer false.
        const auto min = input.ConsumeIntegral<lang::Long_Integer>();
        const auto max = input.ConsumeIntegral<lang::Long_Integer>();
        bool is = false;
        // The empty list makes any failure a finding: text that is no number must give false, not
        // an exception.
        Require(fuzz_support::Ends_Documented([&] { is = StriMV::Is_Integer(str, min, max); }, {}),
                "Is_Integer raised");
        if (is) {
            // Integer_Literal accepts blanks around a number, so the check of the value below
            // would not notice them; this one does.
            Require(str.View().find_first_not_of("+-0123456789") == std::string_view::npos,
                    "Is_Integer took a character other than digits and signs");
            const auto value = lang::Integer_Literal(str.View());
            Require(value && *value >= min && *value <= max,
                    "Is_Integer took a value outside the range");
        }
        return;
    }
    case 2: {
        // Both start values are markers. ERROR is accepted by neither outcome below, so Value must
        // set it, and 99 shows that a refused text left the number alone.
        auto error = ErroMV::Error_Kind::ERROR;
        lang::Integer number = 99;
        if (Ends_Documented([&] { StriMV::Value(error, number, str); }))
            Require(error == ErroMV::Error_Kind::OK
                        ? lang::Integer_Literal(str.View()) == number
                        : error == ErroMV::Error_Kind::ERROR_CONSTRAINT && number == 99,
                    "integer Value neither took the literal nor said ERROR_CONSTRAINT");
        return;
    }
    default:
        Ends_Documented([&] { StriMV::Value(str); });
        return;
    }
}

// Fills each set wholly with true or false first, so that a failed definition has something to be
// compared with.
void Answers(FuzzedDataProvider& input) {
    StriMV::Answer_Sets answers(input.ConsumeIntegralInRange(0, 5));
    for (auto& set : answers)
        set.fill(input.ConsumeBool());
    const StriMV::Answer_Sets before = answers;
    const Text definition = Any_Text(input, 24);
    if (!Ends_Documented([&] { StriMV::Define_Valid_Answers(answers, definition); }))
        Require(answers == before, "a failed definition changed the answers");
    else
        Require(answers.size() == before.size(), "a definition changed the number of answers");
    // Showing is tried after a failed definition too, since the answers are then still the ones
    // filled in above.
    if (input.ConsumeBool()) Ends_Documented([&] { StriMV::Show_Valid_Answers(answers); });
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_support::Start();
    keyboard_input = fuzz_support::Standard_Input_In_Memory();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The order and ranges of the draws decide what a saved input means; after a change to them, a
    // stored corpus replays as different cases.
    FuzzedDataProvider input(data, size);
    // ENTER for every pause a report makes, however deep the failure passed.
    keyboard_input->Load(std::string(64, '\r'));
    platform::Standard_Keyboard().Forget_Input();
    switch (input.ConsumeIntegralInRange(0, 7)) {
    case 0:
        Copy(input);
        break;
    case 1:
        Locate_Char(input);
        break;
    case 2:
        Locate_Text(input);
        break;
    case 3:
        Same_Shape(input);
        break;
    case 4:
        Merge(input);
        break;
    case 5:
        Fields(input);
        break;
    case 6:
        Numbers(input);
        break;
    default:
        Answers(input);
        break;
    }
    // Done after each case, so that reports do not pile up in the buffer from one run to the next.
    fuzz_support::Discard_Output();
    return 0;
}
