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
    // Opens the file for output at its end, making it when missing (a score table's new line):
    // what was there stays.
    void Append(const std::string& name);
    void Close();
    bool Is_Open() const { return fd_ >= 0; }

    // Output only appends to the buffer (inline, as listings put many short pieces); the
    // buffer goes to the host in pieces of Flush_Threshold bytes, so memory stays flat.
    void Put(std::string_view text) {
        Require_Open();
        buffer_.append(text);
        if (buffer_.size() >= Flush_Threshold) [[unlikely]]
            Flush();
    }
    void Put(char c) { Put(std::string_view(&c, 1)); }
    void Put_Line(std::string_view text) {
        Put(text);
        New_Line();
    }
    void New_Line() { Put("\r\n"); }
    void Flush();

    // Standard output: always open, flushed before reads, before direct writes and at exit.
    static Text_File& Standard_Output();

  private:
    static constexpr std::size_t Flush_Threshold = 64 * 1024;

    explicit Text_File(int fd) : fd_(fd), owned_(false) {}
    void Require_Open() const {
        if (fd_ < 0) [[unlikely]]
            Raise_Not_Open();
    }
    [[noreturn, gnu::cold]] static void Raise_Not_Open();
    platform::Fault Write_Buffer();

    int fd_ = -1;
    bool owned_ = true;
    std::string buffer_;
};

// Short names for the current output, which is standard output.
inline Text_File& Standard_Output() {
    return Text_File::Standard_Output();
}
// Flushes the C++ and C standard output streams (std::cout, stdout) first, then the kit's own:
// done before every read of either console and every direct write, so that a program's own
// output reaches the caller before the question it precedes.
void Flush_Standard_Output();

// What both consoles' output to standard output becomes on its way out (a UTF-8 terminal's
// CP437 translation): bytes in, what to write appended to out. nullptr, the default, writes the
// bytes as they are. Columns are counted before it, on the bytes the program wrote.
using Output_Translator = void (*)(std::string_view bytes, std::string& out);
void Set_Output_Translator(Output_Translator translator);
// Bytes to standard output through the translator, in one write.
platform::Fault Write_Standard_Output(std::string_view bytes);

// Called by every question of either console before it writes its prompt (never between the
// keys of an answer): where a door's time keeping tells the caller how long is left. None by
// default.
void Set_Before_Question(void (*hook)());
void Before_Question();

// Standard input as a text file. It reads the one keyboard that the direct console reads too,
// so the two never lose or reorder each other's bytes; standard output is flushed first, so a
// prompt is on the screen while the read waits. Ctrl-Z is skipped; CR, LF, CR LF and CR NUL each
// end one line. The end of the input raises end_error.

// Up to room characters of the current line. A line that ends first has its line end consumed;
// when room characters have been taken, the rest of the line and its end stay for the next read.
std::string Get_Standard_Line(std::size_t room);
// One character of the current line, or its line end (line_end true, '\n' returned).
char Get_Standard_Char(bool& line_end);
// Gives the character or line end just read by Get_Standard_Char back to the input.
void Give_Back_Standard_Char();

} // namespace lang
