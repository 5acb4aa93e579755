// Any keyboard bytes to a script of the direct console's questions, then pauses until the
// input ends. The end of the input is the one failure. A character answer is one of the valid
// answers (when there are any) and no small letter when capitals were asked for; a text answer
// is printable characters followed by NUL padding.
#include <cstddef>
#include <cstdint>
#include <fuzzer/FuzzedDataProvider.h>
#include <string>
#include <string_view>
#include <vector>

#include "console/ConsMVD.hpp"
#include "fuzz/Fuzz_Support.hpp"
#include "lang/Text.hpp"
#include "platform/Keyboard.hpp"

namespace {

using fuzz_support::Ends_Documented;
using fuzz_support::Require;

fuzz_support::Memory_File* keyboard_input = nullptr;

constexpr std::string_view Defaults = "a default long enough to be cut to any length at all";

struct Step {
    int question;
    int length;          // of a text answer, or how many valid answers
    std::string answers; // the valid answers
    char default_answer; // NUL or printable
    bool flag;           // capitals asked for, or the yes/no default
};

void Ask(const Step& step) {
    switch (step.question) {
    case 0: {
        bool answer = false;
        Ends_Documented([&] { answer = ConsMVD::Ask_Yes_No("Go on? ", step.flag); }, {"end_error"});
        return;
    }
    case 1: {
        char answer = 0;
        if (!Ends_Documented(
                [&] {
                    answer = ConsMVD::Ask_Character("Which? ", step.default_answer, step.answers,
                                                    step.flag);
                },
                {"end_error"}))
            return;
        if (!step.answers.empty())
            Require(answer != '\0' && step.answers.find(answer) != std::string::npos,
                    "an answer that is not one of the valid answers");
        else
            Require(answer == step.default_answer || (answer >= 32 && answer <= 126),
                    "an answer that is neither typed nor the default");
        if (step.flag)
            Require(answer < 'a' || answer > 'z', "a small letter when capitals were asked");
        return;
    }
    case 2: {
        lang::Text item(1, step.length, '#');
        const std::string_view default_text =
            Defaults.substr(0, static_cast<std::size_t>(step.answers.size()) * 6);
        if (!Ends_Documented([&] { ConsMVD::Ask_String(item, "Name? ", default_text); },
                             {"end_error"}))
            return;
        const std::string_view text = item.View();
        const std::size_t used = text.find('\0');
        for (std::size_t i = 0; i < text.size(); ++i)
            Require(i < used ? text[i] >= 32 && text[i] <= 126 : text[i] == '\0',
                    "a text answer that is not printable characters and NUL after them");
        return;
    }
    default:
        Ends_Documented([] { ConsMVD::Pause("Press ENTER"); }, {"end_error"});
        return;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_support::Start();
    keyboard_input = fuzz_support::Standard_Input_In_Memory();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    std::vector<Step> script(input.ConsumeIntegralInRange(0, 8));
    for (Step& step : script) {
        step.question = input.ConsumeIntegralInRange(0, 3);
        step.length = input.ConsumeIntegralInRange(0, 90);
        step.answers = input.ConsumeRandomLengthString(6);
        for (char& c : step.answers)
            c = static_cast<char>(32 + static_cast<unsigned char>(c) % 95);
        const int default_code = input.ConsumeIntegralInRange(31, 126);
        step.default_answer = default_code == 31 ? '\0' : static_cast<char>(default_code);
        step.flag = input.ConsumeBool();
    }
    keyboard_input->Load(input.ConsumeRemainingBytesAsString());
    platform::Standard_Keyboard().Forget_Input();

    for (const Step& step : script)
        Ask(step);
    for (std::size_t pauses = 0;; ++pauses) {
        Require(pauses <= size + 1, "more pauses than bytes");
        if (!Ends_Documented([] { ConsMVD::Pause(""); }, {"end_error"})) break;
    }
    fuzz_support::Discard_Output();
    return 0;
}
