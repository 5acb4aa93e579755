// Integer literals as text: the one conversion that cost words, integer replies and the string
// utilities share.
//
//   [blanks] [+|-] numeral [ base (#|:) based-digits (same closer) ] [ (E|e) [+] digits ] [blanks]
//
// Underscores may stand singly between two digits. A base lies in 2 .. 16. The exponent
// multiplies by the base (10 without a based part). The signed value must fit 32 bits.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace lang {

// The literal's value, or nothing when the whole text is not one valid literal in range.
std::optional<std::int32_t> Integer_Literal(std::string_view text);

} // namespace lang
