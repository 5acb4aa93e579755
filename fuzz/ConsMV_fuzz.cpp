// Any byte stream as standard input to a script of the standard console's questions, then
// lines skipped until the input ends. The end of the input is the one failure and leaves an out
// parameter as it was; a reply never brings a line end or Ctrl-Z into the text it fills.
#include <cstddef>
#include <cstdint>
#include <fuzzer/FuzzedDataProvider.h>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "console/ConsMV.hpp"
#include "fuzz/Fuzz_Support.hpp"
#include "lang/Text.hpp"
#include "platform/Keyboard.hpp"

namespace {

fuzz_support::Memory_File* input = nullptr;

enum class Question { String, Yes_No, Pause, Skip_Line, Count };

struct Step {
    Question question;
    int length;         // of the text a string question fills
    int default_length; // of its default, or the yes/no default when odd
};

constexpr std::string_view Defaults = "a default long enough to be cut to any length at all";

void Ask(const Step& step) {
    using fuzz_support::Ends_Documented;
    using fuzz_support::Require;
    switch (step.question) {
    case Question::String: {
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
    }
    input->Load(provider.ConsumeRemainingBytesAsString());
    // Nothing one input left half-read reaches the next.
    platform::Standard_Keyboard().Forget_Input();

    for (const Step& step : script)
        Ask(step);
    // Every line skipped then ends at the input's end, and nothing is read for ever.
    for (std::size_t lines = 0;; ++lines) {
        fuzz_support::Require(lines <= size + 1, "more lines than bytes");
        if (!fuzz_support::Ends_Documented([] { ConsMV::Skip_Line(); }, {"end_error"})) break;
    }
    fuzz_support::Discard_Output();
    return 0;
}
