#include "lang/Text_Input.hpp"

#include "lang/Failures.hpp"
#include "lang/Text_IO.hpp"
#include "platform/Files.hpp"

namespace lang {
namespace {

constexpr std::size_t Block_Size = 64 * 1024;

} // namespace

Input_Text_File::~Input_Text_File() {
    if (fd_ >= 0) platform::Close(fd_);
}

void Input_Text_File::Open(const std::string& name) {
    if (fd_ >= 0) throw Status_Error("file already open");
    int fd = -1;
    Check(platform::Open_Input(name, fd), name);
    fd_ = fd;
    block_.clear();
    next_ = 0;
}

void Input_Text_File::Close() {
    if (fd_ < 0) throw Status_Error("file not open");
    const int fd = fd_;
    // Cleared before Check can throw, so the destructor does not close the descriptor a second
    // time.
    fd_ = -1;
    Check(platform::Close(fd));
}

char Input_Text_File::Get_Char(bool& line_end) {
    if (fd_ < 0) throw Status_Error("file not open");
    for (;;) {
        if (next_ == block_.size()) {
            // A character is only given back right after it was returned, from this block.
            block_.resize(Block_Size);
            std::size_t got = 0;
            const platform::Fault fault = platform::Read_Fully(fd_, block_.data(), Block_Size, got);
            // After a fault or at the end of the file the block is empty and next_ is 0, so
            // another call reads again instead of returning stale bytes.
            block_.resize(fault == platform::Fault::None ? got : 0);
            next_ = 0;
            Check(fault);
            if (got == 0) throw End_Error("end of file");
        }
        const char c = block_[next_++];
        // Skipping loops back to the refill test, since the skipped byte may be the block's last.
        if (c == '\r' || c == '\x1a') continue;
        line_end = c == '\n';
        return c;
    }
}

bool Input_Text_File::Get_Line(std::string& line) {
    line.clear();
    for (;;) {
        bool line_end = false;
        char c = 0;
        try {
            c = Get_Char(line_end);
        } catch (const End_Error&) {
            return !line.empty();
        }
        if (line_end) return true;
        line.push_back(c);
    }
}

std::string Read_Small_File(const std::string& name, std::size_t most) {
    int fd = -1;
    Check(platform::Open_Input(name, fd), name);
    std::string bytes(most + 1, '\0');
    std::size_t got = 0;
    const platform::Fault fault = platform::Read_Fully(fd, bytes.data(), bytes.size(), got);
    platform::Close(fd);
    Check(fault, name);
    bytes.resize(got);
    return bytes;
}

} // namespace lang
