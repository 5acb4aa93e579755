// The report of a failure that nothing handled: two lines on standard output.
#pragma once

#include <functional>

#include "lang/Failures.hpp"

namespace lang {

// "Exception never handled: <kind>" and the line saying where it arose, after everything
// written before; standard output is flushed.
void Report_Unhandled(const Failure& failure);

// Runs a program's main procedure; a failure that leaves it is reported as above (running out
// of memory as storage_error) and the program's status is then 0.
int Run_Main(const std::function<int()>& main_procedure);

} // namespace lang
