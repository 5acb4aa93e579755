// The kit's integer types, range checks and overflow-checked arithmetic.
#pragma once

#include <cstdint>
#include <limits>
#include <source_location>
#include <string>
#include <string_view>

#include "lang/Failures.hpp"

namespace lang {

using Byte_Integer = std::int8_t;
using Integer = std::int16_t;
using Long_Integer = std::int32_t;

// "Value 40000 out of range 0..32767"
std::string Range_Message(long long value, long long low, long long high);

// The checks below name the unit that calls them, if given, as the failure's place
// ("in UNIT, line N"). They are inline so that a value in range costs a compare and a branch;
// the message and the place are made out of line, only when a check fails.

// Raises constraint_error with the range message and the place of the unit, if given.
[[noreturn, gnu::cold]] void Raise_Range_Error(long long value, long long low, long long high,
                                               std::string_view unit, std::source_location at);

// Raises constraint_error with the range message when value lies outside low .. high.
inline void Range_Check(long long value, long long low, long long high, std::string_view unit = {},
                        std::source_location at = std::source_location::current()) {
    if (value < low || value > high) [[unlikely]]
        Raise_Range_Error(value, low, high, unit, at);
}

// Narrows to T, or raises constraint_error with the range message.
template <typename T>
T Checked_Cast(long long value, std::string_view unit = {},
               std::source_location at = std::source_location::current()) {
    Range_Check(value, std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), unit, at);
    return static_cast<T>(value);
}

[[noreturn, gnu::cold]] void Raise_Overflow(std::string_view unit, std::source_location at);

// Arithmetic in T that raises numeric_error when the result does not fit.
template <typename T>
T Checked_Add(T a, T b, std::string_view unit = {},
              std::source_location at = std::source_location::current()) {
    T result;
    if (__builtin_add_overflow(a, b, &result)) [[unlikely]]
        Raise_Overflow(unit, at);
    return result;
}
template <typename T>
T Checked_Sub(T a, T b, std::string_view unit = {},
              std::source_location at = std::source_location::current()) {
    T result;
    if (__builtin_sub_overflow(a, b, &result)) [[unlikely]]
        Raise_Overflow(unit, at);
    return result;
}
template <typename T>
T Checked_Mul(T a, T b, std::string_view unit = {},
              std::source_location at = std::source_location::current()) {
    T result;
    if (__builtin_mul_overflow(a, b, &result)) [[unlikely]]
        Raise_Overflow(unit, at);
    return result;
}

// Subranges of Integer: distinct types, so overloads on them resolve apart from Integer.
template <Integer Low> class Integer_Range {
  public:
    static constexpr Integer First = Low;
    static constexpr Integer Last = std::numeric_limits<Integer>::max();

    constexpr Integer_Range() : value_(Low) {}
    Integer_Range(long long value) : value_(static_cast<Integer>(value)) {
        Range_Check(value, First, Last);
    }
    constexpr operator Integer() const { return value_; }

  private:
    Integer value_;
};

using Natural = Integer_Range<0>;
using Positive = Integer_Range<1>;

} // namespace lang
