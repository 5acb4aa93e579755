#include "console/FloaMVD.hpp"

namespace FloaMVD {

lang::Unit Unit("FloaMVD");

void Start() { Unit.Start(); }

void Put(Long_Float item, int fore, int aft, int exp) {
    Unit.Require();
    Long_Float_IO::Put(item, fore, aft, exp);
}

} // namespace FloaMVD
