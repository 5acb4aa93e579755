/*
 * Charges a caller for entering a door: it works out today's cost from the command words, shows it
 * with the balance in UserRec.Bin, asks, and writes the reduced balance back. Run is the outer
 * layer: it reads the environment settings, then calls Main_Procedure, which hands the cost to
 * Transaction. All of them fill one Run_Facts, from which the exit status after a failure and the
 * log line are made, also when an exception cut the run short. The order at the end matters:
 * status, then log line, then release of the signals held since the charge.
 */
#include "gate/Tollvane.hpp"

#include <array>
#include <cmath>
#include <new>

#include "bbsfiles/WC_Type.hpp"
#include "console/ConsMVD.hpp"
#include "console/FloaMVD.hpp"
#include "console/TextMVD.hpp"
#include "door/SessMV.hpp"
#include "kit/Morvel.hpp"
#include "lang/Integers.hpp"
#include "lang/Literals.hpp"
#include "lang/Report.hpp"
#include "platform/Host.hpp"
#include "platform/Keyboard.hpp"
#include "platform/Operator_Log.hpp"

namespace Tollvane {
namespace {

constexpr std::string_view Program_Name = "Tollvane";
constexpr std::string_view User_File = "UserRec.Bin";

// Indexed by the numeric value of Week_Day, so the order must stay that of the enum, SUNDAY at 0.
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

// For someone at a shell rather than a caller: plain line ends, and the operator's settings.
constexpr std::string_view Shell_Help =
    "Usage: tollvane [COST...]\n"
    "       tollvane '/?'\n"
    "       tollvane --help | -h | --version\n"
    "\n"
    "Run by a BBS before a door, in the node directory that holds the caller's UserRec.Bin.\n"
    "Shows the balance and today's cost, asks the caller, and takes the cost from the record\n"
    "when the caller pays. COST is whole cents, one word per weekday from Sunday; the last\n"
    "word serves the later days; with none the door costs one cent. '/?' shows the caller's\n"
    "help.\n"
    "\n"
    "Exit status: 0 paid (also the help, a missing record and an error, unless\n"
    "TOLLVANE_ERROR_STATUS is set), 1 balance below the cost, 2 declined.\n"
    "\n"
    "Environment (each off when unset):\n"
    "  TOLLVANE_LOG=FILE         append one line per run to FILE\n"
    "  TOLLVANE_ERROR_STATUS=N   status 1..255 for an error, a missing record, a caller gone\n"
    "  TOLLVANE_IDLE=SECONDS     end as for a hang-up when no key comes for that long\n"
    "\n"
    "See tollvane(1).\n";

void Put_Amount(double dollars) {
    FloaMVD::Put(dollars, 0, 2, 0);
}

// Fills facts step by step rather than at the end, so that an exception from any call here leaves
// behind what was known when it arose. The record is written only on the path where the caller
// agrees to pay.
int Transaction(double cost, Run_Facts& facts) {
    TextMVD::New_Line();
    WC_Type::WC_User_Record record;
    WC_Type::Read_User_Record(record);

    const auto balance_cents = static_cast<std::int32_t>(record.SubscriptionBalance);
    facts.caller = WC_Type::Bytes_Of(record.Name);
    facts.before = balance_cents;
    // A run that ends without a charge logs the same figure before and after; only a finished
    // write replaces this one.
    facts.after = balance_cents;
    const double balance = balance_cents / 100.0;
    TextMVD::Put("Your BBS account balance is at $");
    Put_Amount(balance);
    TextMVD::Put_Line(".");
    TextMVD::Put("The cost to enter this door is $");
    Put_Amount(cost);
    TextMVD::Put_Line(".");
    TextMVD::New_Line();

    // Both sides are whole cents divided by 100.0 (the default 0.01 is the same double as 1 /
    // 100.0), so equal amounts compare equal and a balance of exactly the cost is enough.
    if (balance < cost) {
        TextMVD::Put_Line("You will not be able to enter this door.");
        TextMVD::New_Line();
        // Set just around the wait. If the wait throws, the flag stays true, and that is how
        // Note_Failure tells a caller who has gone from an end_error raised elsewhere.
        facts.at_the_caller = true;
        ConsMVD::Pause(ConsMVD::Continue_Prompt);
        facts.at_the_caller = false;
        facts.outcome = Outcome::Short;
        return Status_Short_Balance;
    }
    facts.at_the_caller = true;
    const bool pays =
        ConsMVD::Ask_Yes_No("Are you willing to pay the cost to enter this door? ", false);
    facts.at_the_caller = false;
    if (!pays) {
        facts.outcome = Outcome::Declined;
        return Status_Declined;
    }

    // Worked out before anything is held or written, so a failure in the arithmetic leaves the
    // file as it was. With 100 cents and a cost of 0.05 the new balance is 95.
    const std::int32_t after = Balance_After(balance_cents, cost);
    record.SubscriptionBalance = static_cast<WC_Type::WC_Long_Integer>(after);
    // Must come before the write: taken later, a signal in between could end the gate with the
    // balance reduced and no log line. It lives in facts because it has to outlast this function,
    // until Run has written the log.
    facts.charge_held = std::make_shared<platform::Ending_Signals_Held>();
    // Stays true when the write throws, which makes Log_Line show a dash for the balance after.
    facts.writing = true;
    WC_Type::Write_User_Record(record, std::string(User_File));
    facts.writing = false;
    facts.after = after;
    facts.outcome = Outcome::Paid;
    return Status_Normal;
}

// Digits only: a sign, a blank or an empty text gives nothing, while leading zeros are accepted,
// so "007" is 7.
std::optional<int> Whole_Number_In(std::string_view text, int low, int high) {
    // Nine digits make at most 999999999, which fits an int, so the sum below cannot overflow
    // before the range is checked.
    if (text.empty() || text.size() > 9) return std::nullopt;
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value < low || value > high) return std::nullopt;
    return value;
}

void Append_Number(std::string& line, std::string_view key,
                   const std::optional<std::int32_t>& value) {
    line += ' ';
    line += key;
    line += '=';
    // A dash means not known, which keeps it apart from an amount of 0.
    line += value ? std::to_string(*value) : "-";
}

} // namespace

