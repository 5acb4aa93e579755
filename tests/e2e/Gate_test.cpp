// The built gate on real pipes, in a scratch directory holding a real UserRec.Bin.
#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>

#include "support/Test_Support.hpp"

namespace {

using test_support::Escaped;
#ifndef _WIN32
using test_support::Pty_Session;
#endif
using test_support::Run_Program;
using test_support::Temp_Dir;

// Takes the balance as raw 32 bits, so a test can also store one that is negative when read as
// signed, such as 0xFFFFFFFF.
std::string User_Record(std::uint32_t balance_bits) {
    return test_support::User_Record_Bytes(balance_bits);
}

// Lines the gate writes itself end in LF CR; the failure reports end theirs in CR LF. Both orders
// matter, because the transcripts are compared byte by byte.
const std::string Banner = "Tollvane v1.10\n\r";
const std::string Question = "Are you willing to pay the cost to enter this door? (Y/N) [N]: ";

// Both amounts come in already written as dollars, so a case states by hand how its cents must
// look: 9 cents would be "0.09".
std::string Amounts(const std::string& balance, const std::string& cost) {
    return "\n\rYour BBS account balance is at $" + balance + ".\n\r" +
           "The cost to enter this door is $" + cost + ".\n\r\n\r";
}

// Balances are whole cents. They are cast to 32 bits when the record is built, so a case must stay
// between 0 and 2147483647 to mean what it says.
struct Gate_Case {
    const char* name;
    std::int64_t balance;
    std::vector<std::string> words;
    std::string input;
    std::string screen; // after the banner
    int status;
    std::int64_t balance_after; // the record's balance afterwards
};

void PrintTo(const Gate_Case& c, std::ostream* os) {
    *os << c.name;
}

// Holds no state: each case makes its own scratch directory and record, so cases can run in any
// order.
class Gate : public ::testing::TestWithParam<Gate_Case> {};

TEST_P(Gate, transcript_status_and_record) {
    const auto& c = GetParam();
    Temp_Dir dir;
    const std::string before = User_Record(static_cast<std::uint32_t>(c.balance));
    dir.Write("UserRec.Bin", before);

    const auto run = Run_Program(TOLLVANE_BINARY, c.words, c.input, dir.Path());

    // The whole output is compared, not a part of it, so an extra line or a second echo of a key
    // fails the case.
    EXPECT_EQ(Escaped(run.out), Escaped(Banner + c.screen));
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, "");
    // The record must be the only file left, so a gate that leaves a work or backup file behind
    // fails even when the balance is right.
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"UserRec.Bin"});
    const std::string after = dir.Read("UserRec.Bin");
    // The expected record is rebuilt in full from the new balance, so a change to a byte outside
    // the balance fails too.
    EXPECT_EQ(Escaped(after), Escaped(User_Record(static_cast<std::uint32_t>(c.balance_after))));
    if (c.balance_after == c.balance) {
        EXPECT_EQ(after, before);
    }
}

// The question with its accepted answer: the echoed key, the CR of Enter, then the LF CR line end.
// Declining cases use it as well, and a bare Enter echoes no key, hence Pays("").
std::string Pays(const std::string& typed) {
    return Question + typed + "\r\n\r";
}

