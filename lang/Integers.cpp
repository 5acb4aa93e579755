/*
 * Builds the texts and raises the failures for the inline checks in the header, which pass on the
 * caller's source location.
 */
#include "lang/Integers.hpp"

namespace lang {

std::string Range_Message(long long value, long long low, long long high) {
    return "Value " + std::to_string(value) + " out of range " + std::to_string(low) + ".." +
           std::to_string(high);
}

namespace {

std::string Place(std::string_view unit, std::source_location at) {
    // Handing at on matters: Place_In's own default would report this line instead of the
    // caller's.
    return unit.empty() ? std::string() : Place_In(unit, at);
}

} // namespace

void Raise_Range_Error(long long value, long long low, long long high, std::string_view unit,
                       std::source_location at) {
    throw Constraint_Error(Range_Message(value, low, high), Place(unit, at));
}

void Raise_Overflow(std::string_view unit, std::source_location at) {
    throw Numeric_Error({}, Place(unit, at));
}

} // namespace lang
