// Keys and edited lines from an input descriptor, with echo to an output descriptor.
//
// Input is read one byte at a time, so nothing beyond the caller's answer is taken from a
// shared connection. Telnet commands in the stream are dropped whole before the key rules see
// the bytes. On a terminal each operation runs in non-canonical mode without echo (and with CR
// arriving as CR, flow control off) and puts the saved settings back afterwards.
#pragma once

#include <string>

#include "platform/Host.hpp"

namespace platform {

class Keyboard {
  public:
    Keyboard(int in_fd, int echo_fd) : in_fd_(in_fd), echo_fd_(echo_fd) {}

    // Edited line input: at most capacity - 1 printable characters; BS or DEL erases; CR or LF
    // ends the line (echoed as one CR). typed receives the characters without the ENTER.
    Fault Read_Line(std::string& typed, int capacity);

    // One key with echo; ENTER arrives as CR.
    Fault Read_Key(char& key);

  private:
    enum class Telnet { Data, Command, Option, Sub, Sub_Command };

    Fault Next_Byte(unsigned char& byte); // raw byte from the descriptor
    Fault Next_Data(unsigned char& byte); // byte with telnet commands removed
    Fault Next_Key(unsigned char& key);   // data byte after the ENTER and escape rules
    Fault Echo(std::string_view bytes);

    int in_fd_;
    int echo_fd_;
    bool after_cr_ = false; // the last ENTER was a CR: a following LF or NUL is part of it
    bool has_pending_ = false;
    unsigned char pending_ = 0; // a byte read past a lone ESC
};

// The keyboard of standard input, echoing to standard output.
Keyboard& Standard_Keyboard();

// Restores a terminal left in our mode when SIGINT, SIGTERM or SIGHUP ends the process.
void Install_Terminal_Guards();

} // namespace platform
