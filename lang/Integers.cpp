#include "lang/Integers.hpp"

namespace lang {

std::string Range_Message(long long value, long long low, long long high) {
    return "Value " + std::to_string(value) + " out of range " + std::to_string(low) + ".." +
           std::to_string(high);
}

void Range_Check(long long value, long long low, long long high, std::string place) {
    if (value < low || value > high)
        throw Constraint_Error(Range_Message(value, low, high), std::move(place));
}

} // namespace lang
