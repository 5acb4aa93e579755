#include "bbsfiles/WC_Type.hpp"

namespace WC_Type {

lang::Unit Unit("WC_Type");

void Start() { Unit.Start(); }

} // namespace WC_Type
