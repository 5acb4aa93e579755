// The door gate: banner, help, today's cost, and the paid entry to the door.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Tollvane {

enum class Week_Day { SUNDAY, MONDAY, TUESDAY, WEDNESDAY, THURSDAY, FRIDAY, SATURDAY };

std::string_view Name_Of(Week_Day day);

inline constexpr double Default_Cost = 0.01;

// Exit statuses the BBS acts on.
inline constexpr int Status_Normal = 0;
inline constexpr int Status_Short_Balance = 1;
inline constexpr int Status_Declined = 2;

// Today's cost in dollars from the cost words, for the given weekday. Writes the notice that
// the cost varies and the notice that today's word is invalid. No words: the default cost.
double Cost_For(const std::vector<std::string>& words, Week_Day today);

// The same for the clock's weekday.
double Cost_Of_Today(const std::vector<std::string>& words);

// Dollars to whole cents, halves to even; constraint_error when out of the 32-bit range.
std::int32_t Cents_Of(double dollars);

// The balance in cents after paying the cost in dollars; numeric_error when it would not fit.
std::int32_t Balance_After(std::int32_t balance_cents, double cost);

// The main procedure: returns the exit status. Failures other than a missing record leave it.
int Main_Procedure(const std::vector<std::string>& words);

// The whole program: start-up, main procedure, top-level report. Returns the exit status.
int Run(int argc, const char* const* argv);

} // namespace Tollvane
