// What the gate's operator settings need of the host: the environment, the local time with its
// offset, the process and its directory, one line appended to a log shared by many processes,
// and the system log for trouble that must never reach the caller's connection.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The value of an environment variable, or nothing when it is not set.
std::optional<std::string> Environment_Value(const char* name);

// The local time now in ISO 8601 with its offset from UTC: 2026-12-24T14:52:08+01:00.
std::string Local_Time_Stamp();

long Process_Id();

// The name of the user the program runs as (its effective user), or its number where it has
// no name; empty when it cannot be found out.
std::string User_Name();

// The working directory as an absolute path; empty when it cannot be found out.
std::string Working_Directory();

// Appends the line to the file in one write with O_APPEND, so lines from many processes never
// mix; a missing file is created with mode 0640. Returns an empty text, or what went wrong.
std::string Append_Line(const std::string& path, std::string_view line);

// One warning in the system log under the name "tollvane"; nothing is ever written to the
// process's own descriptors, even when there is no system log to take it. False when no system
// log took it (none there, or one that would not take it within a second).
bool Warn_System_Log(std::string_view message);

} // namespace platform
