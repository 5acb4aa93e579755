#include "lang/Report.hpp"

#include <new>

#include "lang/Text_IO.hpp"

namespace lang {

void Report_Unhandled(const Failure& failure) {
    Text_File& out = Standard_Output();
    try {
        out.Put("Exception never handled: ");
        out.Put_Line(failure.Kind());
        out.Put_Line(failure.Where());
        out.Flush();
    } catch (const Failure&) { // the output itself has gone: there is no one left to tell
    }
}

int Run_Main(const std::function<int()>& main_procedure, int failure_status) {
    try {
        return main_procedure();
    } catch (const Failure& failure) {
        Report_Unhandled(failure);
    } catch (const std::bad_alloc&) {
        Report_Unhandled(Storage_Error());
    } catch (const std::exception& other) {
        Report_Unhandled(Program_Error(other.what()));
    } catch (...) { // anything else a program may throw: still a report, never an abort
        Report_Unhandled(Program_Error());
    }
    return failure_status;
}

} // namespace lang
