// Runs the demonstration of one kit unit, named on the command line, in the current directory.
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "bbsfiles/WC_Type.hpp"
#include "console/ConsMV.hpp"
#include "console/ConsMVD.hpp"
#include "door/ScreMVD.hpp"
#include "door/SessMV.hpp"
#include "kit/Morvel.hpp"
#include "support/ErroMV.hpp"
#include "support/FileMV.hpp"

namespace {

using Words = std::vector<std::string>;

// Each takes the words after its name; only the session's and the screen's have any use for them.
template <void (*Demonstration)()> void Without_Words(const Words&) {
    Demonstration();
}

// The keys are the exact words accepted on the command line, case included, and their sorted order
// is the order Unit_Names lists. The transparent std::less<> lets main look up a string_view
// without building a string. A demonstration that takes words also has to be named in main's test
// of argc.
const std::map<std::string, std::function<void(const Words&)>, std::less<>> Demonstrations = {
    {"ConsMV", Without_Words<ConsMV::Demonstrate>},
    {"ConsMVD", Without_Words<ConsMVD::Demonstrate>},
    {"ErroMV", Without_Words<ErroMV::Demonstrate>},
    {"FileMV", Without_Words<FileMV::Demonstrate>},
    {"ScreMVD", [](const Words& words) { ScreMVD::Demonstrate(words); }},
    {"SessMV", [](const Words& words) { SessMV::Demonstrate(words); }},
    {"WC_Type", Without_Words<WC_Type::Demonstrate>},
};

// Each name brings its own leading blank, which is why the formats that print the list have none
// before %s.
std::string Unit_Names() {
    std::string names;
    for (const auto& [name, run] : Demonstrations)
        names += " " + name;
    return names;
}

// Writes to standard error and returns the exit status, so main can return the call directly.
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
        "  SessMV   (or Session) reads the drop file that the door words after it name\n"
        "           (-D FILE|DIR, -N NODE, -H HANDLE, -L, -T MINUTES, -P PORT), shows every value\n"
        "           of the session, then asks a question over the caller's connection\n"
        "  ScreMVD  (or Screen) takes the same door words, finds out the caller's terminal,\n"
        "           shows what it found and where from, draws a box and asks inside it\n"
        "Status: 0 when the demonstration ran, 1 when an error ended it with the report\n"
        "\"Exception never handled:\", 64 for a unit it does not know.\n"
        "See morvel-demo(1).\n",
        Unit_Names().c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // Options count only as the sole argument: with a further word, --help is looked up as a unit
    // and ends in Usage.
    if (argc == 2) {
        const std::string_view word = argv[1];
        if (word == "--help" || word == "-h") return Help();
        if (word == "--version") {
            std::printf("morvel-demo %s\n", TOLLVANE_VERSION);
            return 0;
        }
    }
    // Has to precede the use of argv[1], which is a null pointer when no argument was given.
    if (argc < 2) return Usage();
    // The session's and the screen's demonstrations answer to what they show, too.
    const std::string_view named = argv[1];
    // Mapped before the lookup, so the test on found->first below needs only the table's names.
    const std::string_view unit = named == "Session" ? "SessMV" : named == "Screen" ? "ScreMVD" : named;
    const auto found = Demonstrations.find(unit);
    if (found == Demonstrations.end()) return Usage();
    if (argc != 2 && found->first != "SessMV" && found->first != "ScreMVD")
        return Usage(); // only they take words

    return Morvel::Run(argc, argv, [&](const Words& words) {
        // The first word is the unit's own name and is dropped: SessMV -N 2 hands on -N and 2.
        found->second(Words(words.begin() + 1, words.end()));
        // Reached only when the demonstration returns; an exception passes it by and goes to
        // Morvel::Run.
        return 0;
    });
}
