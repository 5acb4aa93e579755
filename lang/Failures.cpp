#include "lang/Failures.hpp"

namespace lang {

Failure::Failure(std::string_view kind, std::string message, std::string place)
    : kind_(kind), message_(std::move(message)), place_(std::move(place)), whole_(kind) {
    std::string where = Where();
    if (!where.empty()) {
        where.pop_back(); // the full stop ends a report line, not a message that goes on
        whole_ += ": " + where;
    }
}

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
