// Any double in the Fore / Aft / Exp layout, small widths. Non-finite values and nothing else
// are refused; the image fills at least its field and is one real literal; with an exponent and
// 16 places or more it reads back to the very same double.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <fuzzer/FuzzedDataProvider.h>
#include <string>

#include "fuzz/Fuzz_Support.hpp"
#include "lang/Reals.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using fuzz_support::Require;
    FuzzedDataProvider input(data, size);
    const int fore = input.ConsumeIntegralInRange(0, 40);
    const int aft = input.ConsumeIntegralInRange(0, 40);
    const int exp = input.ConsumeIntegralInRange(0, 6);
    double item = 0;
    const auto bits = input.ConsumeIntegral<std::uint64_t>();
    static_assert(sizeof item == sizeof bits);
    __builtin_memcpy(&item, &bits, sizeof item);

    std::string image;
    const bool laid_out = fuzz_support::Ends_Documented(
        [&] { image = lang::Float_Image(item, fore, aft, exp); }, {"constraint_error"});
    Require(laid_out == std::isfinite(item), "refused a finite value or laid out a non-finite one");
    if (!laid_out) return 0;

    const std::size_t field =
        static_cast<std::size_t>(fore + std::max(aft, 1) + exp) + (exp == 0 ? 1 : 2);
    Require(image.size() >= field, "image narrower than its field");
    std::size_t used = 0;
    const auto back = lang::Real_Literal(image, &used);
    // Rounded to few places, the largest doubles show a value beyond the largest double, which
    // no reader can take back.
    if (!back)
        Require(exp > 0 && aft < 16 && std::fabs(item) > 1e308, "image is not a real literal");
    if (!back) return 0;
    Require(used == image.size(), "image is more than one real literal");
    if (exp > 0 && aft >= 16) Require(*back == item, "exponent image does not read back exactly");
    return 0;
}
