#include "gate/Tollvane.hpp"

#include <gtest/gtest.h>

#include <cfenv>

#include "kit/Morvel.hpp"
#include "lang/Failures.hpp"
#include "support/Test_Support.hpp"

namespace {

using test_support::Escaped;
using test_support::With_Console;
using Tollvane::Week_Day;

constexpr const char* Varies = "\n\rThe cost varies by day of the week (";

class Cost_Schedule : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { Morvel::Start_Units(); }

    static std::pair<double, std::string> Cost(const std::vector<std::string>& words, int day) {
        double cost = -1;
        const auto out =
            With_Console("", [&] { cost = Tollvane::Cost_For(words, static_cast<Week_Day>(day)); });
        return {cost, out};
    }
};

TEST_F(Cost_Schedule, every_weekday_takes_its_word_or_the_last_one) {
    const std::vector<std::vector<std::string>> schedules = {
        {"5"},
        {"1", "0"},
        {"10", "20", "30"},
        {"1", "2", "3", "4", "5", "6", "7"},
    };
    for (const auto& words : schedules) {
        for (int day = 0; day < 7; ++day) {
            const auto [cost, out] = Cost(words, day);
            const std::size_t used =
                std::min<std::size_t>(static_cast<std::size_t>(day), words.size() - 1);
            EXPECT_DOUBLE_EQ(cost, std::stod(words[used]) / 100.0)
                << words.size() << " words, day " << day;
            const std::string expected =
                words.size() > 1
                    ? std::string(Varies) +
                          std::string(Tollvane::Name_Of(static_cast<Week_Day>(day))) + ").\n\r"
                    : "";
            EXPECT_EQ(Escaped(out), Escaped(expected)) << words.size() << " words, day " << day;
        }
    }
}

TEST_F(Cost_Schedule, no_words_cost_the_default) {
    const auto [cost, out] = Cost({}, 3);
    EXPECT_DOUBLE_EQ(cost, Tollvane::Default_Cost);
    EXPECT_EQ(out, "");
}

TEST_F(Cost_Schedule, neighbours_compare_as_text) {
    struct Case {
        std::vector<std::string> words;
        bool varies;
    };
    const Case cases[] = {
        {{"100", "100", "100"}, false},
        {{"100", "0100"}, true},
        {{"25", "25", "25", "25", "25", "50", "50"}, true},
        {{"abc", "abc"}, false},
        {{"a", "A"}, true},
        {{"7", "7", "7", "7", "7", "7", "8"}, true},
    };
    for (const auto& c : cases) {
        const auto [cost, out] = Cost(c.words, 0);
        EXPECT_EQ(out.find("The cost varies") != std::string::npos, c.varies) << c.words[1];
    }
}

TEST_F(Cost_Schedule, invalid_words_are_reported_only_for_the_day_they_serve) {
    struct Case {
        std::vector<std::string> words;
        int day;
        double cost;
        std::string screen;
    };
    const Case cases[] = {
        {{"1.50"}, 3, 0.0, "\n\rError:  Cost for SUNDAY is invalid.\n\r"},
        {{"-25"}, 3, -0.25, ""},
        {{"1E2"}, 0, 1.0, ""},
        {{"16#FF#"}, 6, 2.55, ""},
        {{"2147483648"}, 1, 0.0, "\n\rError:  Cost for SUNDAY is invalid.\n\r"},
        {{"2147483647"}, 1, 21474836.47, ""},
        // with two words a Friday uses Monday's word, and the message names Monday
        {{"5", "bad"},
         5,
         0.0,
         std::string(Varies) + "FRIDAY).\n\r\n\rError:  Cost for MONDAY is invalid.\n\r"},
        // an invalid word for another day is never converted
        {{"bad", "5"}, 2, 0.05, std::string(Varies) + "TUESDAY).\n\r"},
        {{"5", "/?"}, 0, 0.05, std::string(Varies) + "SUNDAY).\n\r"},
        {{""}, 0, 0.0, "\n\rError:  Cost for SUNDAY is invalid.\n\r"},
    };
    for (const auto& c : cases) {
        const auto [cost, out] = Cost(c.words, c.day);
        EXPECT_DOUBLE_EQ(cost, c.cost) << c.words[0];
        EXPECT_EQ(Escaped(out), Escaped(c.screen)) << c.words[0];
    }
}

TEST(Money, the_cents_taken_equal_the_cost_word) {
    Morvel::Start_Units();
    auto check = [](std::int32_t word) {
        const double cost = Tollvane::Cost_For({std::to_string(word)}, Week_Day::SUNDAY);
        // A balance the payment cannot overflow, so exactly the word must leave it.
        const std::int32_t balance = word >= 0 ? INT32_MAX : -1;
        const std::int64_t taken = std::int64_t{balance} - Tollvane::Balance_After(balance, cost);
        if (taken == word && Tollvane::Cents_Of(cost) == word) return true;
        ADD_FAILURE() << "word " << word << " took " << taken << " cents";
        return false;
    };
    for (std::int32_t word = -100000; word <= 100000; ++word)
        if (!check(word)) return;
    for (std::int32_t word : {INT32_MIN, INT32_MIN + 1, INT32_MAX - 1, INT32_MAX})
        EXPECT_TRUE(check(word)) << word;
}

TEST(Money, a_balance_that_would_overflow_raises_numeric_error) {
    EXPECT_THROW(Tollvane::Balance_After(INT32_MAX, -0.01), lang::Numeric_Error);
    EXPECT_THROW(Tollvane::Balance_After(INT32_MIN + 5, 0.06), lang::Numeric_Error);
    EXPECT_EQ(Tollvane::Balance_After(10000, 2.50), 9750);
    EXPECT_EQ(Tollvane::Balance_After(500, -2.50), 750);
}

TEST(Money, cents_round_halves_to_even_and_refuse_the_out_of_range) {
    EXPECT_EQ(Tollvane::Cents_Of(0.125), 12); // 12.5 cents exactly
    EXPECT_EQ(Tollvane::Cents_Of(-0.125), -12);
    EXPECT_EQ(Tollvane::Cents_Of(0.375), 38); // 37.5 cents exactly
    EXPECT_EQ(Tollvane::Cents_Of(-0.375), -38);
    EXPECT_EQ(Tollvane::Cents_Of(0.01), 1);
    // whatever rounding mode the program left behind
    std::fesetround(FE_UPWARD);
    const std::int32_t upward = Tollvane::Cents_Of(0.125);
    std::fesetround(FE_TONEAREST);
    EXPECT_EQ(upward, 12);
    EXPECT_THROW(Tollvane::Cents_Of(3e7), lang::Constraint_Error);
    EXPECT_THROW(Tollvane::Cents_Of(-3e7), lang::Constraint_Error);
}

} // namespace
