// Unit start-up: each unit is started once, in a fixed order, before its operations may run.
#pragma once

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

} // namespace lang
