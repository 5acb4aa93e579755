// The report of a failure that nothing handled: two lines on standard output.
#pragma once

#include <functional>

#include "lang/Failures.hpp"

namespace lang {

// "Exception never handled: <kind>" and the line saying where it arose, after everything
// written before; standard output is flushed.
void Report_Unhandled(const Failure& failure);

// Runs a program's main procedure; a failure that leaves it is reported as above (running out
// of memory as storage_error, any other exception as program_error with its what()) and the
// program's status is then failure_status: 0 for the gate, whose BBS reads only 1 and 2 as
// refusals; a kit program that a script runs wants to be told.
int Run_Main(const std::function<int()>& main_procedure, int failure_status = 0);

} // namespace lang
