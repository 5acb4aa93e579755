#include "support/CharMV.hpp"

namespace CharMV {

lang::Unit Unit("CharMV");

void Start() {
    Unit.Start();
}

lang::Text To_String(char c) {
    Unit.Require();
    return lang::Text(1, 1, c);
}

char Printable(char c) {
    Unit.Require();
    return c >= ' ' && c <= '~' ? c : '\0';
}

bool Is_Digit(char c) {
    Unit.Require();
    return c >= '0' && c <= '9';
}

char To_Upper(char c) {
    Unit.Require();
    const char upper = c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c;
    // A byte above 127 is no character of the kit (char is signed here: it shows as negative).
    lang::Range_Check(static_cast<unsigned char>(upper), 0, 127, "CharMV");
    return upper;
}

} // namespace CharMV
