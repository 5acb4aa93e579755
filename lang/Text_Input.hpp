// Text files read by name: characters and line ends, as the kit's text files hold them.
#pragma once

#include <string>

namespace lang {

// A text file open for input. LF ends a line; CR (so a CR LF is one line end) and Ctrl-Z are
// skipped. Read in large blocks.
class Input_Text_File {
  public:
    Input_Text_File() = default;
    ~Input_Text_File();
    Input_Text_File(const Input_Text_File&) = delete;
    Input_Text_File& operator=(const Input_Text_File&) = delete;

    // Opens an existing plain file: name_error when missing, use_error when not a plain file.
    void Open(const std::string& name);
    void Close();
    bool Is_Open() const { return fd_ >= 0; }

    // One character of the current line, or its line end (line_end true, '\n' returned);
    // end_error at the end of the file.
    char Get_Char(bool& line_end);
    // Gives back what Get_Char has just returned, for the next Get_Char.
    void Give_Back() { --next_; }
    // The next line without its line end, true; false at the end of the file. A last line
    // without a line end is a line.
    bool Get_Line(std::string& line);

  private:
    int fd_ = -1;
    std::string block_;
    std::size_t next_ = 0;
};

// A small file's bytes as they are, at most most + 1 of them (more than most: the file is
// longer): name_error when missing, use_error when not a plain file (nothing waits on a FIFO or
// a device).
std::string Read_Small_File(const std::string& name, std::size_t most);

} // namespace lang
