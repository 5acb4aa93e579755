/*
 * Passes the arguments to Tollvane::Run, whose result becomes the exit status.
 */
#include "gate/Tollvane.hpp"

int main(int argc, char** argv) {
    return Tollvane::Run(argc, argv);
}
