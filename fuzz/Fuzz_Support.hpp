// What every fuzz target shares: a scratch directory to work in, standard output sent nowhere,
// and the checks that turn a broken property into a finding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <fuzzer/FuzzedDataProvider.h>
#include <initializer_list>
#include <string>
#include <string_view>

#include "lang/Failures.hpp"
#include "lang/Text.hpp"

namespace fuzz_support {

// Once, from LLVMFuzzerInitialize: starts the kit, moves into a fresh scratch directory (in
// memory where the host has one, since the record writer flushes to disk; under
// $TOLLVANE_FUZZ_SCRATCH when that is set) and sends standard
// output to /dev/null, so listings and error lines cost no terminal. libFuzzer reads its corpus
// and writes its findings after this, so give it absolute paths.
void Start();

// Ends the run as a finding: the message on standard error, then abort, which libFuzzer saves
// as a crash with its input.
[[noreturn]] void Finding(std::string_view what);

inline void Require(bool holds, std::string_view what) {
    if (!holds) Finding(what);
}

// The bytes as the whole content of the file of that name in the scratch directory.
void Put_File(const std::string& name, const std::uint8_t* data, std::size_t size);
std::string File_Bytes(const std::string& name);

// Runs body. True when it returned; false when it raised one of the given failure kinds. Any
// other failure, and any other exception, is a finding.
template <typename Body>
bool Ends_Documented(Body&& body, std::initializer_list<std::string_view> kinds) {
    try {
        body();
        return true;
    } catch (const lang::Failure& failure) {
        for (const std::string_view kind : kinds)
            if (failure.Kind() == kind) return false;
        Finding("undocumented failure " + std::string(failure.Kind()) + " (" + failure.Message() +
                ") " + failure.Place());
    } catch (const std::exception& other) {
        Finding(std::string("foreign exception: ") + other.what());
    }
}

// Up to max_length characters of any code, indexed from 1 as the kit's texts are, now and then
// from elsewhere, so that operations meet the texts they must refuse too.
lang::Text Any_Text(FuzzedDataProvider& input, int max_length);

// Drops what the listings left in the buffered standard output.
void Discard_Output();

// An in-memory file: a keyboard reads it as its input, or writes its echo into it.
class Memory_File {
  public:
    Memory_File();
    ~Memory_File();
    Memory_File(const Memory_File&) = delete;
    Memory_File& operator=(const Memory_File&) = delete;

    int Fd() const { return fd_; }
    // Replaces the content and rewinds.
    void Load(std::string_view bytes);
    // What the file holds from offset on.
    std::string Contents(std::size_t offset = 0) const;

  private:
    int fd_ = -1;
};

// Once, from LLVMFuzzerInitialize: an in-memory file that is standard input from then on, for
// the targets that type into the kit's own standard keyboard.
Memory_File* Standard_Input_In_Memory();

} // namespace fuzz_support
