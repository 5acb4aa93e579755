// FileMV's Scan and Copy_File on one file, for bench/scan_copy.sh to time against grep and cp.
//   filemv_bench scan FILE TEXT [nocase]    prints Scan's result
//   filemv_bench copy FROM TO
// With FILEMV_BENCH_LANES=32 or 16 in the environment, lanes of that many bytes at most even
// where wider ones would be used.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kit/Morvel.hpp"
#include "lang/Failures.hpp"
#include "support/FileMV.hpp"


int main(int argc, char** argv) {
    Morvel::Start_Units();
    if (const char* lanes = std::getenv("FILEMV_BENCH_LANES"))
        FileMV::Testing::Widest_Lanes = std::atoi(lanes);
    if (argc >= 4 && std::strcmp(argv[1], "scan") == 0) {
        const bool case_sensitive = !(argc == 5 && std::strcmp(argv[4], "nocase") == 0);
        std::printf("%ld\n",
                    static_cast<long>(FileMV::Scan(lang::Text::From(argv[2]),
                                                   lang::Text::From(argv[3]), case_sensitive)));
        return 0;
    }
    if (argc == 4 && std::strcmp(argv[1], "copy") == 0) {
        try {
            FileMV::Copy_File(argv[2], argv[3]);
        } catch (const lang::Failure& failure) {
            std::fprintf(stderr, "%s\n", failure.what());
            return 1;
        }
        return 0;
    }
    std::fprintf(stderr, "usage: filemv_bench scan FILE TEXT [nocase] | copy FROM TO\n");
    return 64;
}
