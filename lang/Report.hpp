// The report of a failure that nothing handled: two lines on standard output.
#pragma once

#include "lang/Failures.hpp"

namespace lang {

// "Exception never handled: <kind>" and the line saying where it arose, after everything
// written before; standard output is flushed.
void Report_Unhandled(const Failure& failure);

} // namespace lang
