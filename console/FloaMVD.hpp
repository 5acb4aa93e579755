// Floating-point numbers on the direct console: display in a layout, input, and a question
// with bounds and a default.
#pragma once

#include <string_view>

#include "console/TextMVD.hpp"
#include "lang/Text_IO.hpp"
#include "lang/Units.hpp"

namespace FloaMVD {

using Long_Float = double;
using Long_Float_IO = TextMVD::Float_IO<Long_Float>;

void Start();
extern lang::Unit Unit;

void Put(Long_Float item, int fore, int aft, int exp);
void Get(Long_Float& item, int width);
Long_Float Ask_Float(std::string_view prompt, Long_Float default_value, Long_Float low,
                     Long_Float high, int fore, int aft, int exp);
void Put_Line(Long_Float item, int fore, int aft, int exp);
void Put_Line(lang::Text_File& file, Long_Float item, int fore, int aft, int exp);

} // namespace FloaMVD
