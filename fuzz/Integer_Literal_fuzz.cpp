// Any text as an integer literal. A valid one's decimal image reads back to the same value,
// and so does the same image padded with blanks and signed.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/Fuzz_Support.hpp"
#include "lang/Literals.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto value = lang::Integer_Literal(text);
    if (!value) return 0;
    const std::string image = std::to_string(*value);
    fuzz_support::Require(lang::Integer_Literal(image) == value, "decimal image reads back wrong");
    const std::string padded = "  " + std::string(*value >= 0 ? "+" : "") + image + " ";
    fuzz_support::Require(lang::Integer_Literal(padded) == value, "padded image reads back wrong");
    return 0;
}
