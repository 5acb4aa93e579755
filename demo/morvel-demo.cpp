// Runs the demonstration of one kit unit, named on the command line, in the current directory.
#include <cstdio>
#include <functional>
#include <map>
#include <string>

#include "bbsfiles/WC_Type.hpp"
#include "console/ConsMV.hpp"
#include "console/ConsMVD.hpp"
#include "kit/Morvel.hpp"
#include "lang/Report.hpp"
#include "platform/Host.hpp"
#include "support/ErroMV.hpp"
#include "support/FileMV.hpp"

namespace {

const std::map<std::string, std::function<void()>, std::less<>> Demonstrations = {
    {"ConsMV", ConsMV::Demonstrate},
    {"ConsMVD", ConsMVD::Demonstrate},
    {"ErroMV", ErroMV::Demonstrate},
    {"FileMV", FileMV::Demonstrate},
    {"WC_Type", WC_Type::Demonstrate},
};

int Usage() {
    std::string names;
    for (const auto& [name, run] : Demonstrations)
        names += " " + name;
    std::fprintf(stderr, "usage: morvel-demo UNIT\nunits:%s\n", names.c_str());
    return 64;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) return Usage();
    const auto found = Demonstrations.find(std::string_view(argv[1]));
    if (found == Demonstrations.end()) return Usage();

    platform::Initialize();
    return lang::Run_Main([&] {
        Morvel::Start_Units();
        found->second();
        return 0;
    });
}
