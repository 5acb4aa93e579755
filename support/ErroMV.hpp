// The kit's error kinds and its one-line error report with a pause.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/ConsMVD.hpp"
#include "lang/Units.hpp"

namespace ErroMV {

void Start();
extern lang::Unit Unit;

extern std::string Identification; // 58 characters, "ErroMV" first

// The prompt of every pause the support kit makes.
inline constexpr std::string_view Pause_Prompt = ConsMVD::Continue_Prompt;

// What a kit operation hands back instead of raising. Within the kit only OK and
// ERROR_CONSTRAINT are set.
enum class Error_Kind : std::uint8_t {
    OK,
    ERROR,
    ERROR_CONSTRAINT,
    ERROR_FILE_CLOSE,
    ERROR_FILE_GET_LINE,
    ERROR_FILE_OPEN,
    ERROR_UNKNOWN_COMMAND,
};

// The kind's name in upper case, as written above.
std::string_view Image(Error_Kind kind);

// The line message " in " location "!", a pause for ENTER, an empty line. Nothing is caught:
// a failure while writing or waiting goes to the caller.
void Report(std::string_view location, std::string_view message);
// The kind's name as one line.
void Put_Line(Error_Kind kind);
// Identification, what the unit is for, and a pause.
void Demonstrate();

} // namespace ErroMV
