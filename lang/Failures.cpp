#include "lang/Failures.hpp"

namespace lang {

std::string Failure::Where() const {
    std::string line = message_;
    if (!place_.empty()) {
        if (!line.empty()) line += ' ';
        line += place_;
    }
    if (!line.empty()) line += '.';
    return line;
}

std::string Place_In(std::string_view unit, std::source_location at) {
    return "in " + std::string(unit) + ", line " + std::to_string(at.line());
}

} // namespace lang
