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

// Item in the Fore / Aft / Exp layout of lang::Float_Image, no line end.
void Put(Long_Float item, int fore, int aft, int exp);
// A real literal typed on an edited line (width 0) or in exactly width keys; data_error when
// the text is not one.
void Get(Long_Float& item, int width);
// Asks until the reply is a real or integer literal within low .. high; ENTER alone gives
// default_value, whatever the bounds.
Long_Float Ask_Float(std::string_view prompt, Long_Float default_value, Long_Float low,
                     Long_Float high, int fore, int aft, int exp);
void Put_Line(Long_Float item, int fore, int aft, int exp);
void Put_Line(lang::Text_File& file, Long_Float item, int fore, int aft, int exp);

} // namespace FloaMVD
