/*
 * Writes a file whole and reads one in blocks, with a way to pass the open file from the reader to
 * the writer. Byte_File gathers bytes in memory after Create, and Close commits them as one
 * replacement. Block_File slides a buffer over its input: Read drains it and Fill tops it up. Keep
 * ends the reading and wraps the descriptor in a Kept_File, which the second Byte_File::Create
 * takes over. Calls out of order raise Status_Error.
 */
#include "lang/Binary_Files.hpp"

#include <algorithm>
#include <cstring>

#include "lang/Failures.hpp"
#include "lang/Text_IO.hpp"
#include "platform/Operator_Log.hpp"

namespace lang {
namespace {

// Large enough that a long file costs few system calls, small enough to keep memory flat.
constexpr std::size_t Read_Piece = 64 * 1024;

} // namespace

Kept_File::~Kept_File() {
    if (fd_ >= 0) platform::Close(fd_);
}

Kept_File& Kept_File::operator=(Kept_File&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) platform::Close(fd_);
        fd_ = other.fd_;
        read_in_ = other.read_in_;
        // Leaves other closed, so its destructor does not close the descriptor a second time.
        other.fd_ = -1;
    }
    return *this;
}

bool Kept_File::Read_Here() const {
    // An unknown mark answers false, even if the two marks would compare equal.
    return read_in_.known && platform::Working_Directory_Mark() == read_in_;
}

Byte_File::~Byte_File() {
    if (Is_Open()) platform::Abandon_Replace(replacement_);
}

void Byte_File::Require_Open() const {
    if (!Is_Open()) throw Status_Error("byte file not open", place_);
}

void Byte_File::Create(const std::string& name, std::string place) {
    if (Is_Open()) throw Status_Error("byte file already open", place);
    Check_Begun(platform::Begin_Replace(name, replacement_), name, place);
    name_ = name;
    place_ = std::move(place);
    bytes_.clear();
}

void Byte_File::Create(const std::string& name, Kept_File&& read, std::string place) {
    if (Is_Open()) throw Status_Error("byte file already open", place);
    const int fd = read.fd_;
    // read gives up the descriptor before the replacement gets it, so ~Kept_File cannot close it
    // during the write.
    read.fd_ = -1;
    Check_Begun(platform::Begin_Replace_Held(name, fd, replacement_), name, place);
    name_ = name;
    place_ = std::move(place);
    bytes_.clear();
}

void Byte_File::Check_Begun(platform::Fault fault, const std::string& name,
                            const std::string& place) {
    std::string why(replacement_.why);
    // Who "this user" is, and what would let the write through.
    if (why == "may not be written by this user") {
        const std::string user = platform::User_Name();
        if (!user.empty())
            why +=
                " (" + user + "): let " + user + " write it, or run the program as a user who may";
    }
    // Check throws on a fault, so the abandoning has to come first.
    if (fault != platform::Fault::None) platform::Abandon_Replace(replacement_);
    Check(fault, why.empty() ? name : name + " " + why, place);
}

void Byte_File::Write(std::uint8_t item) {
    Require_Open();
    bytes_.push_back(static_cast<char>(item));
}

void Byte_File::Close() {
    Require_Open();
    const platform::Fault fault = platform::Commit_Replace(replacement_, bytes_);
    bytes_.clear();
    bytes_.shrink_to_fit();
    Check(fault, name_, place_);
}

Block_File::~Block_File() {
    if (Is_Open()) platform::Close(fd_);
}

void Block_File::Require_Open() const {
    if (!Is_Open()) throw Status_Error("block file not open", place_);
}

void Block_File::Open(const std::string& name, std::string place) {
    if (Is_Open()) throw Status_Error("block file already open", place);
    // A local takes the descriptor, so a failed open leaves fd_ at -1 and Open can be tried again.
    int fd = -1;
    Check(platform::Open_Input(name, fd), name, place);
    fd_ = fd;
    name_ = name;
    place_ = std::move(place);
    buffer_.assign(Read_Piece, '\0');
    start_ = end_ = 0;
    taken_ = 0;
}

bool Block_File::Fill() {
    // With blocks of 100, 655 of them leave 36 bytes of 65536; these move to the front and free
    // 65500. Without the move a full buffer would have no room, and the empty read would pass for
    // the end of the file.
    if (start_ > 0) { // keep the unread tail at the front
        std::memmove(buffer_.data(), buffer_.data() + start_, end_ - start_);
        end_ -= start_;
        start_ = 0;
    }
    std::size_t got = 0;
    Check(platform::Read_Fully(fd_, buffer_.data() + end_, buffer_.size() - end_, got), name_,
          place_);
    end_ += got;
    return got > 0;
}

void Block_File::Read(std::vector<std::uint8_t>& block) {
    Require_Open();
    if (block.empty()) return;
    // The loop below could never gather a block larger than the buffer; resize keeps the unread
    // bytes.
    if (block.size() > buffer_.size()) buffer_.resize(block.size());
    while (end_ - start_ < block.size()) {
        if (!Fill()) {
            // A file of 250 bytes read in blocks of 100 fails on the third Read: the last 50 are
            // counted and dropped, and block is left unchanged.
            taken_ += end_ - start_;
            start_ = end_ = 0;
            throw End_Error(name_, place_);
        }
    }
    std::memcpy(block.data(), buffer_.data() + start_, block.size());
    start_ += block.size();
    taken_ += block.size();
}

bool Block_File::End_Of_File() {
    Require_Open();
    // Reads ahead only when nothing is unread; those bytes wait for the next Read and are not yet
    // in taken_.
    return start_ == end_ && !Fill();
}

int Block_File::End_Reading() {
    Require_Open();
    const int fd = fd_;
    // From here the caller owns the descriptor, and the destructor leaves it alone.
    fd_ = -1;
    buffer_.clear();
    buffer_.shrink_to_fit();
    start_ = end_ = 0;
    return fd;
}

void Block_File::Close() {
    Check(platform::Close(End_Reading()), name_, place_);
}

Kept_File Block_File::Keep() {
    return Kept_File(platform::Let_Go_Held(End_Reading()), platform::Working_Directory_Mark());
}

} // namespace lang
