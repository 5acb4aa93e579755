/*
 * Parses an integer literal in one left-to-right pass, with Scanner holding the position and
 * Integer_Literal applying the grammar. The numeral reader serves the leading number, the based
 * digits and the exponent alike. For "2#101#E3" the base is 2, the digits give 5, and three
 * multiplications by 2 make 40.
 */
#include "lang/Literals.hpp"

#include <cstddef>

namespace lang {
namespace {

// Magnitudes are accumulated in 64 bits and clamped just past the 32-bit range, so an
// over-long numeral can never wrap back into range.
constexpr std::int64_t Too_Big = std::int64_t{1} << 32;

int Digit_Value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    // Higher than the largest base, 16, so any other character, including the null that Peek gives
    // at the end, stops a numeral.
    return 99;
}

class Scanner {
  public:
    explicit Scanner(std::string_view text) : text_(text) {}

    bool At_End() const { return pos_ >= text_.size(); }
    char Peek() const { return At_End() ? '\0' : text_[pos_]; }
    void Skip() { ++pos_; }
    void Skip_Blanks() {
        while (Peek() == ' ')
            ++pos_;
    }

    // Digits below base with single underscores between them; false when no digit comes
    // or an underscore is misplaced.
    bool Numeral(int base, std::int64_t& value) {
        value = 0;
        bool any = false;
        for (;;) {
            const int digit = Digit_Value(Peek());
            if (digit >= base) return false;
            Skip();
            any = true;
            value = value * base + digit;
            // From this cap, one more step in base 16 still fits 64 bits easily.
            if (value > Too_Big) value = Too_Big;
            if (Peek() != '_') {
                if (Digit_Value(Peek()) >= base) return any;
                continue;
            }
            // After an underscore the loop demands a digit, so "1_" and "1__2" are both refused.
            Skip();
        }
    }

  private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

} // namespace

std::optional<std::int32_t> Integer_Literal(std::string_view text) {
    Scanner in(text);
    in.Skip_Blanks();

    bool negative = false;
    if (in.Peek() == '+' || in.Peek() == '-') {
        negative = in.Peek() == '-';
        in.Skip();
    }

    std::int64_t value = 0;
    if (!in.Numeral(10, value)) return std::nullopt;

    std::int64_t base = 10;
    if (in.Peek() == '#' || in.Peek() == ':') {
        const char closer = in.Peek();
        // The first numeral turns out to be the base, and value is then overwritten by the based
        // digits.
        if (value < 2 || value > 16) return std::nullopt;
        base = value;
        in.Skip();
        if (!in.Numeral(static_cast<int>(base), value)) return std::nullopt;
        if (in.Peek() != closer) return std::nullopt;
        in.Skip();
    }

    if (in.Peek() == 'E' || in.Peek() == 'e') {
        in.Skip();
        if (in.Peek() == '+') in.Skip();
        std::int64_t exponent = 0;
        if (!in.Numeral(10, exponent)) return std::nullopt;
        // Stopping on zero keeps "0E999999999" from looping; any other value passes the limit
        // within 33 steps, even in base 2.
        for (std::int64_t i = 0; i < exponent && value != 0; ++i) {
            value *= base;
            if (value > Too_Big) return std::nullopt;
        }
    }

    in.Skip_Blanks();
    if (!in.At_End()) return std::nullopt;

    // Negating in 64 bits lets -2147483648 through while 2147483648 is refused.
    const std::int64_t signed_value = negative ? -value : value;
    if (signed_value < INT32_MIN || signed_value > INT32_MAX) return std::nullopt;
    return static_cast<std::int32_t>(signed_value);
}

} // namespace lang
