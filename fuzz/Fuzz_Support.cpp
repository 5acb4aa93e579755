/*
 * Gives the fuzz targets their surroundings: a scratch directory, a silenced standard output,
 * files filled with fuzz bytes and texts drawn from them. Start changes the whole process, its
 * working directory and descriptor 1, so Put_File and File_Bytes can take bare names after it.
 * Failures to set up, open or write go through Require to Finding, which aborts, so callers get no
 * error codes to check.
 */
#include "fuzz/Fuzz_Support.hpp"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "kit/Morvel.hpp"
#include "lang/Text_IO.hpp"

namespace fuzz_support {

void Start() {
    Morvel::Start_Units();
    // The runner names a directory it removes afterwards; libFuzzer ends the process with
    // _exit, so nothing here could remove it.
    const char* parent = std::getenv("TOLLVANE_FUZZ_SCRATCH");
    std::string pattern = parent != nullptr                 ? parent
                          : ::access("/dev/shm", W_OK) == 0 ? "/dev/shm"
                                                            : "/tmp";
    pattern += "/tollvane-fuzz-XXXXXX";
    // mkdtemp writes the chosen name over the Xs in pattern itself, so chdir, evaluated after it,
    // gets the real directory.
    if (::mkdtemp(pattern.data()) == nullptr || ::chdir(pattern.c_str()) != 0)
        Finding("cannot make a scratch directory");
    const int sink = ::open("/dev/null", O_WRONLY);
    if (sink < 0 || ::dup2(sink, 1) < 0) Finding("cannot silence standard output");
    ::close(sink);
}

void Finding(std::string_view what) {
    std::fprintf(stderr, "FINDING: %.*s\n", static_cast<int>(what.size()), what.data());
    std::abort();
}

void Put_File(const std::string& name, const std::uint8_t* data, std::size_t size) {
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    Require(fd >= 0, "cannot create " + name);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        Require(n > 0, "cannot write " + name);
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
}

std::string File_Bytes(const std::string& name) {
    const int fd = ::open(name.c_str(), O_RDONLY);
    Require(fd >= 0, "cannot open " + name);
    std::string bytes;
    char buffer[8192];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    return bytes;
}

lang::Text Any_Text(FuzzedDataProvider& input, int max_length) {
    // Once the input is used up each draw gives its lower bound, so the text is then empty and
    // starts at -3.
    const int first =
        input.ConsumeIntegralInRange(0, 7) == 0 ? input.ConsumeIntegralInRange(-3, 5) : 1;
    const std::string chars = input.ConsumeRandomLengthString(static_cast<std::size_t>(max_length));
    lang::Text text(first, static_cast<int>(chars.size()));
    for (std::size_t i = 0; i < chars.size(); ++i)
        text(first + static_cast<int>(i)) = chars[i];
    return text;
}

void Discard_Output() {
    Ends_Documented([] { lang::Flush_Standard_Output(); }, {});
}

Memory_File::Memory_File() : fd_(::memfd_create("tollvane-fuzz", 0)) {
    Require(fd_ >= 0, "cannot make an in-memory file");
}

Memory_File::~Memory_File() {
    ::close(fd_);
}

void Memory_File::Load(std::string_view bytes) {
    // Truncating leaves the file offset where it was; without the seek the next write would start
    // there and leave a gap of zero bytes before it.
    Require(::ftruncate(fd_, 0) == 0 && ::lseek(fd_, 0, SEEK_SET) == 0, "cannot empty memory file");
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
        Require(n > 0, "cannot fill memory file");
        done += static_cast<std::size_t>(n);
    }
    Require(::lseek(fd_, 0, SEEK_SET) == 0, "cannot rewind memory file");
}

std::string Memory_File::Contents(std::size_t offset) const {
    std::string bytes;
    char buffer[8192];
    auto at = static_cast<off_t>(offset);
    ssize_t n;
    // pread leaves the file offset alone, so looking at an echo does not move where the next echo
    // byte is written.
    while ((n = ::pread(fd_, buffer, sizeof buffer, at)) > 0) {
        bytes.append(buffer, static_cast<std::size_t>(n));
        at += n;
    }
    return bytes;
}

Memory_File* Standard_Input_In_Memory() {
    auto* input = new Memory_File; // lives as long as the fuzzer
    // dup2 makes descriptor 0 share this file's offset, so the rewind in each later Load also
    // rewinds standard input.
    Require(::dup2(input->Fd(), 0) == 0, "cannot make standard input");
    return input;
}

} // namespace fuzz_support