std::string_view Name_Of(Week_Day day) {
    return Day_Names[static_cast<std::size_t>(day)];
}

double Cost_For(const std::vector<std::string>& words, Week_Day today) {
    if (words.empty()) return Default_Cost;
    double cost = 0.0;
    // Neighbours are compared as text, which finds any difference in the list; "5" and "05" count
    // as different. The break keeps the notice to one.
    for (std::size_t i = 1; i < words.size(); ++i) {
        if (words[i] != words[i - 1]) {
            TextMVD::New_Line();
            TextMVD::Put_Line("The cost varies by day of the week (" + std::string(Name_Of(today)) +
                              ").");
            break;
        }
    }
    // Days past the last word use the last word. With the words 5 and 10, Wednesday is index 3,
    // min(3, 1) is 1, and the cost is 10 cents. The subtraction relies on the early return for an
    // empty list.
    const std::size_t day = std::min(static_cast<std::size_t>(today), words.size() - 1);
    if (const auto cents = lang::Integer_Literal(words[day])) {
        cost = *cents / 100.0;
    } else {
        // The day named is the one whose word was used, not always today: with two words, a bad
        // second one is reported as MONDAY on a Friday too. The cost then stays 0.0.
        TextMVD::New_Line();
        TextMVD::Put_Line("Error:  Cost for " + std::string(Name_Of(static_cast<Week_Day>(day))) +
                          " is invalid.");
    }
    return cost;
}

