#include "lang/Reals.hpp"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <vector>

#include "lang/Failures.hpp"
#include "lang/Integers.hpp"

namespace lang {
namespace {

// The layout's widths are naturals of the kit.
constexpr int Widest = 32767;

// A decimal number: 0.digits x 10^point, digits without leading or trailing zeros (none for 0).
struct Decimal {
    std::string digits;
    int point = 0;
};

// An unsigned integer in base 10^9, least significant limb first: just enough arithmetic to
// spell out a double exactly. printf would do it too, but its rounding follows the current
// floating-point rounding mode and its point follows the locale.
class Big_Natural {
  public:
    explicit Big_Natural(std::uint64_t value) {
        do {
            limbs_.push_back(static_cast<std::uint32_t>(value % Base));
            value /= Base;
        } while (value != 0);
    }

    void Multiply(std::uint32_t factor) { // factor below 2^31
        std::uint64_t carry = 0;
        for (std::uint32_t& limb : limbs_) {
            const std::uint64_t product = std::uint64_t{limb} * factor + carry;
            limb = static_cast<std::uint32_t>(product % Base);
            carry = product / Base;
        }
        while (carry != 0) {
            limbs_.push_back(static_cast<std::uint32_t>(carry % Base));
            carry /= Base;
        }
    }

    std::string Digits() const {
        std::string text = std::to_string(limbs_.back());
        for (auto limb = limbs_.rbegin() + 1; limb != limbs_.rend(); ++limb) {
            const std::string part = std::to_string(*limb);
            text.append(9 - part.size(), '0');
            text += part;
        }
        return text;
    }

