/*
 * Turns error kinds into names and writes error reports to standard output, with a pause for the
 * user. Start comes first: it fills Identification, and the other functions call Unit.Require
 * before they write or look up anything.
 */
#include "support/ErroMV.hpp"

#include <array>

#include "console/ConsMV.hpp"
#include "lang/Text_IO.hpp"

namespace ErroMV {

lang::Unit Unit("ErroMV");
std::string Identification;

namespace {

// Indexed by the enum's value, so the order must follow Error_Kind: ERROR_FILE_OPEN is 5 and picks
// the sixth name.
constexpr std::array<std::string_view, 7> Kind_Names = {
    "OK",
    "ERROR",
    "ERROR_CONSTRAINT",
    "ERROR_FILE_CLOSE",
    "ERROR_FILE_GET_LINE",
    "ERROR_FILE_OPEN",
    "ERROR_UNKNOWN_COMMAND",
};

} // namespace

void Start() {
    Identification = lang::Identification_Line("ErroMV", 58);
    Unit.Start();
}

std::string_view Image(Error_Kind kind) {
    Unit.Require();
    const auto position = static_cast<std::size_t>(kind);
    // A kind cast from a number can lie outside the enumerators: 7 fails against 0 .. 6 here
    // instead of indexing past the table.
    lang::Range_Check(static_cast<long long>(position), 0, Kind_Names.size() - 1, "ErroMV");
    return Kind_Names[position];
}

void Report(std::string_view location, std::string_view message) {
    Unit.Require();
    auto& output = lang::Standard_Output();
    output.Put_Line(std::string(message) + " in " + std::string(location) + "!");
    ConsMV::Pause(Pause_Prompt);
    output.New_Line();
}

void Put_Line(Error_Kind kind) {
    // Unit.Require is reached through Image.
    lang::Standard_Output().Put_Line(Image(kind));
}

void Demonstrate() {
    Unit.Require();
    auto& output = lang::Standard_Output();
    output.Put_Line(Identification);
    output.New_Line();
    output.Put_Line("Reports errors and exceptions.");
    output.New_Line();
    output.Put_Line("No demonstration is currently available.");
    ConsMV::Pause(Pause_Prompt);
}

} // namespace ErroMV
