// Unit start-up: each unit is started once, in a fixed order, before its operations may run.
#pragma once

#include <string>
#include <string_view>

#include "lang/Failures.hpp"

namespace lang {

class Unit {
  public:
    explicit constexpr Unit(std::string_view name) : name_(name) {}

    void Start() { started_ = true; }
    // Raises program_error when the unit has not started.
    void Require() const {
        if (!started_) throw Program_Error(std::string(name_) + " has not started");
    }

  private:
    std::string_view name_;
    bool started_ = false;
};

// A unit's Identification: its name (with its version, where it has one), the kit's notice,
// then blanks up to the unit's length.
inline std::string Identification_Line(std::string_view name, std::size_t length) {
    std::string line = std::string(name) + "  Morvel kit, by the Tollvane developers";
    line.resize(length, ' ');
    return line;
}

} // namespace lang
