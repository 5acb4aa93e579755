// Any byte stream as standard input to a script of the standard console's questions and float
// input, then lines skipped until the input ends. The end of the input is the one failure (and
// data_error for float input) and leaves an out parameter as it was; a reply never brings a
// line end or Ctrl-Z into the text it fills; a character is a valid answer, a number lies
// within its bounds (a float may be the default).
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <fuzzer/FuzzedDataProvider.h>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "console/ConsMV.hpp"
#include "console/InteMVD.hpp"
#include "fuzz/Fuzz_Support.hpp"
#include "lang/Text.hpp"
#include "platform/Keyboard.hpp"

namespace {

// Stands behind descriptor 0 for the whole process and is loaded afresh for each input.
fuzz_support::Memory_File* input = nullptr;

// The order matters: the script builder compares against Character, and the kinds before it draw
// no further fields. Count is only the upper limit of the draw and has to stay last.
enum class Question {
    String,
    Yes_No,
    Pause,
    Skip_Line,
    Character,
    Integer,
    Float,
    Get_Float,
    Count
};

// One record serves all kinds of question, so some fields are reused for unrelated choices. Fields
// a kind does not draw stay empty or zero, because the vector value-initialises its steps.
struct Step {
    Question question;
    int length;          // of the text a string question fills, or a reply's width
    int default_length;  // of its default, or the yes/no default when odd
    std::string answers; // valid answers of a character question
    char default_answer; // NUL or printable
    bool upper_case;
    long long low, high, default_value; // of an integer question
    double float_low, float_high, float_default;
};

template <typename Int> void Ask_Integer(const Step& step) {
    using fuzz_support::Require;
    // Values beyond Int's range are moved to its nearest bound, so the conversion to Int never
    // sees one that does not fit.
    const auto clamp = [](long long value) {
        constexpr long long first = InteMVD::Bounds<Int>::First, last = InteMVD::Bounds<Int>::Last;
        return Int(value < first ? first : value > last ? last : value);
    };
    // The bounds are drawn independently, so low may lie above high. No number can then pass the
    // final check, and only the end of the input may finish the question.
    const Int low = clamp(step.low), high = clamp(step.high);
    Int item = clamp(step.default_value);
    const Int before = item;
    if (!fuzz_support::Ends_Documented(
            [&] { ConsMV::Ask_Integer(item, "How many? ", before, low, high, step.length); },
            {"end_error"})) {
        Require(static_cast<long long>(item) == static_cast<long long>(before),
                "end of input changed the number");
        return;
    }
    // The default gets no exemption: if it lies outside the bounds, returning it is a failure.
    Require(static_cast<long long>(item) >= static_cast<long long>(low) &&
                static_cast<long long>(item) <= static_cast<long long>(high),
            "a number outside Min .. Max");
}

constexpr std::string_view Defaults = "a default long enough to be cut to any length at all";

void Ask(const Step& step) {
    using fuzz_support::Ends_Documented;
    using fuzz_support::Require;
    switch (step.question) {
    case Question::String: {
        // The '#' filling makes a partly written reply show up when item is compared with its
        // copy. A length of 0 gives an empty text, for which the loop below does nothing.
        lang::Text item(1, step.length, '#');
        const lang::Text before = item;
        const std::string_view default_text =
            Defaults.substr(0, static_cast<std::size_t>(step.default_length));
        if (!Ends_Documented([&] { ConsMV::Ask_String(item, "Name? ", default_text); },
                             {"end_error"})) {
            Require(item == before, "end of input changed the reply");
            return;
        }
        for (int i = item.First(); i <= item.Last(); ++i)
            Require(item(i) != '\r' && item(i) != '\n' && item(i) != '\x1a',
                    "a line end or Ctrl-Z in the reply");
        return;
    }
    case Question::Yes_No: {
        // Asked from both starting values, so an answer overwritten at the end of the input shows
        // whichever value it was given. One step can therefore use up two replies.
        for (const bool start : {false, true}) {
            bool answer = start;
            if (!Ends_Documented(
                    [&] { ConsMV::Ask_Yes_No(answer, "Go on? ", step.default_length % 2 == 1); },
                    {"end_error"})) {
                Require(answer == start, "end of input changed the answer");
                return;
            }
        }
        return;
    }
    case Question::Pause:
        Ends_Documented([] { ConsMV::Pause("Press ENTER"); }, {"end_error"});
        return;
    case Question::Character: {
        char answer = '#';
        if (!Ends_Documented(
                [&] {
                    ConsMV::Ask_Character(answer, "Which? ", step.default_answer, step.answers,
                                          step.upper_case);
                },
                {"end_error"})) {
            Require(answer == '#', "end of input changed the character");
            return;
        }
        if (!step.answers.empty())
            Require(step.answers.find(answer) != std::string::npos,
                    "a character that is not one of the valid answers");
        // Both checks apply together. With valid answers "ab" and capitals asked for, no reply
        // satisfies them, so the question may end only with end_error.
        if (step.upper_case)
            Require(answer < 'a' || answer > 'z', "a small letter when capitals were asked");
        return;
    }
    case Question::Integer:
        // The default length doubles as the choice of type: 7 % 3 is 1 and picks Natural.
        switch (step.default_length % 3) {
        case 0:
            Ask_Integer<lang::Long_Integer>(step);
            return;
        case 1:
            Ask_Integer<lang::Natural>(step);
            return;
        default:
            Ask_Integer<lang::Positive>(step);
            return;
        }
    case Question::Float: {
        double answer = 0;
        // The default is accepted even outside the bounds, and with float_low above float_high it
        // is the only acceptable result. A NaN fails every comparison here and is reported.
        if (Ends_Documented(
                [&] {
                    // The remainders keep the layout small: at most 7, 11 and 3. A length of 23
                    // gives 7 for the first and 3 for the last.
                    answer = ConsMV::Ask_Float("How much? ", step.float_default, step.float_low,
                                               step.float_high, step.length % 8,
                                               step.default_length % 12, step.length % 4);
                },
                {"end_error"}))
            Require(answer == step.float_default ||
                        (answer >= step.float_low && answer <= step.float_high),
                    "a float that is neither the default nor within the bounds");
        return;
    }
    case Question::Get_Float: {
        // 0.5 is exact in binary, so the equality test after a failed read is reliable.
        double item = 0.5;
        // Widths run from 0 to 23; a length of 24 gives 0.
        if (Ends_Documented([&] { ConsMV::Get(item, step.length % 24); },
                            {"end_error", "data_error"}))
            Require(std::isfinite(item), "a float read that is not finite");
        else
            Require(item == 0.5, "a failed float read changed the item");
        return;
    }
    // Count is never drawn; its label only completes the switch.
    case Question::Skip_Line:
    case Question::Count:
        Ends_Documented([] { ConsMV::Skip_Line(); }, {"end_error"});
        return;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_support::Start();
    input = new fuzz_support::Memory_File;
    // dup2 returns the new descriptor, so 0 means success. From then on, whatever reads descriptor
    // 0 reads the memory file, which is why the object is never deleted.
    fuzz_support::Require(::dup2(input->Fd(), 0) == 0, "cannot make standard input");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider provider(data, size);
    std::vector<Step> script(provider.ConsumeIntegralInRange(0, 8));
    for (Step& step : script) {
        step.question = static_cast<Question>(
            provider.ConsumeIntegralInRange(0, static_cast<int>(Question::Count) - 1));
        step.length = provider.ConsumeIntegralInRange(0, 90);
        step.default_length = provider.ConsumeIntegralInRange(0, static_cast<int>(Defaults.size()));
        if (step.question < Question::Character) continue; // so older inputs keep their meaning
        step.answers = provider.ConsumeRandomLengthString(6);
        for (char& c : step.answers)
            c = static_cast<char>(32 + static_cast<unsigned char>(c) % 95);
        // 31 lies just below the printable codes and stands for no default, stored as NUL.
        const int default_code = provider.ConsumeIntegralInRange(31, 126);
        step.default_answer = default_code == 31 ? '\0' : static_cast<char>(default_code);
        step.upper_case = provider.ConsumeBool();
        step.low = provider.ConsumeIntegral<std::int32_t>();
        step.high = provider.ConsumeIntegral<std::int32_t>();
        step.default_value = provider.ConsumeIntegral<std::int32_t>();
        // Only the kinds from Character on get a length of at least 1; a String step has already
        // left the loop body and may keep 0.
        step.length = std::max(step.length, 1);
        step.float_low = provider.ConsumeFloatingPointInRange(-1.0e6, 1.0e6);
        step.float_high = provider.ConsumeFloatingPointInRange(-1.0e6, 1.0e6);
        step.float_default = provider.ConsumeFloatingPointInRange(-1.0e6, 1.0e6);
    }
    // Has to follow all the draws for the script, because it takes every byte that remains as the
    // typed input.
    input->Load(provider.ConsumeRemainingBytesAsString());
    // Nothing one input left half-read reaches the next.
    platform::Standard_Keyboard().Forget_Input();

    // A question that meets the end of the input does not stop the script; the later ones must
    // report that end properly too.
    for (const Step& step : script)
        Ask(step);
    // Every line skipped then ends at the input's end, and nothing is read for ever.
    for (std::size_t lines = 0;; ++lines) {
        // The loop leaves only through end_error, so this limit turns a reader that never reports
        // the end into a failure. For 3 bytes the counter may reach 4.
        fuzz_support::Require(lines <= size + 1, "more lines than bytes");
        if (!fuzz_support::Ends_Documented([] { ConsMV::Skip_Line(); }, {"end_error"})) break;
    }
    fuzz_support::Discard_Output();
    return 0;
}
