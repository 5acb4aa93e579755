// Any bytes as ConfDesc.Dat, listed record by record: only the lister's own failures, and an
// incomplete last record always ends the listing with end_error.
#include <cstddef>
#include <cstdint>

#include "bbsfiles/WC_Type.hpp"
#include "fuzz/Fuzz_Support.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_support::Start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_support::Put_File("ConfDesc.Dat", data, size);
    const bool listed = fuzz_support::Ends_Documented(
        [] { WC_Type::List_Conferences(); }, {"end_error", "numeric_error", "constraint_error"});
    fuzz_support::Require(!listed || size % 730 == 0,
                          "an incomplete record listed without end_error");
    fuzz_support::Discard_Output();
    return 0;
}
