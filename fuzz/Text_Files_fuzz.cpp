// Any bytes as a text file, copied and scanned. The copy is lines of at most 255 characters,
// each ended CR LF, holding exactly the source's characters in order (a line end, CR or Ctrl-Z
// is no character), and the source stays as it was. A scan finds the first occurrence of the
// hunted text among the characters counted from 1 without line ends, with or without case,
// or 0; it fails (-1) only as documented.
#include <cstddef>
#include <cstdint>
#include <fuzzer/FuzzedDataProvider.h>
#include <string>
#include <string_view>

#include "fuzz/Fuzz_Support.hpp"
#include "lang/Text.hpp"
#include "support/FileMV.hpp"

namespace {

using fuzz_support::Require;

std::string Characters_Of(std::string_view bytes) {
    std::string characters;
    for (const char c : bytes)
        if (c != '\n' && c != '\r' && c != '\x1a') characters.push_back(c);
    return characters;
}

void Copy(const std::string& source) {
    fuzz_support::Ends_Documented([] { FileMV::Copy_File("Source.Txt", "Copy.Txt"); }, {});
    Require(fuzz_support::File_Bytes("Source.Txt") == source, "the copy changed its source");
    const std::string copy = fuzz_support::File_Bytes("Copy.Txt");
    std::string characters;
    std::size_t at = 0;
    while (at < copy.size()) {
        const std::size_t end = copy.find("\r\n", at);
        Require(end != std::string::npos, "a copied line without its CR LF");
        const std::string_view line = std::string_view(copy).substr(at, end - at);
        Require(line.size() <= 255, "a copied line of more than 255 characters");
        Require(line.find_first_of("\r\n\x1a") == std::string_view::npos,
                "a line end, CR or Ctrl-Z inside a copied line");
        characters += line;
        at = end + 2;
    }
    Require(characters == Characters_Of(source), "the copy's characters differ from the source's");
}

char Folded(char c, bool case_sensitive) {
    return !case_sensitive && c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}

void Scan(FuzzedDataProvider& input, const std::string& source) {
    const bool case_sensitive = input.ConsumeBool();
    const std::string hunted_chars = input.ConsumeRandomLengthString(6);
    lang::Text hunted(1, static_cast<int>(hunted_chars.size()));
    for (std::size_t i = 0; i < hunted_chars.size(); ++i)
        hunted(static_cast<int>(i) + 1) = hunted_chars[i];
    lang::Long_Integer found = -2;
    Require(
        fuzz_support::Ends_Documented(
            [&] { found = FileMV::Scan(lang::Text::From("Source.Txt  "), hunted, case_sensitive); },
            {}),
        "Scan raised");
    const std::string characters = Characters_Of(source);
    // With CRs or Ctrl-Z in the file the count is the unit's own; only bounds can be judged.
    if (source.find_first_of("\r\x1a") != std::string::npos) {
        Require(found >= -1 && found <= static_cast<lang::Long_Integer>(source.size()),
                "Scan found a place beyond the file");
        return;
    }
    if (hunted_chars.empty()) {
        if (!characters.empty())
            Require(found == -1, "an empty text hunted in a file of characters");
        return;
    }
    std::string folded_characters = characters, folded_hunted = hunted_chars;
    for (char& c : folded_characters)
        c = Folded(c, case_sensitive);
    for (char& c : folded_hunted)
        c = Folded(c, case_sensitive);
    const std::size_t where = folded_characters.find(folded_hunted);
    Require(found == (where == std::string::npos ? 0 : static_cast<lang::Long_Integer>(where) + 1),
            "Scan did not find the first occurrence");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_support::Start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const bool copy = input.ConsumeBool();
    const std::string source = input.ConsumeRandomLengthString(4096);
    fuzz_support::Put_File("Source.Txt", reinterpret_cast<const std::uint8_t*>(source.data()),
                           source.size());
    if (copy)
        Copy(source);
    else
        Scan(input, source);
    fuzz_support::Discard_Output();
    return 0;
}
