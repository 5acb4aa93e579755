// The float question and float input of the direct console over any keyboard bytes. The
// question returns the default or a value within its bounds, or ends in end_error; bounds or a
// default that cannot be shown (not finite) are constraint_error before anything is asked. Get
// gives a finite value, data_error or end_error.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fuzzer/FuzzedDataProvider.h>

#include "console/FloaMVD.hpp"
#include "fuzz/Fuzz_Support.hpp"
#include "platform/Keyboard.hpp"

namespace {

using fuzz_support::Ends_Documented;
using fuzz_support::Require;

fuzz_support::Memory_File* keyboard_input = nullptr;

// Mostly ordinary numbers, now and then any bit pattern at all.
double Number(FuzzedDataProvider& input) {
    if (input.ConsumeIntegralInRange(0, 7) != 0)
        return input.ConsumeFloatingPointInRange(-1.0e6, 1.0e6);
    const auto bits = input.ConsumeIntegral<std::uint64_t>();
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void Ask(FuzzedDataProvider& input) {
    const double low = Number(input), high = Number(input), default_value = Number(input);
    const int fore = input.ConsumeIntegralInRange(0, 12);
    const int aft = input.ConsumeIntegralInRange(0, 12);
    const int exp = input.ConsumeIntegralInRange(0, 4);
    keyboard_input->Load(input.ConsumeRemainingBytesAsString());

    double answer = 0;
    const auto ask = [&] {
        answer = FloaMVD::Ask_Float("How much? ", default_value, low, high, fore, aft, exp);
    };
    const bool shown = std::isfinite(low) && std::isfinite(high) && std::isfinite(default_value);
    const bool answered =
        shown ? Ends_Documented(ask, {"end_error"}) : Ends_Documented(ask, {"constraint_error"});
    if (answered)
        Require(std::memcmp(&answer, &default_value, sizeof answer) == 0 ||
                    (answer >= low && answer <= high),
                "an answer that is neither the default nor within the bounds");
}

void Get(FuzzedDataProvider& input) {
    const int width = input.ConsumeIntegralInRange(0, 24);
    keyboard_input->Load(input.ConsumeRemainingBytesAsString());
    double item = 0;
    if (Ends_Documented([&] { FloaMVD::Get(item, width); }, {"data_error", "end_error"}))
        Require(std::isfinite(item), "a value read that is not finite");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_support::Start();
    keyboard_input = fuzz_support::Standard_Input_In_Memory();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    platform::Standard_Keyboard().Forget_Input();
    if (input.ConsumeBool())
        Ask(input);
    else
        Get(input);
    fuzz_support::Discard_Output();
    return 0;
}