// Words are costs in cents, and without one the cost is 1: 10000 with "250" leaves 9750, and
// "-250" turns 500 into 750. Status 1 means too little money and 2 means declined. Status 0
// follows both a payment and a failure report, so only the screen and the record tell those two
// apart.
const Gate_Case Cases[] = {
    {"default_cost_paid", 500, {}, "Y\r", Amounts("5.00", "0.01") + Pays("Y"), 0, 499},
    {"one_word_paid", 10000, {"250"}, "y\r", Amounts("100.00", "2.50") + Pays("y"), 0, 9750},
    {"equal_balance_is_enough", 25, {"25"}, "t\r", Amounts("0.25", "0.25") + Pays("t"), 0, 0},
    {"T_pays", 25, {"25"}, "T\r", Amounts("0.25", "0.25") + Pays("T"), 0, 0},
    {"short_balance",
     0,
     {},
     "\r",
     Amounts("0.00", "0.01") +
         "You will not be able to enter this door.\n\r\n\rPlease press ENTER to continue...\r\n\r",
     1,
     0},
    {"enter_declines", 500, {}, "\r", Amounts("5.00", "0.01") + Pays(""), 2, 500},
    {"N_declines", 500, {}, "N\r", Amounts("5.00", "0.01") + Pays("N"), 2, 500},
    {"n_declines", 500, {}, "n\r", Amounts("5.00", "0.01") + Pays("n"), 2, 500},
    {"F_declines", 500, {}, "F\r", Amounts("5.00", "0.01") + Pays("F"), 2, 500},
    {"f_declines", 500, {}, "f\r", Amounts("5.00", "0.01") + Pays("f"), 2, 500},
    {"other_answer_asks_again",
     500,
     {},
     "x\ry\r",
     Amounts("5.00", "0.01") + Question + "x\r\n\rPlease enter 'Y' or 'N'.\n\r" + Pays("y"),
     0,
     499},
    {"invalid_word_costs_nothing",
     500,
     {"1.50"},
     "y\r",
     "\n\rError:  Cost for SUNDAY is invalid.\n\r" + Amounts("5.00", "0.00") + Pays("y"),
     0,
     500},
    {"negative_cost_credits", 500, {"-250"}, "y\r", Amounts("5.00", "-2.50") + Pays("y"), 0, 750},
    {"crlf_is_one_enter", 500, {}, "y\r\n", Amounts("5.00", "0.01") + Pays("y"), 0, 499},
    {"largest_balance",
     2147483647,
     {"0"},
     "y\r",
     Amounts("21474836.47", "0.00") + Pays("y"),
     0,
     2147483647},
    {"end_of_input_at_the_question",
     500,
     {},
     "",
     Amounts("5.00", "0.01") + Question + "Exception never handled: end_error\r\n" +
         "standard input.\r\n",
     0,
     500},
    {"end_of_input_at_the_pause",
     0,
     {},
     "",
     Amounts("0.00", "0.01") +
         "You will not be able to enter this door.\n\r\n\rPlease press ENTER to continue..." +
         "Exception never handled: end_error\r\nstandard input.\r\n",
     0,
     0},
};

// The name becomes part of the test's name, so googletest needs it unique and made only of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Paths, Gate, ::testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Gate_Errors, a_negative_balance_in_the_file_ends_through_the_report) {
    Temp_Dir dir;
    // All bits set is -1 as a signed 32-bit number.
    const std::string before = User_Record(0xFFFFFFFFu);
    dir.Write("UserRec.Bin", before);
    const auto run = Run_Program(TOLLVANE_BINARY, {}, "y\r", dir.Path());
    // The banner and one line end come out before the failure; the missing word "balance" below
    // shows that the amounts were never printed.
    EXPECT_EQ(run.out.substr(0, Banner.size() + 2), Banner + "\n\r");
    EXPECT_NE(run.out.find("\n\rException never handled: numeric_error\r\n"), std::string::npos)
        << Escaped(run.out);
    EXPECT_EQ(run.out.find("balance"), std::string::npos);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(dir.Read("UserRec.Bin"), before);
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"UserRec.Bin"});
}

TEST(Gate_Errors, a_balance_that_would_overflow_is_not_written) {
    Temp_Dir dir;
    // The largest signed 32-bit value. A cost of -1 would make it 2147483647 + 1, which no longer
    // fits the record.
    const std::string before = User_Record(2147483647u);
    dir.Write("UserRec.Bin", before);
    const auto run = Run_Program(TOLLVANE_BINARY, {"-1"}, "y\r", dir.Path());
    // Starting with the answered question proves that the failure comes after the caller agreed to
    // pay. The text stops before the line number, so edits to the gate's source don't break the
    // test.
    const std::string report_head =
        Pays("y") + "Exception never handled: numeric_error\r\nin Tollvane, line ";
    EXPECT_NE(run.out.find(report_head), std::string::npos) << Escaped(run.out);
    EXPECT_EQ(run.out.substr(run.out.size() - 3), ".\r\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(dir.Read("UserRec.Bin"), before);
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"UserRec.Bin"});
}