// The cast needs Today_Weekday to count as Week_Day does, from 0 for Sunday.
double Cost_Of_Today(const std::vector<std::string>& words) {
    return Cost_For(words, static_cast<Week_Day>(platform::Today_Weekday()));
}

std::int32_t Cents_Of(double dollars) {
    // Halves to even, worked out here rather than left to the floating-point rounding mode,
    // which a program built on the kit may have changed.
    const double scaled = dollars * 100.0;
    // The floor and the fraction above it decide the rounding. 0.29 * 100.0 comes out just under
    // 29, so the floor is 28, the fraction is above a half, and the result is 29.
    const double below = std::floor(scaled);
    const double fraction = scaled - below;
    // On an exact half, only an odd floor goes up: 0.125 gives 12.5 and stays 12, 0.375 gives 37.5
    // and becomes 38. A negative odd floor has remainder -1, hence the test against 0 rather than
    // 1.
    const bool up = fraction > 0.5 || (fraction == 0.5 && std::fmod(below, 2.0) != 0.0);
    const double cents = up ? below + 1.0 : below;
    // Written as a negated range test so that a NaN, which fails every comparison, is refused as
    // well; converting such a value to an integer would be undefined.
    if (!(cents >= INT32_MIN && cents <= INT32_MAX))
        throw lang::Constraint_Error("cost out of range", lang::Place_In("Tollvane"));
    return static_cast<std::int32_t>(cents);
}

std::int32_t Balance_After(std::int32_t balance_cents, double cost) {
    return lang::Checked_Sub(balance_cents, Cents_Of(cost), "Tollvane");
}

std::string_view Name_Of(Outcome outcome) {
    // In the order of Outcome, whose value is the index; a new outcome needs its name at the same
    // place here.
    static constexpr std::array<std::string_view, 9> names = {
        "paid", "declined", "short", "missing", "help", "version", "error", "gone", "idle"};
    return names[static_cast<std::size_t>(outcome)];
}

Settings Settings_From(const std::optional<std::string>& log,
                       const std::optional<std::string>& error_status,
                       const std::optional<std::string>& idle) {
    Settings settings;
    if (log) {
        if (log->empty())
            settings.warnings.push_back("TOLLVANE_LOG is empty: no log is written");
        else
            settings.log = *log;
    }
    if (error_status) {
        // A refused value comes back as nothing, which is also the field's unset state, so the
        // field itself can be tested for the warning.
        settings.error_status = Whole_Number_In(*error_status, 1, 255);
        if (!settings.error_status)
            settings.warnings.push_back("TOLLVANE_ERROR_STATUS=" + Log_Value(*error_status) +
                                        " ignored: not a whole number in 1..255");
    }
    if (idle) {
        // 0 is accepted and means no limit, the same as leaving the variable unset.
        const auto seconds = Whole_Number_In(*idle, 0, Longest_Idle_Limit);
        if (seconds)
            settings.idle_seconds = *seconds;
        else
            settings.warnings.push_back("TOLLVANE_IDLE=" + Log_Value(*idle) +
                                        " ignored: not a whole number of seconds in 0..86400");
    }
    return settings;
}

int Status_Of(const Run_Facts& facts, const Settings& settings) {
    switch (facts.outcome) {
    case Outcome::Paid:
    case Outcome::Help:
    case Outcome::Version:
        return Status_Normal;
    case Outcome::Short:
        return Status_Short_Balance;
    case Outcome::Declined:
        return Status_Declined;
    case Outcome::Missing:
    case Outcome::Error:
    case Outcome::Gone:
    case Outcome::Idle:
        break;
    }
    // Reached for the outcomes in which the gate could not do its work. Unless the operator chose
    // a status they end with 0, the same as a paid entry.
    return settings.error_status.value_or(Status_Normal);
}

std::string Log_Value(std::string_view bytes) {
    return SessMV::Shown(bytes); // the kit shows a caller's value the way the log writes it
}

