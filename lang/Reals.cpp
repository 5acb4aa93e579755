#include "lang/Reals.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace lang {
namespace {

// printf's conversions give the correctly rounded digits of the double's exact binary value;
// an exact tie goes to the even digit.
std::string Printf(const char* format, int precision, double value) {
    const int size = std::snprintf(nullptr, 0, format, precision, value);
    std::string text(static_cast<std::size_t>(size) + 1, '\0');
    std::snprintf(text.data(), text.size(), format, precision, value);
    text.resize(static_cast<std::size_t>(size));
    return text;
}

std::size_t Digits(std::string_view text, std::size_t at) {
    std::size_t end = at;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
    return end - at;
}

} // namespace

std::string Float_Image(double item, int fore, int aft, int exp) {
    // An Aft of 0 still writes one digit after the point, so the text stays a real literal.
    const int places = std::max(aft, 1);
    if (item == 0.0) item = 0.0; // -0.0 is written as zero, without a sign

    std::string body;
    if (exp <= 0) {
        body = Printf("%.*f", places, item);
    } else {
        const std::string e_form = Printf("%.*e", places, item); // d.ddde+XX
        const std::size_t e_at = e_form.find('e');
        body = e_form.substr(0, e_at) + "E";
        const char sign = e_form[e_at + 1];
        std::string digits = e_form.substr(e_at + 2);
        digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size() - 1));
        const std::size_t width = static_cast<std::size_t>(exp - 1);
        if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
        body += sign;
        body += digits;
    }
    const std::size_t point = body.find('.');
    const std::size_t wanted = static_cast<std::size_t>(std::max(fore, 0));
    if (point < wanted) body.insert(0, wanted - point, ' ');
    return body;
}

std::optional<double> Real_Literal(std::string_view text, std::size_t* used) {
    std::size_t at = 0;
    while (at < text.size() && text[at] == ' ') ++at;
    const std::size_t start = at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    const std::size_t whole = Digits(text, at);
    if (whole == 0) return std::nullopt;
    at += whole;
    if (at >= text.size() || text[at] != '.') return std::nullopt;
    ++at;
    const std::size_t fraction = Digits(text, at);
    if (fraction == 0) return std::nullopt;
    at += fraction;
    if (at < text.size() && (text[at] == 'E' || text[at] == 'e')) {
        std::size_t e = at + 1;
        if (e < text.size() && (text[e] == '+' || text[e] == '-')) ++e;
        if (const std::size_t power = Digits(text, e); power > 0) at = e + power;
    }

    // from_chars takes no leading '+'.
    const std::size_t number = text[start] == '+' ? start + 1 : start;
    double value = 0;
    const auto [end, error] = std::from_chars(text.data() + number, text.data() + at, value);
    if (error != std::errc() || end != text.data() + at || !std::isfinite(value)) return std::nullopt;
    if (used) *used = at;
    return value;
}

} // namespace lang
