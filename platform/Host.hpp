// The host: everything the program needs of the operating system apart from files and keyboard
// input. Functions report trouble as a Fault; the language layer turns faults into failures.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class Fault {
    None,
    End,    // end of input, or the caller has gone (hang-up, reset connection)
    Device, // any other input or output error
    Name,   // no such file, or a bad path
    Use,    // the file exists but cannot be used that way
};

// Once, before anything else: ignore SIGPIPE (a vanished caller then shows as a write error)
// and SIGXFSZ (a file-size limit then shows as a write error too), make SIGINT, SIGTERM and SIGHUP put a terminal back the way it was before they end us, and
// put a terminal on standard input in key mode until exit.
void Initialize();

// A program installed set-user-ID or set-group-ID has rights that whoever starts it lacks, while
// its words, environment and working directory are that person's. The gate takes no decision
// from them with rights they do not have: it gives the extra rights up, for good, before it reads
// anything. Dropped when there were any, Failed when they could not be given up (then nothing
// may go on), None for a program that has no more rights than its starter (and on Windows, which
// has no set-id programs).
enum class Set_Id { None, Dropped, Failed };
Set_Id Drop_Set_Id_Rights();

// While one of these lives, the signals that end a program from outside (SIGINT, SIGTERM,
// SIGQUIT, SIGHUP) are held for the whole process, every thread of it, not only the one that
// made it: one that arrives meanwhile is kept, and takes effect as it would have (its handler,
// or the end of the program) when the last of them ends. One the program was started with
// ignored stays ignored. For work that must not be cut off part-way: a file being replaced, a
// charge and its log line. (Windows: nothing is held.)
class Ending_Signals_Held {
  public:
    Ending_Signals_Held();
    ~Ending_Signals_Held();
    Ending_Signals_Held(const Ending_Signals_Held&) = delete;
    Ending_Signals_Held& operator=(const Ending_Signals_Held&) = delete;

    // One of them has arrived and waits: long work may give way to it.
    static bool Waiting();

  private:
    unsigned char outside_[128]; // the thread's own mask from before, in the host's form
};

// One write of all the bytes to a descriptor; only a partial write or EINTR is retried. Under an
// idle limit (Keyboard.hpp) a write to anything but a file is given the limit too: when the other
// side takes no byte for that long the write ends with Fault::End, and so does every later write
// to that descriptor (POSIX; Windows writes as it always has).
Fault Write_All(int fd, std::string_view bytes);
inline Fault Write_Output(std::string_view bytes) {
    return Write_All(1, bytes);
}

// The caller's connection as the standard input and output of the process, for a door whose
// BBS hands the caller over another way. Use_Handle_As_Standard: a socket the process inherited
// (a POSIX descriptor, a Windows SOCKET at its full width) or, with serial, a serial line's
// handle; Use when it is not open or not of that kind. Connect_Loopback_As_Standard: a TCP
// connection to the port on the loop-back address, made once; Use when nothing listens there.
Fault Use_Handle_As_Standard(long long handle, bool serial);
Fault Connect_Loopback_As_Standard(int port);

// Whether standard input is a terminal (on Windows, a console).
bool Input_Is_Terminal();

// ANSI: attributes back to light grey on black, erase the display, optionally cursor home.
std::string Clear_Screen_Sequence(bool home);

// Today's local weekday, 0 = Sunday.
int Today_Weekday();

void Delay(double seconds);

// The words after the program name, as the host handed them over; at most 30.
std::vector<std::string> Command_Words(int argc, const char* const* argv);

} // namespace platform
