/*
 * Checks how a list of cost words becomes a price for a given weekday, how that price becomes
 * cents and a new balance, and how a run ends up in the log line and the exit status. Words go in
 * as text counted in cents; out come a cost a hundred times smaller and whatever was printed, and
 * the schedule tests look at either or both. The money tests carry such costs on through rounding
 * and subtraction and expect the original word back. The log and settings tests build plain values
 * by hand and need no console.
 */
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

// The notice starts with LF and then CR, in that order, and most checks here compare the screen
// exactly. The day's name and the closing text are added where the expected output is built.
constexpr const char* Varies = "\n\rThe cost varies by day of the week (";

class Cost_Schedule : public ::testing::Test {
  protected:
    // Runs once before the first test of this fixture, not before each one. A test outside the
    // fixture that needs the units has to start them itself, as the first Money test does.
    static void SetUpTestSuite() { Morvel::Start_Units(); }

    static std::pair<double, std::string> Cost(const std::vector<std::string>& words, int day) {
        // Stands for a call that gave no cost: -1 would be the word "-100", which no schedule in
        // these tests contains.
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
            // Days past the end of the list take its last word: with {"10", "20", "30"}, day 1
            // uses "20" and days 2 to 6 use "30", or 0.30. The lists must not be empty, as size()
            // - 1 would then wrap round.
            const std::size_t used =
                std::min<std::size_t>(static_cast<std::size_t>(day), words.size() - 1);
            EXPECT_DOUBLE_EQ(cost, std::stod(words[used]) / 100.0)
                << words.size() << " words, day " << day;
            // One word alone prints nothing. The longer lists above all hold differing words, so
            // the notice is due on every day, including those that share the last word.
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
    // The notice depends on the whole list, not on the word used: the list of "25" and "50" takes
    // "25" on day 0 and still prints it. "100" and "0100" are the same number but differ as text,
    // and so vary.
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
        // Only the phrase is searched for, because words such as "abc" are not numbers and the
        // screen may hold more than the notice.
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
    // A refused word costs 0.0, and the error names the weekday the word belongs to, not the day
    // asked for: one word on day 3 is still SUNDAY's. Whole numbers may carry an exponent or a
    // base, so "1E2" is 100 cents and "16#FF#" is 255. The limit is that of 32 bits, with
    // 2147483647 taken and 2147483648 refused.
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
        // Subtracted in 64 bits, so that a wrong balance gives a wrong count and not a signed
        // overflow in the test itself.
        const std::int64_t taken = std::int64_t{balance} - Tollvane::Balance_After(balance, cost);
        if (taken == word && Tollvane::Cents_Of(cost) == word) return true;
        ADD_FAILURE() << "word " << word << " took " << taken << " cents";
        return false;
    };
    // Stops at the first bad word; otherwise one rounding mistake could report up to 200001
    // failures.
    for (std::int32_t word = -100000; word <= 100000; ++word)
        if (!check(word)) return;
    for (std::int32_t word : {INT32_MIN, INT32_MIN + 1, INT32_MAX - 1, INT32_MAX})
        EXPECT_TRUE(check(word)) << word;
}

TEST(Money, a_balance_that_would_overflow_raises_numeric_error) {
    EXPECT_THROW(Tollvane::Balance_After(INT32_MAX, -0.01), lang::Numeric_Error);
    // Six cents from a balance five above the minimum lands one below it. The line before does the
    // same at the top, where a negative cost adds to the balance.
    EXPECT_THROW(Tollvane::Balance_After(INT32_MIN + 5, 0.06), lang::Numeric_Error);
    EXPECT_EQ(Tollvane::Balance_After(10000, 2.50), 9750);
    EXPECT_EQ(Tollvane::Balance_After(500, -2.50), 750);
}

TEST(Money, cents_round_halves_to_even_and_refuse_the_out_of_range) {
    // 0.125 and 0.375 have exact binary forms, so these are true halves. Rounding away from zero
    // would give 13 for the first, and cutting off would give 37 for the third.
    EXPECT_EQ(Tollvane::Cents_Of(0.125), 12); // 12.5 cents exactly
    EXPECT_EQ(Tollvane::Cents_Of(-0.125), -12);
    EXPECT_EQ(Tollvane::Cents_Of(0.375), 38); // 37.5 cents exactly
    EXPECT_EQ(Tollvane::Cents_Of(-0.375), -38);
    EXPECT_EQ(Tollvane::Cents_Of(0.01), 1);
    // whatever rounding mode the program left behind
    std::fesetround(FE_UPWARD);
    // Held in a variable so that the rounding mode is back to nearest before anything is checked;
    // left upward, it would carry over into later tests.
    const std::int32_t upward = Tollvane::Cents_Of(0.125);
    std::fesetround(FE_TONEAREST);
    EXPECT_EQ(upward, 12);
    // 3e7 is 3000000000 cents, beyond the 2147483647 that fit in 32 bits.
    EXPECT_THROW(Tollvane::Cents_Of(3e7), lang::Constraint_Error);
    EXPECT_THROW(Tollvane::Cents_Of(-3e7), lang::Constraint_Error);
}

// --- The operator's settings and the log line -------------------------------------------------

