// Runs the demonstration of one kit unit, named on the command line, in the current directory.
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "bbsfiles/WC_Type.hpp"
#include "console/ConsMV.hpp"
#include "console/ConsMVD.hpp"
#include "kit/Morvel.hpp"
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

std::string Unit_Names() {
    std::string names;
    for (const auto& [name, run] : Demonstrations)
        names += " " + name;
    return names;
}

int Usage() {
    std::fprintf(stderr, "usage: morvel-demo UNIT   (morvel-demo --help tells more)\nunits:%s\n",
                 Unit_Names().c_str());
    return 64;
}

int Help() {
    std::printf(
        "usage: morvel-demo UNIT\n"
        "       morvel-demo --help | -h | --version\n"
        "Runs the demonstration of one unit of the Morvel kit in the current directory.\n"
        "units:%s\n"
        "  WC_Type  lists ConfDesc.Dat, MakeWild.Dat and UserRec.Bin of this directory\n"
        "           (tollvane-record node DIR makes a sample set)\n"
        "  FileMV   scans a text file for a text (ENTER takes Morvel.Doc)\n"
        "  ConsMV, ConsMVD, ErroMV  show the unit and wait for ENTER\n"
        "Status: 0 when the demonstration ran, 1 when an error ended it with the report\n"
        "\"Exception never handled:\", 64 for a unit it does not know.\n"
        "See morvel-demo(1).\n",
        Unit_Names().c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2) {
        const std::string_view word = argv[1];
        if (word == "--help" || word == "-h") return Help();
        if (word == "--version") {
            std::printf("morvel-demo %s\n", TOLLVANE_VERSION);
            return 0;
        }
    }
    if (argc != 2) return Usage();
    const auto found = Demonstrations.find(std::string_view(argv[1]));
    if (found == Demonstrations.end()) return Usage();

    return Morvel::Run(argc, argv, [&] {
        found->second();
        return 0;
    });
}
