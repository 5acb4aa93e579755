// Integers from and into texts. Get: any text with any first index ends in end_error or
// data_error with the item unchanged, or takes a literal that ends at Last and reads alone to
// the same value. Put: any value in any base into a text of any length is constraint_error for
// a base outside 2 .. 16, layout_error when it does not fit, or a right-justified literal of
// exactly that value.
#include <cstddef>
#include <cstdint>
#include <fuzzer/FuzzedDataProvider.h>
#include <string>
#include <string_view>

#include "console/InteMVD.hpp"
#include "fuzz/Fuzz_Support.hpp"
#include "lang/Images.hpp"
#include "lang/Literals.hpp"
#include "lang/Text.hpp"

namespace {

using fuzz_support::Require;

void Get(FuzzedDataProvider& input) {
    const int first = input.ConsumeIntegralInRange(-3, 5);
    const std::string chars = input.ConsumeRemainingBytesAsString();
    lang::Text from(first, static_cast<int>(chars.size()));
    for (std::size_t i = 0; i < chars.size(); ++i)
        from(first + static_cast<int>(i)) = chars[i];

    lang::Integer item = 12345;
    int last = -99;
    if (!fuzz_support::Ends_Documented([&] { InteMVD::Get(from, item, last); },
                                       {"end_error", "data_error"})) {
        Require(item == 12345, "a failed Get changed the item");
        return;
    }
    Require(last >= first && last <= from.Last(), "Last outside the text");
    const std::string_view taken =
        std::string_view(chars).substr(0, static_cast<std::size_t>(last - first + 1));
    const std::size_t start = taken.find_first_not_of(" \t\n\f");
    Require(start != std::string_view::npos, "a number made of separators");
    Require(lang::Integer_Literal(taken.substr(start)) == item,
            "what Get took does not read alone to its value");
}

void Put(FuzzedDataProvider& input) {
    const auto item = input.ConsumeIntegral<lang::Integer>();
    const int base = input.ConsumeIntegralInRange(0, 18);
    const int length = input.ConsumeIntegralInRange(0, 24);
    lang::Text to(input.ConsumeIntegralInRange(1, 3), length, '#');
    const bool base_ok = base >= 2 && base <= 16;
    const bool fits =
        base_ok && lang::Integer_Text(item, base).size() <= static_cast<std::size_t>(length);
    const bool put =
        !base_ok ? fuzz_support::Ends_Documented([&] { InteMVD::Put(to, item, base); },
                                                 {"constraint_error"})
        : !fits
            ? fuzz_support::Ends_Documented([&] { InteMVD::Put(to, item, base); }, {"layout_error"})
            : fuzz_support::Ends_Documented([&] { InteMVD::Put(to, item, base); }, {});
    Require(put == fits, "a text form that fits was refused, or one that does not was written");
    if (put)
        Require(lang::Integer_Literal(to.View()) == item,
                "the text does not read back to the value");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_support::Start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    if (input.ConsumeBool())
        Get(input);
    else
        Put(input);
    return 0;
}
