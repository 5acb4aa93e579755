#include "kit/Morvel.hpp"

#include "bbsfiles/WC_Type.hpp"
#include "console/ConsMV.hpp"
#include "console/ConsMVD.hpp"
#include "console/FloaMVD.hpp"
#include "console/InteMVD.hpp"
#include "console/TextMVD.hpp"
#include "door/ScreMVD.hpp"
#include "door/SessMV.hpp"
#include "lang/Report.hpp"
#include "platform/Files.hpp"
#include "platform/Host.hpp"
#include "platform/Keyboard.hpp"
#include "support/CharMV.hpp"
#include "support/ErroMV.hpp"
#include "support/FileMV.hpp"
#include "support/StriMV.hpp"
#include "support/TypeMV.hpp"

namespace Morvel {

void Set_Idle_Limit(int seconds) {
    platform::Set_Idle_Limit(seconds);
}

void Start_Units() {
    // A file-size limit is then a write error with its report in every program of the kit, not
    // a death part-way through a write.
    platform::Ignore_File_Size_Signal();
    WC_Type::Start();
    CharMV::Start();
    // ErroMV and StriMV, like ConsMV below, start whole where their constants do.
    ErroMV::Start();
    StriMV::Start();
    TypeMV::Start();
    // ConsMV's constants and the rest of it at once: starting it reads and writes nothing, so
    // no unit between the two places could tell.
    ConsMV::Start();
    FileMV::Start();
    TextMVD::Start();
    FloaMVD::Start();
    InteMVD::Start();
    ConsMVD::Start();
    SessMV::Start();
    ScreMVD::Start();
}

// A report says the program failed; a script that runs it must be able to tell.
constexpr int Failure_Status = 1;

int Run(int argc, const char* const* argv,
        const std::function<int(const std::vector<std::string>& words)>& body) {
    platform::Initialize();
    return lang::Run_Main(
        [&] {
            Start_Units();
            return body(platform::Command_Words(argc, argv));
        },
        Failure_Status);
}

int Run(int argc, const char* const* argv, const std::function<int()>& body) {
    return Run(argc, argv, [&](const std::vector<std::string>&) { return body(); });
}

} // namespace Morvel
