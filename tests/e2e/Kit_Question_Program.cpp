// A program built on the kit the plain way: it starts the units and asks one question, without
// the gate's own host set-up, so whatever guards the terminal must come from the kit itself.
#include "console/ConsMVD.hpp"
#include "kit/Morvel.hpp"

int main() {
    Morvel::Start_Units();
    return ConsMVD::Ask_Yes_No("Go on? ", false) ? 0 : 2;
}
