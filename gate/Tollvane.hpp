// The door gate: banner, help, today's cost, the paid entry to the door, and what the operator
// asks of it through the environment (a charge log, a status for errors, an idle limit).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Host.hpp"

namespace Tollvane {

enum class Week_Day { SUNDAY, MONDAY, TUESDAY, WEDNESDAY, THURSDAY, FRIDAY, SATURDAY };

std::string_view Name_Of(Week_Day day);

inline constexpr double Default_Cost = 0.01;
inline constexpr std::string_view Banner = "Tollvane v1.10";
// What --version writes, in the form of the kit's other programs: the name, then the version.
inline constexpr std::string_view Version_Line = "tollvane 1.10";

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

// How one run ended, as the log names it.
enum class Outcome { Paid, Declined, Short, Missing, Help, Version, Error, Gone, Idle };
std::string_view Name_Of(Outcome outcome);

// What one run learnt on its way, for the log line and the exit status.
struct Run_Facts {
    Outcome outcome = Outcome::Error;
    std::optional<std::string> caller; // the record's name field, as stored
    std::optional<std::int32_t> cost;  // today's cost in cents
    std::optional<std::int32_t> before, after;
    std::string error_kind;     // for Outcome::Error
    bool at_the_caller = false; // waiting at the question or the pause
    bool writing = false;       // the record's write has begun
    // From the charge until its log line is written: a signal that ends the gate meanwhile
    // waits, so that every charge made has its line.
    std::shared_ptr<platform::Ending_Signals_Held> charge_held;
};

// The operator's settings. Unset ones are off; so are invalid ones, each with a warning.
struct Settings {
    std::string log;                 // TOLLVANE_LOG: the file, or empty for none
    std::optional<int> error_status; // TOLLVANE_ERROR_STATUS
    int idle_seconds = 0;            // TOLLVANE_IDLE: 0 for none
    std::vector<std::string> warnings;
};
inline constexpr int Longest_Idle_Limit = 86400;

// From the three values as the environment holds them (nothing: unset).
Settings Settings_From(const std::optional<std::string>& log,
                       const std::optional<std::string>& error_status,
                       const std::optional<std::string>& idle);

// The exit status for an outcome under the settings.
int Status_Of(const Run_Facts& facts, const Settings& settings);

// A log value: bytes below 32, 127 and above, the quote and the backslash as \xHH; quoted when
// empty or when it holds a blank.
std::string Log_Value(std::string_view bytes);

// The whole log line, LF included, for a run of the given time stamp, process and directory.
std::string Log_Line(const Run_Facts& facts, std::string_view time_stamp, long pid,
                     std::string_view node);

// The main procedure: returns the exit status and fills facts. Failures other than a missing
// record leave it (facts then holds what was known when it arose).
int Main_Procedure(const std::vector<std::string>& words, Run_Facts& facts,
                   const Settings& settings);

// The whole program: start-up, main procedure, top-level report, the log line. Returns the
// exit status.
int Run(int argc, const char* const* argv);

} // namespace Tollvane
