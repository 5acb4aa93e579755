// Files by name in the host's file system. Descriptors are plain ints; faults as in Host.hpp.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/Host.hpp"

namespace platform {

// Opens an existing plain file for reading, without waiting: a FIFO, a device or a directory
// is Use.
Fault Open_Input(const std::string& name, int& fd);

// Creates a plain file for writing, emptying any file of that name, without waiting: a FIFO,
// a device or a directory of that name is Use and is left as it was.
Fault Create_Output(const std::string& name, int& fd);

// Opens a plain file for appending, making it when missing, without waiting: every write goes
// to its end (a FIFO, a device or a directory of that name is Use).
Fault Append_Output(const std::string& name, int& fd);

// Which directory the working directory is, to tell later whether a program has moved: two
// marks that are both known and equal name the same directory.
struct Place_Mark {
    unsigned long long device = 0;
    unsigned long long inode = 0;
    bool known = false;
    bool operator==(const Place_Mark&) const = default;
};
Place_Mark Working_Directory_Mark();

// Reads up to size bytes, retrying short reads; got tells how many arrived before the end.
Fault Read_Fully(int fd, char* data, std::size_t size, std::size_t& got);

// The same from offset on, leaving the descriptor's own position alone, so that several
// threads may read one file at once.
Fault Read_Fully_At(int fd, long long offset, char* data, std::size_t size, std::size_t& got);

// The size of the open file.
Fault Size_Of(int fd, long long& size);

Fault Close(int fd);

// Tells the host that fd will be read once from start to end, so it may read further ahead;
// only a hint: nothing changes where the host ignores it.
void Advise_Sequential(int fd);

// Tells the host to start putting the bytes written at [from, from + length) of fd on the disk
// now, without waiting for it, so that a flush at the end finds most of a long file there
// already; only a hint: nothing changes where the host ignores it.
void Start_Write_Back(int fd, long long from, long long length);

// What an errno value means to the program.
Fault Fault_Of(int error_number);

// The host signals a write past the file-size limit (RLIMIT_FSIZE) by ending the process. That
// limit is a write error like a full disk, with its report and its clean-up: the signal is
// ignored from the first file written on (one its starter set a handler for is left alone).
void Ignore_File_Size_Signal();

// Replacing a file so that a crash or a failure at any point leaves either the old file or the
// new one, never a short or torn one: the new bytes go to a fresh file in the target's
// directory, which is flushed to disk, given the old file's owner, group and mode, and renamed
// over it; then the directory is flushed. The fresh file has no name until it is complete
// (where the file system can make such a file), so a signal or a crash part-way leaves nothing
// beside the target.
//
// The file replaced is the one found when the replacement began (or the one read before, for
// Begin_Replace_Held), held by its descriptor: links are followed by the kernel's own rules at
// that open, never resolved by hand, and the rename goes over the name only while it still
// leads to that file. Where the name leads elsewhere by then, that same file is rewritten in
// place through its descriptor; no other file is ever written.
//
// A rename makes a new file, though. Where that file could not be the old one's exact double
// (another owner or group that we may not give it, other hard links that would keep the old
// bytes, extended attributes such as ACLs or security labels, inode flags), or where the second
// copy cannot be made at all (a directory we may not create files in, no space, quota or size
// allowance for it), the target is rewritten in place instead: the file stays the BBS's and
// every name of it sees the new bytes. That rewrite is one write from the start, a cut to the
// new length and a flush; only a failure of the disk part-way through it can leave it torn.
//
// While the fresh file has a name, SIGINT, SIGTERM, SIGQUIT and SIGHUP are held, so a signal
// cannot leave it beside the target; they take effect once the file is in place. A named fresh
// file of ours (".tollvane-", twelve letters or digits, ".tmp") that a power cut or SIGKILL left
// behind, older than an hour, is removed by the next replacement in that directory; no other
// file is ever removed.
struct Replacement {
    bool active = false;       // between Begin_Replace and Commit_Replace or Abandon_Replace
    int fd = -1;               // the existing target, open for writing; -1 for a new file
    bool in_place = false;     // the target must be rewritten in place
    bool through_link = false; // a new file named by a dangling link: the open creates it
    std::string name;          // as given
    int content_fd = -1;       // the new bytes, when written in pieces (Open_Content)
    bool content_beside = false; // content_fd is a nameless file in the target's directory
    std::string_view why;        // after a refusal: what is wrong, in words ("may not be ...")
};

// Finds the file to replace and, when it exists, opens it for writing: only a plain file that
// we may write is accepted (a FIFO is never waited on). Nothing is created or changed here: a
// bad path is Name; a target that is a directory, not a plain file, or not writable (a
// read-only file, a read-only file system) is Use.
Fault Begin_Replace(const std::string& name, Replacement& replacement);

// The same for the file read through read_fd (which this takes over and closes), named name
// when it was read: that file is the one replaced. One that may not be written, or that has no
// name left at all (it was removed meanwhile), is Use.
Fault Begin_Replace_Held(const std::string& name, int read_fd, Replacement& replacement);

// Lets go of a file read through fd (taken over here) that may be written back later with
// Begin_Replace_Held, where the host can find that very file again without holding it open;
// gives the descriptor to keep in its place (to be closed with Close). A host that keeps the
// name of an open file (Windows) would otherwise stop a BBS from removing the record and making
// a new one meanwhile. Where holding the file costs nothing (POSIX), fd itself.
int Let_Go_Held(int fd);

// For new bytes written in pieces: a fresh file without a name to write them to, beside the
// target where it can be, otherwise in the host's temporary directory or in memory. Its
// descriptor is content_fd; Commit_Replace then takes the new bytes from it.
Fault Open_Content(Replacement& replacement);

// Writes the bytes (or those of the content file), flushes them to disk and puts them in place
// of the target, or rewrites the target in place. On a fault nothing is left beside the target
// and the target is as it was, unless the disk fails during the rewrite in place itself.
Fault Commit_Replace(Replacement& replacement, std::string_view bytes);

// Closes everything; nothing has been written to the target.
void Abandon_Replace(Replacement& replacement);

} // namespace platform