// One line of key=value fields in a fixed order, for example cost=5 before=100 after=95
// outcome=paid. The directory, the caller and the error kind go through Log_Value, so a line end
// in a stored name cannot split the line.
std::string Log_Line(const Run_Facts& facts, std::string_view time_stamp, long pid,
                     std::string_view node) {
    std::string line(time_stamp);
    line += " pid=" + std::to_string(pid);
    line += " node=" + (node.empty() ? std::string("-") : Log_Value(node));
    line += " caller=" + (facts.caller ? Log_Value(*facts.caller) : std::string("-"));
    Append_Number(line, "cost", facts.cost);
    Append_Number(line, "before", facts.before);
    // After an error in the write, what the file holds is not known here.
    Append_Number(line, "after", facts.writing ? std::nullopt : facts.after);
    line += " outcome=";
    line += Name_Of(facts.outcome);
    if (facts.outcome == Outcome::Error) line += " error=" + Log_Value(facts.error_kind);
    line += '\n';
    return line;
}

int Main_Procedure(const std::vector<std::string>& words, Run_Facts& facts,
                   const Settings& settings) {
    try {
        TextMVD::Put_Line(Banner);
        // Only the first word is looked at, and before any cost is worked out, so the help neither
        // needs nor touches a record.
        if (!words.empty() && words.front() == "/?") {
            Write_Help();
            facts.outcome = Outcome::Help;
            return Status_Normal;
        }
        double cost = Default_Cost;
        if (!words.empty()) cost = Cost_Of_Today(words);
        // Converted before the transaction, so a cost beyond 32 bits of cents fails before the
        // record is read, and the log has the cost even when the transaction fails.
        facts.cost = Cents_Of(cost);
        return Transaction(cost, facts);
    } catch (const lang::Name_Error&) {
        facts.outcome = Outcome::Missing;
        // Transaction may have filled these before the failure arrived. Cleared, they appear as
        // dashes in the log line; the cost stays.
        facts.caller.reset();
        facts.before.reset();
        facts.after.reset();
        facts.writing = false;
        TextMVD::Put_Line("Error:  UserRec.Bin may not be in the working directory.");
        TextMVD::Put_Line("Delaying 5 seconds before continuing...");
        platform::Delay(5.0);
        return Status_Of(facts, settings);
    }
}

namespace {

constexpr std::string_view Set_Id_Dropped =
    "installed set-user-ID or set-group-ID: those rights were given up, and the gate runs with "
    "the rights of whoever started it (see tollvane(1))";
constexpr std::string_view Set_Id_Kept =
    "installed set-user-ID or set-group-ID, and those rights could not be given up: nothing was "
    "read or charged";

// The caller's line before the report when the idle limit ended the wait.
void Tell_Idle(int seconds) {
    try {
        TextMVD::New_Line(); // the question's line stays as the caller left it
        TextMVD::Put_Line("No key for " + std::to_string(seconds) +
                          (seconds == 1 ? " second." : " seconds."));
    } catch (const lang::Failure&) { // the connection has gone too: the report says the rest
    }
}

// Sorts a failure into gone, idle or error. An end_error counts as the caller's only while the
// gate was waiting for the caller; one from a record file that is too short is an ordinary error
// with its kind.
void Note_Failure(Run_Facts& facts, std::string_view kind, bool input_ended) {
    if (input_ended && facts.at_the_caller) {
        facts.outcome = platform::Standard_Keyboard().Idle_Ended() ? Outcome::Idle : Outcome::Gone;
        if (facts.outcome == Outcome::Idle) Tell_Idle(platform::Idle_Limit());
    } else {
        facts.outcome = Outcome::Error;
        facts.error_kind = std::string(kind);
    }
}

// The charge log's lines that neither the log nor the system log took.
constexpr const char* Lost_Log_Name = "tollvane-lost.log";

void Write_Log(const Settings& settings, const Run_Facts& facts) {
    if (settings.log.empty()) return;
    const std::string line = Log_Line(facts, platform::Local_Time_Stamp(), platform::Process_Id(),
                                      platform::Working_Directory());
    // An empty answer means the line was written. Otherwise the line travels inside the warning,
    // without its LF, so that the charge can still be read there.
    const std::string trouble = platform::Append_Line(settings.log, line);
    if (trouble.empty()) return;
    const std::string warning =
        "charge log: " + trouble + "; the line was: " + line.substr(0, line.size() - 1);
    // With no system log to take it either (a machine without a logger), the line goes into
    // the node directory, beside the record it is about, where the operator looks first.
    if (!platform::Warn_System_Log(warning))
        (void)platform::Append_Line(Lost_Log_Name, warning + "\n");
}

} // namespace