TEST(Log_Value, escapes_what_could_forge_a_line_or_a_sequence_and_quotes_blanks) {
    // A blank or an empty value brings the quotes. Control bytes, bytes from 7F up, the quote and
    // the backslash turn into \x and two lower-case digits, so a quote inside a value cannot end
    // it early. The NUL case gives its length, as the literal alone would stop at the NUL.
    const struct {
        std::string bytes, value;
    } cases[] = {
        {"SYSOP", "SYSOP"},
        {"Ada Lovelace", R"("Ada Lovelace")"},
        {"", R"("")"},
        {"a\rb\nc", R"(a\x0db\x0ac)"},
        {"\x1b[31m", R"(\x1b[31m)"},
        {"say \"hi\"", R"("say \x22hi\x22")"},
        {"back\\slash", R"(back\x5cslash)"},
        {"\xc8\x7f\x01", R"(\xc8\x7f\x01)"},
        {std::string("nul\0in", 6), R"(nul\x00in)"},
        {"a=b", "a=b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Tollvane::Log_Value(c.bytes), c.value) << Escaped(c.bytes);
}

TEST(Log_Line, fields_in_order_unknown_ones_as_a_dash) {
    Tollvane::Run_Facts paid;
    paid.outcome = Tollvane::Outcome::Paid;
    paid.caller = "Ada Lovelace";
    paid.cost = 25;
    paid.before = 500;
    paid.after = 475;
    EXPECT_EQ(Tollvane::Log_Line(paid, "2026-12-24T14:52:08+01:00", 4242, "/bbs/node3"),
              "2026-12-24T14:52:08+01:00 pid=4242 node=/bbs/node3 caller=\"Ada Lovelace\" "
              "cost=25 before=500 after=475 outcome=paid\n");

    Tollvane::Run_Facts help;
    help.outcome = Tollvane::Outcome::Help;
    EXPECT_EQ(Tollvane::Log_Line(help, "T", 1, "/my node"),
              "T pid=1 node=\"/my node\" caller=- cost=- before=- after=- outcome=help\n");

    // A failed write: what the file holds afterwards is not claimed.
    Tollvane::Run_Facts failed = paid;
    failed.outcome = Tollvane::Outcome::Error;
    // Adds a last field to the line; the paid and help lines above have no error field at all, not
    // even a dash.
    failed.error_kind = "device_error";
    failed.after = 500;
    failed.writing = true;
    // The after value of 500 is known but shown as a dash because writing is set. An empty node is
    // a dash too, although Log_Value turns an empty text into a pair of quotes.
    EXPECT_EQ(Tollvane::Log_Line(failed, "T", 7, ""),
              "T pid=7 node=- caller=\"Ada Lovelace\" cost=25 before=500 after=- outcome=error "
              "error=device_error\n");
}

TEST(Settings, values_are_taken_only_when_whole_and_in_range) {
    using Tollvane::Settings_From;
    const std::optional<std::string> unset;
    // The arguments are the log, the error status and the idle time. Unset gives defaults without
    // a warning, whereas a variable set to an empty text, tested below, is refused with one.
    const auto none = Settings_From(unset, unset, unset);
    EXPECT_EQ(none.log, "");
    EXPECT_FALSE(none.error_status);
    EXPECT_EQ(none.idle_seconds, 0);
    EXPECT_TRUE(none.warnings.empty());

    // An empty optional means refused. The status takes 1 to 255 and the idle time 0 to 86400, so
    // "0" and "256" are good for one and not for the other.
    const struct {
        std::string text;
        std::optional<int> status; // as TOLLVANE_ERROR_STATUS
        std::optional<int> idle;   // as TOLLVANE_IDLE
    } cases[] = {
        {"1", 1, 1},       {"255", 255, 255}, {"007", 7, 7},
        {"0", {}, 0},      {"256", {}, 256},  {"86400", {}, 86400},
        {"86401", {}, {}}, {"-1", {}, {}},    {"+3", {}, {}},
        {" 3", {}, {}},    {"3 ", {}, {}},    {"3x", {}, {}},
        {"", {}, {}},      {"1.5", {}, {}},   {"9999999999999", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("'" + c.text + "'");
        const auto status = Settings_From(unset, c.text, unset);
        EXPECT_EQ(status.error_status, c.status);
        EXPECT_EQ(status.warnings.size(), c.status ? 0u : 1u);
        const auto idle = Settings_From(unset, unset, c.text);
        // A refused idle time reads as 0, just like a valid "0"; the warning is what tells them
        // apart.
        EXPECT_EQ(idle.idle_seconds, c.idle.value_or(0));
        EXPECT_EQ(idle.warnings.size(), c.idle ? 0u : 1u);
    }
    // A value that cannot be shown as it is reaches the warning escaped.
    const auto odd = Settings_From(unset, std::string("\x1b]0;x\a"), unset);
    ASSERT_EQ(odd.warnings.size(), 1u);
    EXPECT_EQ(odd.warnings[0].find('\x1b'), std::string::npos) << Escaped(odd.warnings[0]);
}

TEST(Settings, the_status_changes_only_for_the_ends_that_are_not_an_answer) {
    using Tollvane::Outcome;
    Tollvane::Settings unset, three;
    three.error_status = 3;
    // With no status set, the last four outcomes give 0, and a status of 3 replaces exactly those.
    // Short and Declined keep 1 and 2 either way.
    const struct {
        Outcome outcome;
        int unset, three;
    } cases[] = {
        {Outcome::Paid, 0, 0},  {Outcome::Help, 0, 0},     {Outcome::Version, 0, 0},
        {Outcome::Short, 1, 1}, {Outcome::Declined, 2, 2}, {Outcome::Missing, 0, 3},
        {Outcome::Error, 0, 3}, {Outcome::Gone, 0, 3},     {Outcome::Idle, 0, 3},
    };
    for (const auto& c : cases) {
        Tollvane::Run_Facts facts;
        facts.outcome = c.outcome;
        EXPECT_EQ(Tollvane::Status_Of(facts, unset), c.unset) << Tollvane::Name_Of(c.outcome);
        EXPECT_EQ(Tollvane::Status_Of(facts, three), c.three) << Tollvane::Name_Of(c.outcome);
    }
}

} // namespace
