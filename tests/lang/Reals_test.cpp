/*
 * Checks the writing of doubles as text with given widths, and the reading of such text back into
 * doubles. Hand-written tables fix layout, rounding and refusals, a sweep over cent amounts is
 * compared with integer arithmetic, and generated doubles are compared with printf. The same
 * generated values are then written with 17 digits and read back, which ties the two directions
 * together. Rounding goes by the exact stored value and sends an exact half away from zero, which
 * is why the printf comparison leaves halves out.
 */
#include "lang/Reals.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

#include "lang/Failures.hpp"

namespace {

struct Layout_Case {
    double item;
    // Minimum width before the point, digits after it, and minimum width of the exponent's sign
    // and digits. An exp of 0 selects the plain form without an exponent.
    int fore, aft, exp;
    const char* text;
};

// The largest double written out in full: its exact value is a whole number of 309 digits.
const std::string Largest_Whole =
    "17976931348623157081452742373170435679807056752584499659891747680315726078002853876058955"
    "86327668781715404589535143824642343213268894641827684675467035375169860499105765512820762"
    "45490090389328944075868508455133942304583236903222948165808559332123348274797826204144723"
    "168738177180919299881250404026184124858368";

TEST(Float_Image, lays_out_fore_aft_and_exp) {
    // In the plain form the field is Fore + 1 + Aft: 12.5 with Fore 3 and Aft 2 fills 3 + 1 + 2 =
    // 6 characters, so one blank leads. With an exponent, 1500.0 with 5, 2, 1 fills 5 + 2 + 1 + 2
    // = 10, three blanks and the seven characters of 1.50E+3.
    const Layout_Case cases[] = {
        // Fore: a minimum that counts the minus sign; a wider integer part widens the text.
        {12.5, 0, 2, 0, "12.50"},
        {12.5, 1, 2, 0, "12.50"},
        {12.5, 2, 2, 0, "12.50"},
        {12.5, 3, 2, 0, " 12.50"},
        {12.5, 4, 2, 0, "  12.50"},
        {12.5, 5, 2, 0, "   12.50"},
        {0.01, 0, 2, 0, "0.01"},
        {0.0, 3, 2, 0, "  0.00"},
        {1234567.0, 2, 1, 0, "1234567.0"},
        {-3.5, 0, 2, 0, "-3.50"},
        {-3.5, 5, 2, 0, "   -3.50"},
        {-12.5, 3, 2, 0, "-12.50"},
        {-12.5, 4, 2, 0, " -12.50"},
        {-0.25, 0, 2, 0, "-0.25"},
        // Aft: the digits after the point; 0 writes one digit, as 1 does.
        {12.5, 0, 0, 0, "12.5"},
        {12.5, 0, 1, 0, "12.5"},
        {12.5, 0, 3, 0, "12.500"},
        {7.0, 3, 0, 0, "  7.0"},
        {2.46, 0, 0, 0, "2.5"},
        {-2.44, 0, 0, 0, "-2.4"},
        {2.0 / 3.0, 0, 3, 0, "0.667"},
        // Exp: sign and digits take at least Exp characters; more when the exponent needs them.
        {1500.0, 0, 2, 0, "1500.00"},
        {1500.0, 0, 2, 1, "1.50E+3"},
        {1500.0, 0, 2, 2, "1.50E+3"},
        {1500.0, 0, 2, 3, "1.50E+03"},
        {1500.0, 0, 2, 4, "1.50E+003"},
        {1500.0, 3, 2, 3, "  1.50E+03"},
        {1500.0, 0, 0, 3, "1.5E+03"},
        {1500.0, 0, 3, 3, "1.500E+03"},
        {-1500.0, 0, 2, 3, "-1.50E+03"},
        {-1500.0, 3, 2, 3, " -1.50E+03"},
        {0.00123, 0, 2, 3, "1.23E-03"},
        {7.0, 0, 2, 3, "7.00E+00"},
        {0.0, 0, 2, 3, "0.00E+00"},
        {1.0e100, 0, 2, 3, "1.00E+100"},
        // The field is Fore + Aft + Exp + 2: an exponent wider than Exp uses up a blank.
        {1500.0, 5, 2, 1, "   1.50E+3"},
        {1.0e100, 3, 2, 3, " 1.00E+100"},
        // Rounding of the exact value: 9.995 is stored a little below 9.995.
        {9.995, 0, 2, 0, "9.99"},
        {9.9951, 0, 2, 0, "10.00"},
        {99.996, 0, 2, 0, "100.00"},
        {99.996, 2, 2, 0, "100.00"},
        {99.996, 4, 2, 0, " 100.00"},
        {-99.996, 0, 2, 0, "-100.00"},
        {0.995, 0, 2, 0, "0.99"},
        {0.9951, 0, 2, 0, "1.00"},
        {1.005, 0, 2, 0, "1.00"},
        {2.675, 0, 2, 0, "2.67"},
        {0.005, 0, 2, 0, "0.01"},
        {0.015, 0, 2, 0, "0.01"},
        {0.025, 0, 2, 0, "0.03"},
        {9.96, 0, 0, 0, "10.0"},
        {9.996, 0, 2, 2, "1.00E+1"},
        {9.9999, 0, 2, 3, "1.00E+01"},
        {0.0996, 0, 2, 3, "9.96E-02"},
        {0.09996, 0, 2, 3, "1.00E-01"},
        {-0.09996, 0, 2, 3, "-1.00E-01"},
        // An exact half goes away from zero.
        {0.125, 0, 2, 0, "0.13"},
        {-0.125, 0, 2, 0, "-0.13"},
        {12.25, 0, 1, 0, "12.3"},
        {0.375, 0, 2, 0, "0.38"},
        {1.25, 0, 1, 2, "1.3E+0"},
        {1250.0, 0, 1, 3, "1.3E+03"},
        {0.5, 0, 1, 0, "0.5"},
        // Zero has no sign, however it was reached.
        {-0.0, 0, 2, 0, "0.00"},
        {-0.0, 3, 2, 0, "  0.00"},
        {-0.0, 0, 2, 3, "0.00E+00"},
        {-0.004, 0, 2, 0, "0.00"},
        {-0.005, 0, 2, 0, "-0.01"},
        // The extremes of the type.
        {DBL_MAX, 0, 16, 3, "1.7976931348623157E+308"},
        {DBL_MAX, 0, 2, 1, "1.80E+308"},
        {-DBL_MAX, 0, 2, 3, "-1.80E+308"},
        {1.0e23, 0, 0, 0, "99999999999999991611392.0"},
        {DBL_MIN, 0, 3, 3, "2.225E-308"},
        {DBL_TRUE_MIN, 0, 2, 3, "4.94E-324"},
        {-DBL_TRUE_MIN, 0, 2, 3, "-4.94E-324"},
        {DBL_TRUE_MIN, 0, 2, 0, "0.00"},
        {-DBL_TRUE_MIN, 0, 2, 0, "0.00"},
        {1.0e-5, 0, 3, 0, "0.000"},
        {0.0005, 0, 3, 0, "0.001"},
    };
    for (const auto& c : cases) {
        // The widths go into the message because many rows share the same value and differ only in
        // layout.
        EXPECT_EQ(lang::Float_Image(c.item, c.fore, c.aft, c.exp), c.text)
            << c.item << " Fore " << c.fore << " Aft " << c.aft << " Exp " << c.exp;
    }
    EXPECT_EQ(lang::Float_Image(DBL_MAX, 0, 2, 0), Largest_Whole + ".00");
    // The minus sign and 309 digits take 310 of the 320 places, which leaves ten blanks. Aft 0
    // still writes one digit after the point.
    EXPECT_EQ(lang::Float_Image(-DBL_MAX, 320, 0, 0),
              std::string(10, ' ') + "-" + Largest_Whole + ".0");
    // Every digit of the smallest double: 1074 places, 4.940656...E-324.
    const std::string tiny = lang::Float_Image(DBL_TRUE_MIN, 0, 1074, 0);
    // The 326 characters are the two of "0.", 323 zeros and the first digit that is not zero.
    EXPECT_EQ(tiny.substr(0, 326), "0." + std::string(323, '0') + "4");
    // The smallest double is 2 to the power -1074, which has exactly 1074 decimal places, so its
    // true last digits must appear with no rounding.
    EXPECT_EQ(tiny.substr(tiny.size() - 6), "265625");
}

TEST(Float_Image, refuses_widths_outside_natural_and_non_finite_values) {
    // One width at a time leaves the range while the others stay valid, so a missing check on one
    // cannot hide behind another.
    EXPECT_THROW(lang::Float_Image(1.0, -1, 2, 0), lang::Constraint_Error);
    EXPECT_THROW(lang::Float_Image(1.0, 0, -1, 0), lang::Constraint_Error);
    EXPECT_THROW(lang::Float_Image(1.0, 0, 2, -1), lang::Constraint_Error);
    // 32768 is the first width refused; the last line of this test shows that 32767 is still
    // accepted.
    EXPECT_THROW(lang::Float_Image(1.0, 32768, 2, 0), lang::Constraint_Error);
    EXPECT_THROW(lang::Float_Image(1.0, 0, 32768, 0), lang::Constraint_Error);
    EXPECT_THROW(lang::Float_Image(1.0, 0, 2, 32768), lang::Constraint_Error);
    EXPECT_THROW(lang::Float_Image(std::numeric_limits<double>::infinity(), 0, 2, 0),
                 lang::Constraint_Error);
    EXPECT_THROW(lang::Float_Image(-std::numeric_limits<double>::infinity(), 0, 2, 3),
                 lang::Constraint_Error);
    EXPECT_THROW(lang::Float_Image(std::numeric_limits<double>::quiet_NaN(), 0, 2, 0),
                 lang::Constraint_Error);
    // The integer part fills 32767 places, then come the point and the single digit that Aft 0
    // writes.
    EXPECT_EQ(lang::Float_Image(1.0, 32767, 0, 0).size(), 32767u + 2);
}

TEST(Float_Image, writes_every_amount_of_whole_cents_exactly) {
    // Builds the expected text from integers alone, so no floating-point rounding can slip into
    // the expectation.
    auto expected = [](long long cents) {
        const long long magnitude = cents < 0 ? -cents : cents;
        // Adding 100 and dropping the first character keeps a leading zero: 5 cents become 105 and
        // then "05".
        const std::string fraction = std::to_string(100 + magnitude % 100).substr(1);
        // The sign is taken from the cents themselves, because the whole part can be zero: -5
        // cents must give "-0.05".
        return (cents < 0 ? "-" : "") + std::to_string(magnitude / 100) + "." + fraction;
    };
    std::vector<long long> amounts;
    // Covers each cent from -2000.00 to 2000.00, so both signs, zero and the carries into the
    // whole part are met.
    for (long long cents = -200'000; cents <= 200'000; ++cents)
        amounts.push_back(cents);
    // The 32-bit limits taken as cents, 21474836.47 and -21474836.48, plus two more large amounts.
    for (long long cents : {2'147'483'647LL, -2'147'483'648LL, 2'147'483'599LL, 99'999'999LL})
        amounts.push_back(cents);
    int wrong = 0;
    for (long long cents : amounts) {
        // Most cent amounts have no exact double, so the division gives the nearest one; rounding
        // to two places must lead back to the same cents.
        const std::string text = lang::Float_Image(static_cast<double>(cents) / 100.0, 0, 2, 0);
        // The counter goes up on each mismatch, but only the first five are printed, so a broad
        // failure does not flood the output.
        if (text != expected(cents) && ++wrong <= 5) ADD_FAILURE() << cents << " cents: " << text;
    }
    EXPECT_EQ(wrong, 0);
}

// printf's digits are exact on this platform and serve as a second opinion wherever the
// rounding is not an exact half (where it would choose the even digit).
std::string Printf(const char* format, int precision, double value) {
    // The longest text asked for is a minus sign, 309 digits, the point and 1100 places, 1411
    // characters in all, so 2000 leaves room for it and the terminator.
    std::string text(2000, '\0');
    const int size = std::snprintf(text.data(), text.size(), format, precision, value);
    // The returned size leaves out the terminating null, so this cuts the unused rest of the
    // buffer.
    text.resize(static_cast<std::size_t>(size));
    return text;
}

// Whether the digits after the first kept ones are exactly 5000...: an exact half.
bool Is_Half_Way(const std::string& exact, std::size_t kept_end) {
    // After the 5, the first character other than 0 must be the very place where the digits stop.
    // In "1.2500e+01" with kept_end 3 both searches find the e at 6. In a plain number both reach
    // the end of the string and return npos, which also counts as equal.
    return exact[kept_end] == '5' && exact.find_first_not_of('0', kept_end + 1) ==
                                         exact.find_first_not_of("0123456789", kept_end);
}

std::vector<double> Sample_Values() {
    // The fixed seed makes each call within a run return the same values, so both tests that use
    // them see one list and a failure can be repeated.
    std::mt19937_64 random(20240501);
    std::vector<double> values;
    for (int i = 0; i < 3000; ++i) { // any finite double
        // Random bits can also form an infinity or a NaN, which Float_Image refuses with an
        // exception, so those patterns are drawn again.
        double value;
        do
            value = std::bit_cast<double>(random());
        while (!std::isfinite(value));
        values.push_back(value);
    }
    std::uniform_real_distribution<double> moderate(-1.0e6, 1.0e6);
    for (int i = 0; i < 3000; ++i)
        values.push_back(moderate(random));
    // Three-decimal values between -100 and 100 often end in 5, which puts them very close to a
    // half when two places are kept.
    std::uniform_int_distribution<int> thousandths(-100'000, 100'000);
    for (int i = 0; i < 3000; ++i)
        values.push_back(thousandths(random) / 1000.0);
    return values;
}

TEST(Float_Image, agrees_with_exact_printf_digits_away_from_halves) {
    int compared = 0;
    for (const double value : Sample_Values()) {
        // All the digits, no rounding at all.
        ASSERT_EQ(lang::Float_Image(value, 0, 1100, 0), Printf("%.*f", 1100, value)) << value;
        // No double needs more than 1074 places, so 1100 give the exact value. Each form needs its
        // own exact text because the plain and the exponent form round at different digits.
        const std::string exact_plain = Printf("%.*f", 1100, value);
        const std::string exact_e = Printf("%.*e", 1100, value);
        for (const int aft : {1, 2, 3, 8, 17}) {
            const auto places = static_cast<std::size_t>(aft);
            // The index is that of the first dropped digit: for "12.34567" and two places the
            // point is at 2, so it is 2 + 1 + 2 = 5, the digit 5.
            if (!Is_Half_Way(exact_plain, exact_plain.find('.') + 1 + places)) {
                std::string plain = Printf("%.*f", aft, value);
                // With no digit from 1 to 9 left, the value was rounded to zero, and Float_Image
                // writes zero without a sign.
                if (plain.find_first_of("123456789") == std::string::npos && plain[0] == '-')
                    plain.erase(0, 1); // printf keeps the sign of a negative rounded to zero
                ASSERT_EQ(lang::Float_Image(value, 0, aft, 0), plain) << value << " Aft " << aft;
            }
            if (!Is_Half_Way(exact_e, exact_e.find('.') + 1 + places)) {
                // d.ddde+XX -> d.dddE+0XX for Exp 4.
                const std::string e_form = Printf("%.*e", aft, value);
                // The exponent's sign follows the e and its digits start two places after it.
                const std::size_t e = e_form.find('e');
                std::string power = e_form.substr(e + 2);
                // Exp 4 means a sign and three digits, while printf writes at least two: "03"
                // becomes "003". The min keeps the unsigned subtraction from wrapping round.
                power.insert(0, 3 - std::min<std::size_t>(power.size(), 3), '0');
                const std::string expected = e_form.substr(0, e) + "E" + e_form[e + 1] + power;
                ASSERT_EQ(lang::Float_Image(value, 0, aft, 4), expected) << value << " Aft " << aft;
            }
            // Counts rounds, including those where a half kept one or both comparisons from
            // running: 9000 values with five widths give 45,000.
            ++compared;
        }
    }
    // Guards against an empty or shortened sample list, with which the loop would pass without
    // having tested much.
    EXPECT_GT(compared, 40'000);
}

TEST(Float_Image, seventeen_digits_read_back_to_the_same_double) {
    for (const double value : Sample_Values()) {
        // One digit before the point and 16 after it make 17 significant digits, enough to tell
        // any two doubles apart.
        const std::string text = lang::Float_Image(value, 0, 16, 3);
        const auto back = lang::Real_Literal(text);
        ASSERT_TRUE(back.has_value()) << text;
        // Comparing bits is stricter than ==, which would take 0.0 and -0.0 as equal.
        ASSERT_EQ(std::bit_cast<std::uint64_t>(*back), std::bit_cast<std::uint64_t>(value)) << text;
    }
}

struct Literal_Case {
    const char* text;
    bool valid;
    double value;
    // Characters consumed from the start of the text, leading blanks included: "  1.5" uses 5.
    std::size_t used;
};

TEST(Real_Literal, reads_the_literal_at_the_start_of_the_text) {
    // Here the digits and the exponent pull in opposite directions, so neither alone decides the
    // range. 10^400 * 10^-1 is 10^399 and still too large, while 10^20 * 10^-330 is 1e-310, which
    // a double can hold.
    const std::string huge_whole = "1" + std::string(400, '0') + ".0E-1";
    const std::string tiny_whole = "1" + std::string(20, '0') + ".0E-330";
    // The table keeps only pointers, so the two strings above must live as long as it does.
    const Literal_Case cases[] = {
        {"1.5", true, 1.5, 3},
        {"  1.5", true, 1.5, 5},
        {"+1.5", true, 1.5, 4},
        {"-1.5", true, -1.5, 4},
        {"00012.50", true, 12.5, 8},
        {"0.1", true, 0.1, 3},
        {"0.1000000000000000055511151231257827", true, 0.1, 36},
        {"1.5E3", true, 1500.0, 5},
        {"1.5e3", true, 1500.0, 5},
        {"1.5E+3", true, 1500.0, 6},
        {"1.5E-3", true, 0.0015, 6},
        {"-2.5E+02", true, -250.0, 8},
        {"1.5E003", true, 1500.0, 7},
        // What follows the literal is not looked at, even when it looks like part of one.
        {"1.5xyz", true, 1.5, 3},
        {"1.5 E3", true, 1.5, 3},
        {"1.5E", true, 1.5, 3},
        {"1.5E+", true, 1.5, 3},
        {"1.5e-x", true, 1.5, 3},
        {"1.5E+3x", true, 1500.0, 6},
        {"1.5E3.7", true, 1500.0, 5},
        {"1.5.7", true, 1.5, 3},
        {"1.5\r", true, 1.5, 3},
        // The extremes: beyond the largest double is not a value; below the smallest is zero.
        {"1.7976931348623157E+308", true, DBL_MAX, 23},
        {"-1.7976931348623157E+308", true, -DBL_MAX, 24},
        {"4.9E-324", true, DBL_TRUE_MIN, 8},
        {"2.2250738585072014E-308", true, DBL_MIN, 23},
        {"1.0E-400", true, 0.0, 8},
        {"0.00001E-320", true, 0.0, 12},
        {"1.5E-99999999999999999999", true, 0.0, 25},
        {"0.0E99999999999999999999", true, 0.0, 24},
        {tiny_whole.c_str(), true, 1e-310, tiny_whole.size()},
        {"1.0E309", false, 0, 0},
        {"1.7976931348623159E+308", false, 0, 0},
        {"-1.0E400", false, 0, 0},
        {"1.5E99999999999999999999", false, 0, 0},
        {huge_whole.c_str(), false, 0, 0},
        // Not a literal: a point needs digits on both sides.
        {"", false, 0, 0},
        {"   ", false, 0, 0},
        {".5", false, 0, 0},
        {"5", false, 0, 0},
        {"5.", false, 0, 0},
        {"5.E3", false, 0, 0},
        {"-.5", false, 0, 0},
        {"+", false, 0, 0},
        {"- 1.5", false, 0, 0},
        {"+-1.5", false, 0, 0},
        {"1,5", false, 0, 0},
        {"1_000.0", false, 0, 0},
        {"\t1.5", false, 0, 0},
        {"abc", false, 0, 0},
        {"x1.5", false, 0, 0},
        {"16#F.8#", false, 0, 0},
    };
    for (const auto& c : cases) {
        // A mark that no row expects, which shows whether the call wrote to the count.
        std::size_t used = 999;
        const auto value = lang::Real_Literal(c.text, &used);
        // Stops the test on a mismatch, since the lines below dereference the value.
        ASSERT_EQ(value.has_value(), c.valid) << '"' << c.text << '"';
        if (!c.valid) {
            // A refused text must leave the caller's count as it was.
            EXPECT_EQ(used, 999u) << c.text;
            continue;
        }
        EXPECT_EQ(*value, c.value) << c.text;
        EXPECT_EQ(used, c.used) << c.text;
    }
    // The table compares with ==, which cannot see the sign of zero. These lines check that a
    // negative literal keeps its sign even when it is zero or shrinks to zero.
    EXPECT_FALSE(std::signbit(*lang::Real_Literal("1.0E-400")));
    EXPECT_TRUE(std::signbit(*lang::Real_Literal("-1.0E-400")));
    EXPECT_TRUE(std::signbit(*lang::Real_Literal("-0.0")));
    // The count is optional: leaving it out and passing null give the same value.
    EXPECT_EQ(*lang::Real_Literal("1.5"), *lang::Real_Literal("1.5", nullptr));
}

} // namespace
