#include "kit/Morvel.hpp"

#include "bbsfiles/WC_Type.hpp"
#include "console/ConsMVD.hpp"
#include "console/FloaMVD.hpp"
#include "console/TextMVD.hpp"

namespace Morvel {

void Start_Units() {
    WC_Type::Start();
    TextMVD::Start();
    FloaMVD::Start();
    ConsMVD::Start();
}

} // namespace Morvel
