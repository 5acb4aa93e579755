// Any text as a real literal. What was used lies within the text, the value is finite, and the
// used part alone reads again to the same value and length.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/Fuzz_Support.hpp"
#include "lang/Reals.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::size_t used = 0;
    const auto value = lang::Real_Literal(text, &used);
    if (!value) return 0;
    fuzz_support::Require(used > 0 && used <= text.size(), "used beyond the text");
    fuzz_support::Require(std::isfinite(*value), "a literal read as a non-finite value");
    std::size_t again_used = 0;
    const auto again = lang::Real_Literal(text.substr(0, used), &again_used);
    fuzz_support::Require(again && *again == *value && again_used == used,
                          "the used part reads differently on its own");
    return 0;
}
