// The kit as a whole: starting its units in their fixed order, and running a program on it.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace Morvel {

// Starts every unit of the kit, each before the next. Starting writes nothing and reads
// nothing. Run does this for you; call it yourself only in a program that does not use Run.
void Start_Units();

// The one way to run a program on the kit, as the whole of main:
//
//     int main(int argc, char** argv) {
//         return Morvel::Run(argc, argv, [] { ...; return 0; });
//     }
//
// It sets the host up (signals, and the terminal, which is put back as it was when the
// program ends, also through SIGINT, SIGTERM, SIGQUIT or SIGHUP), starts the units and runs
// body; body's result is the program's status. A failure that leaves body (or anything else
// it throws) is written as the kit's top-level report, "Exception never handled: <kind>" and
// the line saying where, and the status is then 1. Call it once.
int Run(int argc, const char* const* argv, const std::function<int()>& body);

// The same, for a body that wants the command words after the program name (at most 30).
int Run(int argc, const char* const* argv,
        const std::function<int(const std::vector<std::string>& words)>& body);

// An idle limit on the caller's connection for every read and write of either console: when no
// byte arrives for that many seconds (measured by the monotonic clock), the read ends as it does
// for a caller who hung up, with end_error; so does a write that the caller's side takes no byte
// of for that long (a caller who types but reads nothing, the connection full), and every later
// write there. 0, the default, is none. (POSIX hosts; on Windows the limit bounds reads only.)
void Set_Idle_Limit(int seconds);

} // namespace Morvel
