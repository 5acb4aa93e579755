/*
 * Writes integers as text and measures how much of a text could be a number. Both integer forms
 * split a value into sign and unsigned magnitude and share one digit loop, while the field
 * functions pad the finished text on the left.
 */
#include "lang/Images.hpp"

#include "lang/Failures.hpp"
#include "lang/Integers.hpp"

namespace lang {
namespace {

// The magnitude as unsigned, so the most negative value has one too.
unsigned long long Magnitude(long long value) {
    // Unsigned subtraction wraps modulo 2^64, so -1 becomes 1, and the lowest value avoids the
    // overflow that signed negation would cause.
    return value < 0 ? 0ULL - static_cast<unsigned long long>(value)
                     : static_cast<unsigned long long>(value);
}

std::string Digits(unsigned long long magnitude, unsigned base) {
    std::string digits;
    // The test comes last so that 0 still yields one digit. Remainders arrive lowest first, hence
    // the insertion at the front.
    do {
        digits.insert(digits.begin(), "0123456789ABCDEF"[magnitude % base]);
        magnitude /= base;
    } while (magnitude != 0);
    return digits;
}

} // namespace

std::string Integer_Image(long long value) {
    return (value < 0 ? "-" : " ") + Digits(Magnitude(value), 10);
}

std::string Integer_Text(long long value, int base) {
    // Checked before Digits, which divides by the base and indexes a table of 16 characters.
    Range_Check(base, 2, 16);
    const std::string sign = value < 0 ? "-" : "";
    const std::string digits = Digits(Magnitude(value), static_cast<unsigned>(base));
    if (base == 10) return sign + digits;
    return sign + std::to_string(base) + "#" + digits + "#";
}

std::size_t Number_Run(std::string_view text) {
    std::size_t n = 0;
    // The null character past the end matches none of the tests below, so they need no bounds
    // check.
    const auto peek = [&] { return n < text.size() ? text[n] : '\0'; };
    const auto take_while = [&](auto belongs) {
        while (n < text.size() && belongs(text[n]))
            ++n;
    };
    const auto decimal = [](char c) { return (c >= '0' && c <= '9') || c == '_'; };
    const auto extended = [&](char c) {
        return decimal(c) || c == '.' || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
    };
    if (peek() == '+' || peek() == '-') ++n;
    take_while(decimal);
    if (peek() == '#' || peek() == ':') {
        const char opener = text[n++];
        take_while(extended);
        // A different closer stays outside the run: "12:3#" gives 4.
        if (peek() == opener) ++n;
    } else if (peek() == '.') {
        ++n;
        take_while(decimal);
    }
    if (peek() == 'E' || peek() == 'e') {
        ++n;
        if (peek() == '+' || peek() == '-') ++n;
        take_while(decimal);
    }
    return n;
}

std::string Right_Justified(const std::string& text, int width) {
    const auto length = static_cast<long long>(text.size());
    if (width <= length) return text;
    return std::string(static_cast<std::size_t>(width - length), ' ') + text;
}

std::string Fitted(const std::string& text, int width) {
    // A negative width is caught first, since the cast would make it huge and let any text
    // through.
    if (width < 0 || text.size() > static_cast<std::size_t>(width))
        throw Layout_Error(std::to_string(text.size()) + " characters in a field of " +
                           std::to_string(width));
    return Right_Justified(text, width);
}

} // namespace lang
