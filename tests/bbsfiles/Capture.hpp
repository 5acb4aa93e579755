// What a WC_Type operation writes on standard output and how it ends, for the unit's tests.
#pragma once

#include <functional>
#include <string>

#include "bbsfiles/WC_Type.hpp"
#include "lang/Failures.hpp"
#include "support/Test_Support.hpp"

namespace wc_type_test {

inline const std::string Integer_Line =
    "Error in WC_Type.Convert ( Byte_Array ) return WC_Integer_Type.\r\n";
inline const std::string Natural_Line = "Error in WC_Type.Convert ( WC_Natural )\r\n";

// What an operation wrote on standard output, and the kind and message of the failure it ended
// with (empty when it ended normally).
struct Outcome {
    std::string out;
    std::string failure;
    std::string message;
};

inline Outcome Capture(const std::function<void()>& body) {
    WC_Type::Start();
    Outcome outcome;
    outcome.out = test_support::With_Console("", [&] {
        try {
            body();
        } catch (const lang::Failure& failure) {
            outcome.failure = std::string(failure.Kind());
            outcome.message = failure.Message();
        }
    });
    return outcome;
}

} // namespace wc_type_test
