#include "gate/Tollvane.hpp"

#include <array>
#include <cmath>

#include "bbsfiles/WC_Type.hpp"
#include "console/ConsMVD.hpp"
#include "console/FloaMVD.hpp"
#include "console/TextMVD.hpp"
#include "kit/Morvel.hpp"
#include "lang/Integers.hpp"
#include "lang/Literals.hpp"
#include "lang/Report.hpp"
#include "platform/Host.hpp"

namespace Tollvane {
namespace {

constexpr std::string_view Program_Name = "Tollvane";
constexpr std::string_view User_File = "UserRec.Bin";

constexpr std::array<std::string_view, 7> Day_Names = {"SUNDAY",   "MONDAY", "TUESDAY", "WEDNESDAY",
                                                       "THURSDAY", "FRIDAY", "SATURDAY"};

void Write_Help() {
    TextMVD::New_Line();
    TextMVD::Put_Line(std::string(Program_Name) + " [Cost...]");
    TextMVD::New_Line();
    TextMVD::Put_Line("If you enter more than one Cost, it will vary by day of the week.");
    TextMVD::Put_Line("For days of the week not entered, the last Cost will be used.");
    TextMVD::Put_Line("The following example makes the door free except Sunday:");
    TextMVD::Put_Line(std::string(Program_Name) + " 1 0.");
}

void Put_Amount(double dollars) {
    FloaMVD::Put(dollars, 0, 2, 0);
}

int Transaction(double cost) {
    TextMVD::New_Line();
    WC_Type::WC_User_Record record;
    WC_Type::Read_User_Record(record);

    const auto balance_cents = static_cast<std::int32_t>(record.SubscriptionBalance);
    const double balance = balance_cents / 100.0;
    TextMVD::Put("Your BBS account balance is at $");
    Put_Amount(balance);
    TextMVD::Put_Line(".");
    TextMVD::Put("The cost to enter this door is $");
    Put_Amount(cost);
    TextMVD::Put_Line(".");
    TextMVD::New_Line();

    if (balance < cost) {
        TextMVD::Put_Line("You will not be able to enter this door.");
        TextMVD::New_Line();
        ConsMVD::Pause(ConsMVD::Continue_Prompt);
        return Status_Short_Balance;
    }
    if (!ConsMVD::Ask_Yes_No("Are you willing to pay the cost to enter this door? ", false))
        return Status_Declined;

    record.SubscriptionBalance =
        static_cast<WC_Type::WC_Long_Integer>(Balance_After(balance_cents, cost));
    WC_Type::Write_User_Record(record, std::string(User_File));
    return Status_Normal;
}

} // namespace

std::string_view Name_Of(Week_Day day) {
    return Day_Names[static_cast<std::size_t>(day)];
}

double Cost_For(const std::vector<std::string>& words, Week_Day today) {
    if (words.empty()) return Default_Cost;
    double cost = 0.0;
    for (std::size_t i = 1; i < words.size(); ++i) {
        if (words[i] != words[i - 1]) {
            TextMVD::New_Line();
            TextMVD::Put_Line("The cost varies by day of the week (" + std::string(Name_Of(today)) +
                              ").");
            break;
        }
    }
    const std::size_t day = std::min(static_cast<std::size_t>(today), words.size() - 1);
    if (const auto cents = lang::Integer_Literal(words[day])) {
        cost = *cents / 100.0;
    } else {
        TextMVD::New_Line();
        TextMVD::Put_Line("Error:  Cost for " + std::string(Name_Of(static_cast<Week_Day>(day))) +
                          " is invalid.");
    }
    return cost;
}

double Cost_Of_Today(const std::vector<std::string>& words) {
    return Cost_For(words, static_cast<Week_Day>(platform::Today_Weekday()));
}

std::int32_t Cents_Of(double dollars) {
    // Halves to even, worked out here rather than left to the floating-point rounding mode,
    // which a program built on the kit may have changed.
    const double scaled = dollars * 100.0;
    const double below = std::floor(scaled);
    const double fraction = scaled - below;
    const bool up = fraction > 0.5 || (fraction == 0.5 && std::fmod(below, 2.0) != 0.0);
    const double cents = up ? below + 1.0 : below;
    if (!(cents >= INT32_MIN && cents <= INT32_MAX))
        throw lang::Constraint_Error("cost out of range", lang::Place_In("Tollvane"));
    return static_cast<std::int32_t>(cents);
}

std::int32_t Balance_After(std::int32_t balance_cents, double cost) {
    return lang::Checked_Sub(balance_cents, Cents_Of(cost), "Tollvane");
}

int Main_Procedure(const std::vector<std::string>& words) {
    try {
        TextMVD::Put_Line("Tollvane v1.10");
        if (!words.empty() && words.front() == "/?") {
            Write_Help();
            return Status_Normal;
        }
        double cost = Default_Cost;
        if (!words.empty()) cost = Cost_Of_Today(words);
        return Transaction(cost);
    } catch (const lang::Name_Error&) {
        TextMVD::Put_Line("Error:  UserRec.Bin may not be in the working directory.");
        TextMVD::Put_Line("Delaying 5 seconds before continuing...");
        platform::Delay(5.0);
        return Status_Normal;
    }
}

int Run(int argc, const char* const* argv) {
    platform::Initialize();
    return lang::Run_Main([&] {
        Morvel::Start_Units();
        return Main_Procedure(platform::Command_Words(argc, argv));
    });
}

} // namespace Tollvane
