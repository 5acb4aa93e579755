// Binary files: a byte file written whole, and a file read as a sequence of fixed-size blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Files.hpp"

namespace lang {

// A file that has been read, kept open so that writing it back reaches that very file, whatever
// its name leads to by then (Block_File::Keep, Byte_File::Create).
class Kept_File {
  public:
    Kept_File() = default;
    ~Kept_File();
    Kept_File(Kept_File&& other) noexcept : fd_(other.fd_), read_in_(other.read_in_) {
        other.fd_ = -1;
    }
    Kept_File& operator=(Kept_File&& other) noexcept;
    Kept_File(const Kept_File&) = delete;
    Kept_File& operator=(const Kept_File&) = delete;
    bool Is_Open() const { return fd_ >= 0; }
    // The program is still in the working directory it read the file from, so a name relative
    // to it means what it meant then.
    bool Read_Here() const;

  private:
    friend class Block_File;
    friend class Byte_File;
    Kept_File(int fd, platform::Place_Mark read_in) : fd_(fd), read_in_(read_in) {}
    int fd_ = -1;
    platform::Place_Mark read_in_;
};

// A file of single bytes, opened for output by creating it. The bytes are kept in memory and
// reach the disk together when the file is closed, by a replacement of any file of that name
// (atomic where the new file can be the old one's double, otherwise a rewrite in place that
// keeps its owner and its other names): until Close the old file is untouched, and a byte file
// that is destroyed without being closed (a failure part-way) leaves no trace.
class Byte_File {
  public:
    Byte_File() = default;
    ~Byte_File();
    Byte_File(const Byte_File&) = delete;
    Byte_File& operator=(const Byte_File&) = delete;

    // Name_Error for a bad path, Use_Error for a file or directory we may not replace. The
    // place goes into the failure for the top-level report.
    void Create(const std::string& name, std::string place = {});
    // The same for the file that was read as name: that very file is replaced, never what
    // the name may lead to by now. Use_Error when it may not be written or is gone.
    void Create(const std::string& name, Kept_File&& read, std::string place = {});
    void Write(std::uint8_t item);
    void Close();
    bool Is_Open() const { return replacement_.active; }

  private:
    void Require_Open() const;

    // Says in words why the target cannot be replaced, when it was refused.
    void Check_Begun(platform::Fault fault, const std::string& name, const std::string& place);

    platform::Replacement replacement_;
    std::string name_;
    std::string place_;
    std::string bytes_;
};

// A file read as blocks of a size the caller gives with each read. Reads go to the host in
// large pieces, so a block costs no system call of its own and memory stays the same whatever
// the length of the file.
class Block_File {
  public:
    Block_File() = default;
    ~Block_File();
    Block_File(const Block_File&) = delete;
    Block_File& operator=(const Block_File&) = delete;

    // Name_Error for a missing file or a bad path, Use_Error for a directory or a file we may
    // not read.
    void Open(const std::string& name, std::string place = {});
    // Fills block with the next block.size() bytes; End_Error when fewer remain (those are
    // then consumed).
    void Read(std::vector<std::uint8_t>& block);
    bool End_Of_File();
    // How many bytes the reads have taken from the file so far, a short last one included.
    std::size_t Bytes_Read() const { return taken_; }
    void Close();
    // Ends the reading like Close, but keeps the file itself for writing it back.
    Kept_File Keep();
    bool Is_Open() const { return fd_ >= 0; }

  private:
    void Require_Open() const;
    // Reads more of the file into the buffer; false at the end.
    bool Fill();

    int fd_ = -1;
    std::string name_;
    std::string place_;
    std::vector<char> buffer_;
    std::size_t start_ = 0; // unread bytes are buffer_[start_, end_)
    std::size_t end_ = 0;
    std::size_t taken_ = 0;
};

} // namespace lang