TEST(Gate_Errors, a_short_record_ends_through_the_report) {
    Temp_Dir dir;
    // A whole record is 733 bytes, so this one lacks just its last byte.
    const std::string before = User_Record(500).substr(0, 732);
    dir.Write("UserRec.Bin", before);
    const auto run = Run_Program(TOLLVANE_BINARY, {}, "y\r", dir.Path());
    EXPECT_NE(run.out.find(Banner + "\n\rException never handled: end_error\r\n"),
              std::string::npos)
        << Escaped(run.out);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(dir.Read("UserRec.Bin"), before);
}

TEST(Gate_Errors, a_missing_record_gives_two_lines_and_waits_five_seconds) {
    Temp_Dir dir;
    const auto run = Run_Program(TOLLVANE_BINARY, {}, "y\r", dir.Path());
    EXPECT_EQ(Escaped(run.out),
              Escaped(Banner + "\n\rError:  UserRec.Bin may not be in the working directory.\n\r"
                               "Delaying 5 seconds before continuing...\n\r"));
    EXPECT_EQ(run.status, 0);
    // Only a lower bound, so a slow machine can't fail it; the test itself takes at least these
    // five seconds.
    EXPECT_GE(run.seconds, 5.0);
    // The gate must not make a record where it found none.
    EXPECT_TRUE(dir.Names().empty());
}

TEST(Gate_Words, words_that_differ_name_today_in_the_notice) {
    Temp_Dir dir;
    dir.Write("UserRec.Bin", User_Record(500));
    // Local time, since the notice names the caller's local day; tm_wday counts from 0 for Sunday,
    // the order of the names below.
    auto weekday = [] {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
#ifdef _WIN32
        localtime_s(&local, &now);
#else
        localtime_r(&now, &local);
#endif
        return local.tm_wday;
    };
    static const char* const names[] = {"SUNDAY",   "MONDAY", "TUESDAY", "WEDNESDAY",
                                        "THURSDAY", "FRIDAY", "SATURDAY"};
    // The seven words run from Sunday to Saturday and each costs its position in cents: Wednesday
    // is day 3, so the fourth word applies and the screen shows 0.04.
    auto expected = [&](int day) {
        return Banner + "\n\rThe cost varies by day of the week (" + names[day] + ").\n\r" +
               Amounts("5.00", "0.0" + std::to_string(day + 1)) + Pays("");
    };
    const int before = weekday();
    const auto run =
        Run_Program(TOLLVANE_BINARY, {"1", "2", "3", "4", "5", "6", "7"}, "\r", dir.Path());
    const int after = weekday(); // the run may straddle midnight
    // Either day's transcript is right when the date changes during the run, so the day is taken
    // on both sides of it.
    EXPECT_TRUE(run.out == expected(before) || run.out == expected(after))
        << Escaped(run.out) << "\nexpected\n"
        << Escaped(expected(before));
    EXPECT_EQ(run.status, 2);
}

TEST(Gate_Terminal, paying_on_a_pseudo_terminal) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows hands a program no pseudo-terminal (wine puts its own console in between)";
#else
    Temp_Dir dir;
    dir.Write("UserRec.Bin", User_Record(500));
    Pty_Session session(TOLLVANE_BINARY, {}, dir.Path());
    const auto settings_before = session.Initial_Settings();
    ASSERT_TRUE(session.Expect(Question)) << Escaped(session.Screen());
    // The key must wait for key mode: sent earlier, it would still be echoed by the terminal
    // itself and show twice.
    ASSERT_TRUE(session.Wait_Key_Mode());
    session.Send("y\r");
    EXPECT_EQ(session.Wait(), 0) << Escaped(session.Screen());
    // The terminal translates LF to CR LF on output, so LF CR reaches the screen as CR LF CR.
    EXPECT_NE(session.Screen().find(Question + "y\r"), std::string::npos)
        << Escaped(session.Screen());
    // Compared only after Wait, once the gate has ended and had its chance to put the settings
    // back.
    EXPECT_TRUE(test_support::Same_Settings(session.Settings(), settings_before));
    EXPECT_EQ(dir.Read("UserRec.Bin"), User_Record(499));
#endif
}

} // namespace
