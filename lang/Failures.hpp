// The fixed set of failure kinds. Every failure carries its lower-case kind name, an optional
// check message and an optional place ("in WC_Type, line 42") for the top-level report; what()
// gives all three on one line, as a program that catches std::exception wants to show it.
#pragma once

#include <source_location>
#include <stdexcept>
#include <string>
#include <string_view>

namespace lang {

class Failure : public std::exception {
  public:
    Failure(std::string_view kind, std::string message, std::string place);

    std::string_view Kind() const noexcept { return kind_; }
    const std::string& Message() const noexcept { return message_; }
    const std::string& Place() const noexcept { return place_; }
    // "name_error: ConfDesc.Dat in WC_Type, line 412": the kind, then the report's second line
    // without its full stop; the kind alone when neither message nor place is known.
    const char* what() const noexcept override { return whole_.c_str(); }

    // The report's second line: message and place, a blank between them, a full stop after
    // them; empty when neither is known.
    std::string Where() const;

  private:
    std::string_view kind_;
    std::string message_;
    std::string place_;
    std::string whole_;
};

// "in UNIT, line N" for the line that calls it.
std::string Place_In(std::string_view unit,
                     std::source_location at = std::source_location::current());

#define LANG_FAILURE_KIND(Class, name)                                                             \
    class Class : public Failure {                                                                 \
      public:                                                                                      \
        explicit Class(std::string message = {}, std::string place = {})                           \
            : Failure(name, std::move(message), std::move(place)) {}                               \
    };

LANG_FAILURE_KIND(Constraint_Error, "constraint_error")
LANG_FAILURE_KIND(Numeric_Error, "numeric_error")
LANG_FAILURE_KIND(Program_Error, "program_error")
LANG_FAILURE_KIND(Storage_Error, "storage_error")
LANG_FAILURE_KIND(Tasking_Error, "tasking_error")
LANG_FAILURE_KIND(Status_Error, "status_error")
LANG_FAILURE_KIND(Mode_Error, "mode_error")
LANG_FAILURE_KIND(Name_Error, "name_error")
LANG_FAILURE_KIND(Use_Error, "use_error")
LANG_FAILURE_KIND(Device_Error, "device_error")
LANG_FAILURE_KIND(End_Error, "end_error")
LANG_FAILURE_KIND(Data_Error, "data_error")
LANG_FAILURE_KIND(Layout_Error, "layout_error")

#undef LANG_FAILURE_KIND

} // namespace lang
