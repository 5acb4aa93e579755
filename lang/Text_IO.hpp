// Buffered text files, standard output among them. Lines end CR LF.
#pragma once

#include <string>
#include <string_view>

#include "platform/Host.hpp"

namespace lang {

// Raises the failure that matches a host fault; what names the file or device in the message,
// place (if any) says where the failing operation was called.
void Check(platform::Fault fault, std::string_view what = {}, std::string_view place = {});

class Text_File {
  public:
    Text_File() = default;
    ~Text_File();
    Text_File(const Text_File&) = delete;
    Text_File& operator=(const Text_File&) = delete;

    // Creates the file for output, replacing any file of that name.
    void Create(const std::string& name);
    void Close();
    bool Is_Open() const { return fd_ >= 0; }

    void Put(std::string_view text);
    void Put(char c) { Put(std::string_view(&c, 1)); }
    void Put_Line(std::string_view text) {
        Put(text);
        New_Line();
    }
    void New_Line();
    void Flush();

    // Standard output: always open, flushed before reads, before direct writes and at exit.
    static Text_File& Standard_Output();

  private:
    explicit Text_File(int fd) : fd_(fd), owned_(false) {}
    void Require_Open() const;

    int fd_ = -1;
    bool owned_ = true;
    std::string buffer_;
};

// Short names for the current output, which is standard output.
inline Text_File& Standard_Output() {
    return Text_File::Standard_Output();
}
inline void Flush_Standard_Output() {
    Standard_Output().Flush();
}

} // namespace lang
