// Any bytes as MakeWild.Dat, read and then listed: only the reader's and the listing's own
// failures.
#include <cstddef>
#include <cstdint>

#include "bbsfiles/WC_Type.hpp"
#include "fuzz/Fuzz_Support.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_support::Start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using fuzz_support::Ends_Documented;
    // The file has to be in place first, since the reader is handed only the record to fill.
    fuzz_support::Put_File("MakeWild.Dat", data, size);

    WC_Type::WC_Config_Record record;
    const bool read = Ends_Documented([&] { WC_Type::Read_Config_Record(record); },
                                      {"end_error", "numeric_error", "constraint_error"});
    if (read) {
        // 4561 bytes is the least a successful read needs; longer files are accepted too.
        fuzz_support::Require(size >= 4561, "a short configuration read");
        Ends_Documented([&] { WC_Type::Put_Config_Record(record); }, {"constraint_error"});
    } else {
        // After a failed read of a shorter file the record must still equal a fresh one. With 4561
        // bytes or more, a failure may leave it changed.
        fuzz_support::Require(record == WC_Type::WC_Config_Record() || size >= 4561,
                              "a short configuration changed the item");
    }
    fuzz_support::Discard_Output();
    return 0;
}
