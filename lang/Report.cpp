#include "lang/Report.hpp"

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

} // namespace lang