  private:
    static constexpr std::uint32_t Base = 1'000'000'000;
    std::vector<std::uint32_t> limbs_;
};

// The exact decimal value of a finite, non-negative double: mantissa x 2^exponent, which is
// mantissa x 5^-exponent / 10^-exponent when the exponent is negative.
Decimal Exact(double magnitude) {
    const auto bits = std::bit_cast<std::uint64_t>(magnitude);
    const int biased = static_cast<int>((bits >> 52) & 0x7FF);
    std::uint64_t mantissa = bits & ((std::uint64_t{1} << 52) - 1);
    int exponent = -1074; // subnormal
    if (biased != 0) {
        mantissa |= std::uint64_t{1} << 52;
        exponent = biased - 1075;
    }
    if (mantissa == 0) return {};

    Big_Natural number(mantissa);
    int fraction_digits = 0;
    if (exponent >= 0) {
        for (int left = exponent; left > 0; left -= 30)
            number.Multiply(1u << std::min(left, 30));
    } else {
        constexpr std::uint32_t Five_To_13 = 1'220'703'125;
        for (int left = -exponent; left > 0; left -= 13) {
            std::uint32_t factor = Five_To_13;
            if (left < 13) {
                factor = 1;
                for (int i = 0; i < left; ++i)
                    factor *= 5;
            }
            number.Multiply(factor);
        }
        fraction_digits = -exponent;
    }
    Decimal result{number.Digits(), 0};
    result.point = static_cast<int>(result.digits.size()) - fraction_digits;
    result.digits.erase(result.digits.find_last_not_of('0') + 1);
    return result;
}

// The first count digits of value (zeros past its end), rounded by the digit after them with
// an exact half going up: count digits, or count + 1 when the rounding carries into a new
// digit. A negative count keeps nothing and rounds nothing up.
std::string Rounded(const Decimal& value, int count) {
    if (count < 0) return {};
    const auto keep = static_cast<std::size_t>(count);
    std::string kept = value.digits.substr(0, keep);
    kept.resize(keep, '0');
    if (keep < value.digits.size() && value.digits[keep] >= '5') {
        std::size_t at = kept.size();
        while (at > 0 && kept[at - 1] == '9')
            kept[--at] = '0';
        if (at == 0)
            kept.insert(kept.begin(), '1');
        else
            ++kept[at - 1];
    }
    return kept;
}

std::string Plain(const Decimal& value, int aft) {
    std::string scaled = Rounded(value, value.point + aft); // value x 10^aft, a whole number
    scaled.erase(0, std::min(scaled.find_first_not_of('0'), scaled.size()));
    const auto places = static_cast<std::size_t>(aft);
    if (scaled.size() < places + 1) scaled.insert(0, places + 1 - scaled.size(), '0');
    scaled.insert(scaled.size() - places, 1, '.');
    return scaled;
}

std::string With_Exponent(const Decimal& value, int aft, int exp) {
    int exponent = value.digits.empty() ? 0 : value.point - 1;
    std::string digits = Rounded(value, aft + 1);
    if (digits.size() > static_cast<std::size_t>(aft) + 1) { // 9.99 became 10.0
        digits.pop_back();
        ++exponent;
    }
    std::string text = digits.substr(0, 1) + "." + digits.substr(1) + "E";
    text += exponent < 0 ? '-' : '+';
    const std::string power = std::to_string(exponent < 0 ? -exponent : exponent);
    const auto power_width = static_cast<std::size_t>(exp - 1);
    if (power.size() < power_width) text.append(power_width - power.size(), '0');
    return text + power;
}

std::size_t Digits(std::string_view text, std::size_t at) {
    std::size_t end = at;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9')
        ++end;
    return end - at;
}

} // namespace

std::string Float_Image(double item, int fore, int aft, int exp) {
    Range_Check(fore, 0, Widest);
    Range_Check(aft, 0, Widest);
    Range_Check(exp, 0, Widest);
    if (!std::isfinite(item)) throw Constraint_Error("not a finite number");

    // An Aft of 0 writes one digit after the point, as Aft 1 does, so that what is written can
    // be read back as a real literal.
    const int places = std::max(aft, 1);
    const Decimal value = Exact(std::fabs(item));
    std::string text = exp == 0 ? Plain(value, places) : With_Exponent(value, places, exp);
    // Every zero is written alike: -0.0 and a small negative that rounds away have no sign.
    if (std::signbit(item) && text.find_first_of("123456789") < text.find('E')) text.insert(0, "-");

    // The field of Fore + Aft + Exp and the point (and the E), widened as far as the number
    // needs and no further.
    const auto field = static_cast<std::size_t>(fore) + static_cast<std::size_t>(places) +
                       static_cast<std::size_t>(exp) + (exp == 0 ? 1 : 2);
    if (text.size() < field) text.insert(0, field - text.size(), ' ');
    return text;
}

std::optional<double> Real_Literal(std::string_view text, std::size_t* used) {
    std::size_t at = 0;
    while (at < text.size() && text[at] == ' ')
        ++at;
    const std::size_t start = at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    const std::size_t whole_at = at;
    const std::size_t whole = Digits(text, at);
    if (whole == 0) return std::nullopt;
    at += whole;
    if (at >= text.size() || text[at] != '.') return std::nullopt;
    ++at;
    const std::size_t fraction = Digits(text, at);
    if (fraction == 0) return std::nullopt;
    at += fraction;
    long long power = 0; // only its sign and rough size matter, so it stops growing
    if (at < text.size() && (text[at] == 'E' || text[at] == 'e')) {
        std::size_t e = at + 1;
        const bool negative = e < text.size() && text[e] == '-';
        if (e < text.size() && (text[e] == '+' || text[e] == '-')) ++e;
        if (const std::size_t power_digits = Digits(text, e); power_digits > 0) {
            for (std::size_t i = e; i < e + power_digits; ++i)
                power = std::min(power * 10 + (text[i] - '0'), 1'000'000'000LL);
            if (negative) power = -power;
            at = e + power_digits;
        }
    }

    // from_chars takes no leading '+'.
    const std::size_t number = text[start] == '+' ? start + 1 : start;
    double value = 0;
    const auto [end, error] = std::from_chars(text.data() + number, text.data() + at, value);
    if (end != text.data() + at) return std::nullopt;
    if (error == std::errc::result_out_of_range) {
        // Too large or too small for a double: the decimal order of the first significant
        // digit tells which. A value too small is zero, as the nearest double is.
        const std::string_view mantissa = text.substr(whole_at, whole + 1 + fraction);
        const std::size_t lead = mantissa.find_first_of("123456789");
        if (lead == std::string_view::npos) return std::nullopt; // cannot happen: zero fits
        const long long order = static_cast<long long>(whole) - 1 -
                                static_cast<long long>(lead > whole ? lead - 1 : lead) + power;
        if (order >= 0) return std::nullopt;
        value = text[start] == '-' ? -0.0 : 0.0;
    } else if (error != std::errc() || !std::isfinite(value)) {
        return std::nullopt;
    }
    if (used) *used = at;
    return value;
}

} // namespace lang