int Run(int argc, const char* const* argv) {
    // Before anything is read: the words, the settings and the directory are the starter's, so
    // the record and the log are reached with the starter's own rights and no others.
    const platform::Set_Id set_id = platform::Drop_Set_Id_Rights();
    const Settings settings = Settings_From(platform::Environment_Value("TOLLVANE_LOG"),
                                            platform::Environment_Value("TOLLVANE_ERROR_STATUS"),
                                            platform::Environment_Value("TOLLVANE_IDLE"));
    if (set_id != platform::Set_Id::None)
        platform::Warn_System_Log(set_id == platform::Set_Id::Dropped ? Set_Id_Dropped
                                                                      : Set_Id_Kept);
    // Leaves before the words are read and without a log line, since the log would be opened with
    // rights the starter may not have.
    if (set_id == platform::Set_Id::Failed) return settings.error_status.value_or(Status_Normal);
    for (const auto& warning : settings.warnings)
        platform::Warn_System_Log(warning);
    const std::vector<std::string> words = platform::Command_Words(argc, argv);
    Run_Facts facts;

    // For someone at a shell, not a caller: no terminal mode, no units, only the text.
    if (!words.empty() &&
        (words.front() == "--help" || words.front() == "-h" || words.front() == "--version")) {
        facts.outcome = words.front() == "--version" ? Outcome::Version : Outcome::Help;
        const std::string text = facts.outcome == Outcome::Version ? std::string(Version_Line) + "\n"
                                                                   : std::string(Shell_Help);
        // Output that could not be written, to a closed pipe for example, counts as an error for
        // the exit status.
        const bool shown = platform::Write_Output(text) == platform::Fault::None;
        Write_Log(settings, facts);
        return shown ? Status_Normal : settings.error_status.value_or(Status_Normal);
    }

    platform::Initialize();
    platform::Set_Idle_Limit(settings.idle_seconds);
    bool failed = false;
    // Each handler below only records what happened and throws again, so that Run_Main still sees
    // the failure. The one for end_error has to stand before the general one, as the first handler
    // that matches is taken.
    int status = lang::Run_Main([&] {
        try {
            Morvel::Start_Units();
            return Main_Procedure(words, facts, settings);
        } catch (const lang::End_Error& failure) {
            failed = true;
            Note_Failure(facts, failure.Kind(), true);
            throw;
        } catch (const lang::Failure& failure) {
            failed = true;
            Note_Failure(facts, failure.Kind(), false);
            throw;
        } catch (const std::bad_alloc&) {
            failed = true;
            Note_Failure(facts, "storage_error", false);
            throw;
        } catch (...) {
            failed = true;
            Note_Failure(facts, "program_error", false);
            throw;
        }
    });
    // After a failure the status comes from the recorded outcome and the settings, replacing
    // whatever Run_Main returned. A missing record does not pass here, because Main_Procedure
    // handles it and returns its status itself.
    if (failed) status = Status_Of(facts, settings);
    Write_Log(settings, facts);
    facts.charge_held.reset(); // a signal kept since the charge takes effect now
    return status;
}

} // namespace Tollvane
