#include "support/FileMV.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "console/ConsMV.hpp"
#include "lang/Images.hpp"
#include "lang/Reals.hpp"
#include "platform/Files.hpp"
#include "platform/Text_Files.hpp"
#include "support/ErroMV.hpp"
#include "support/StriMV.hpp"

namespace FileMV {

lang::Unit Unit("FileMV");
std::string Identification;

namespace {

// Files go to and from the host in pieces of this size: few system calls, flat memory.
constexpr std::size_t Block_Size = 128 << 10;
// The host copies to and from a page-aligned buffer several times faster than to one that is not.
constexpr std::size_t Page = 4096;

// A buffer of size bytes that starts on a page.
class Aligned_Buffer {
  public:
    explicit Aligned_Buffer(std::size_t size) : bytes_(size + Page) {}
    char* Data() {
        const auto at = reinterpret_cast<std::uintptr_t>(bytes_.data());
        return bytes_.data() + ((Page - at % Page) % Page);
    }
    std::size_t Size() const { return bytes_.size() - Page; }

  private:
    std::vector<char> bytes_;
};

// Copy_File's line buffer.
constexpr std::size_t Line_Limit = 255;

constexpr std::string_view Default_Word = "Strip";

// The name as the host gets it; a NUL inside would cut it short and name another file.
std::string Host_Name(std::string_view name) {
    if (name.find('\0') != std::string_view::npos)
        throw lang::Name_Error("file name holds NUL", lang::Place_In("FileMV"));
    return std::string(name);
}

// An input file that is closed whatever happens.
class Input {
  public:
    explicit Input(const std::string& name) { lang::Check(platform::Open_Input(name, fd_), name); }
    ~Input() { platform::Close(fd_); }
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;

    // Up to size bytes; fewer only at the end.
    std::size_t Read(char* data, std::size_t size) {
        std::size_t got = 0;
        lang::Check(platform::Read_Fully(fd_, data, size, got), "read");
        return got;
    }

  private:
    int fd_ = -1;
};

// Sixteen bytes as one value: the compiler's vector operations, plain SIMD where the host has it.
using Bytes = unsigned char __attribute__((vector_size(16)));

// One bit per byte of a lane mask half (bytes 0xFF or 0), byte j to bit j.
unsigned Lane_Bits(std::uint64_t half) {
    return static_cast<unsigned>(((half & 0x0101010101010101u) * 0x0102040810204080u) >> 56);
}

// Room that Keep_Characters may read past its input and write past its result.
constexpr std::size_t Keep_Slack = 2 * sizeof(Bytes);

Bytes Folded(Bytes x) {
    return x - (reinterpret_cast<Bytes>(x - 'a' < 26) & 0x20);
}

// The characters of in[0 .. size) into out (not overlapping it; Keep_Slack bytes past either
// may be touched), with "a" to "z" as capitals when asked (other bytes, 128 .. 255 too, stay);
// returns how many. Sixteen bytes at a time, the last few too: a line end among them costs a
// few moves, never a byte-by-byte pass.
std::size_t Keep_Characters(const char* in, std::size_t size, char* out, bool fold) {
    std::size_t kept = 0;
    // The runs of lanes bytes from in + i between the dropped ones, each moved whole (loaded
    // afresh from in, not from the lanes' bytes in memory, which the processor would hand on
    // slowly).
    const auto runs = [&](std::size_t i, unsigned drops, std::size_t lanes) {
        for (std::size_t start = 0;;) {
            const std::size_t stop =
                drops ? std::min<std::size_t>(static_cast<std::size_t>(__builtin_ctz(drops)), lanes)
                      : lanes;
            Bytes run;
            std::memcpy(&run, in + i + start, sizeof run);
            if (fold) run = Folded(run);
            std::memcpy(out + kept, &run, sizeof run);
            kept += stop - start;
            if (stop >= lanes) return;
            start = stop + 1;
            drops &= drops - 1;
        }
    };
    const auto drops_in = [&](std::size_t i, Bytes& x) {
        std::memcpy(&x, in + i, sizeof x);
        if (fold) x = Folded(x);
        const auto dropped = (x == '\n') | (x == '\r') | (x == '\x1a');
        std::uint64_t halves[2];
        std::memcpy(halves, &dropped, sizeof halves);
        return (halves[0] | halves[1]) == 0 ? 0u : Lane_Bits(halves[0]) | Lane_Bits(halves[1]) << 8;
    };
    std::size_t i = 0;
    for (; i + sizeof(Bytes) <= size; i += sizeof(Bytes)) {
        Bytes x;
        const unsigned drops = drops_in(i, x);
        if (drops == 0) {
            std::memcpy(out + kept, &x, sizeof x);
            kept += sizeof x;
        } else {
            runs(i, drops, sizeof x);
        }
    }
    if (i < size) {
        Bytes x;
        runs(i, drops_in(i, x), size - i);
    }
    return kept;
}

lang::Long_Integer Scan_File(const std::string& name, std::string needle, bool case_sensitive) {
    constexpr long long Most = std::numeric_limits<lang::Long_Integer>::max();
    const bool fold = !case_sensitive;
    if (fold)
        for (auto& c : needle)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - ('a' - 'A'));
    Input input(name);

    // The window: the last needle-1 characters of the stream so far, then the next block's.
    const std::size_t keep_most = needle.empty() ? 0 : needle.size() - 1;
    Aligned_Buffer raw(Block_Size + Keep_Slack);
    std::vector<char> window(keep_most + Block_Size + Keep_Slack);
    std::size_t kept = 0;
    long long before = 0; // characters of the stream before window[0]
    for (bool end = false; !end;) {
        const std::size_t got = input.Read(raw.Data(), Block_Size);
        end = got < Block_Size;
        const std::size_t total =
            kept + Keep_Characters(raw.Data(), got, window.data() + kept, fold);
        if (needle.empty()) {
            if (total > 0) return -1; // nothing to match a character against
            continue;
        }
        if (const void* found = ::memmem(window.data(), total, needle.data(), needle.size())) {
            const long long at = before + (static_cast<const char*>(found) - window.data()) + 1;
            return at + static_cast<long long>(needle.size()) - 1 > Most ? -1 : at;
        }
        if (before + static_cast<long long>(total) > Most) return -1; // counted past the limit
        const std::size_t keep = std::min(keep_most, total);
        std::memmove(window.data(), window.data() + total - keep, keep);
        before += static_cast<long long>(total - keep);
        kept = keep;
    }
    return 0;
}

// A text file's blocks rewritten as lines of at most 255 characters, each ended CR LF, and
// handed to the destination in large writes.
class Line_Writer {
  public:
    explicit Line_Writer(int fd)
        : fd_(fd), buffer_(3 * Block_Size + Keep_Slack), out_(buffer_.Data()) {}

    // The next block of the source (Keep_Slack readable bytes after it): its characters, and
    // its LFs as line ends. Sixteen bytes at a time, as Keep_Characters goes.
    void Block(const char* in, std::size_t size) {
        // Room for the worst case: every byte a line end, and a cut every 255 characters.
        if (used_ + 2 * size + 2 * (size / Line_Limit) + Keep_Slack + 8 > buffer_.Size()) Flush();
        for (std::size_t i = 0; i < size; i += sizeof(Bytes)) {
            const std::size_t lanes = std::min(size - i, sizeof(Bytes));
            Bytes x;
            std::memcpy(&x, in + i, sizeof x);
            const auto special = (x == '\n') | (x == '\r') | (x == '\x1a');
            std::uint64_t halves[2];
            std::memcpy(halves, &special, sizeof halves);
            if ((halves[0] | halves[1]) == 0 && lanes == sizeof x &&
                column_ + sizeof x <= Line_Limit) {
                std::memcpy(out_ + used_, &x, sizeof x);
                used_ += sizeof x;
                column_ += sizeof x;
                continue;
            }
            unsigned specials = Lane_Bits(halves[0]) | Lane_Bits(halves[1]) << 8;
            for (std::size_t start = 0;;) {
                const std::size_t stop =
                    specials ? std::min<std::size_t>(
                                   static_cast<std::size_t>(__builtin_ctz(specials)), lanes)
                             : lanes;
                Run(in + i + start, stop - start);
                if (stop >= lanes) break;
                if (in[i + stop] == '\n') End_Line(); // CR and Ctrl-Z are no characters
                start = stop + 1;
                specials &= specials - 1;
            }
        }
    }
    // The last line is ended even when the source did not end it.
    void Finish() {
        if (column_ > 0) End_Line();
        Flush();
    }

  private:
    // Up to sixteen characters of one line (Keep_Slack readable bytes after them).
    void Run(const char* p, std::size_t size) {
        if (column_ + size <= Line_Limit) {
            std::memcpy(out_ + used_, p, sizeof(Bytes));
            used_ += size;
            column_ += size;
            return;
        }
        // A line that goes on past the buffer is cut there, not where it ends.
        while (size > 0) {
            if (column_ == Line_Limit) End_Line();
            const std::size_t take = std::min(size, Line_Limit - column_);
            std::memcpy(out_ + used_, p, take);
            used_ += take;
            column_ += take;
            p += take;
            size -= take;
        }
    }
    void End_Line() {
        out_[used_++] = '\r';
        out_[used_++] = '\n';
        column_ = 0;
    }
    void Flush() {
        lang::Check(platform::Write_All(fd_, std::string_view(out_, used_)), "write");
        used_ = 0;
    }

    int fd_;
    Aligned_Buffer buffer_;
    char* out_;
    std::size_t used_ = 0;
    std::size_t column_ = 0;
};

// The fresh destination, removed unless it was committed.
class Destination {
  public:
    explicit Destination(const std::string& name) {
        lang::Check(platform::Begin_New_Version(name, version_), name);
    }
    ~Destination() { platform::Abandon_New_Version(version_); }
    Destination(const Destination&) = delete;
    Destination& operator=(const Destination&) = delete;

    int Fd() const { return version_.fd; }
    void Commit() { lang::Check(platform::Commit_New_Version(version_), "rename"); }

  private:
    platform::New_Version version_;
};

} // namespace

void Start() {
    Identification = lang::Identification_Line("FileMV v1.00", 64);
    Unit.Start();
}

void Copy_File(std::string_view from_name, std::string_view to_name) {
    Unit.Require();
    Input input(Host_Name(from_name));
    Destination destination(Host_Name(to_name));
    Line_Writer lines(destination.Fd());
    Aligned_Buffer raw(Block_Size + Keep_Slack);
    for (bool end = false; !end;) {
        const std::size_t got = input.Read(raw.Data(), Block_Size);
        end = got < Block_Size;
        lines.Block(raw.Data(), got);
    }
    lines.Finish();
    destination.Commit();
}

void Delete_File(std::string_view file_name) {
    Unit.Require();
    const std::string name = Host_Name(file_name);
    lang::Check(platform::Delete_File(name), name);
}

lang::Long_Integer Scan(const lang::Text& file_name, const lang::Text& hunted,
                        bool case_sensitive) {
    Unit.Require();
    try {
        const lang::Text name = StriMV::Strip(file_name);
        if (name.View().find('\0') != std::string_view::npos) return -1;
        return Scan_File(name.Str(), hunted.Str(), case_sensitive);
    } catch (const lang::Failure&) {
        return -1;
    } catch (const std::bad_alloc&) {
        return -1;
    }
}

// An Integer is written as the same value of the wider type would be.
void Put(lang::Text_File& file, lang::Integer item, lang::Natural width, int base) {
    Put(file, lang::Long_Integer(item), width, base);
}

void Put_Line(lang::Text_File& file, lang::Integer item, lang::Natural width, int base) {
    Put_Line(file, lang::Long_Integer(item), width, base);
}

void Put(lang::Text_File& file, lang::Long_Integer item, lang::Natural width, int base) {
    Unit.Require();
    file.Put(lang::Right_Justified(lang::Integer_Text(item, base), width));
}

void Put_Line(lang::Text_File& file, lang::Long_Integer item, lang::Natural width, int base) {
    Put(file, item, width, base);
    file.New_Line();
}

void Put_Line(lang::Text_File& file, double item, lang::Natural fore, lang::Natural aft,
              lang::Natural exp) {
    Unit.Require();
    file.Put_Line(lang::Float_Image(item, fore, aft, exp));
}

void Demonstrate() {
    Unit.Require();
    auto& output = lang::Standard_Output();
    output.Put_Line(Identification);
    output.New_Line();
    output.Put_Line("Text input/output to a file.");
    output.New_Line();

    lang::Text file_name = lang::Text::From("Morvel.Doc  ");
    lang::Text search(1, 79);
    for (std::size_t i = 0; i < Default_Word.size(); ++i)
        search(static_cast<int>(i) + 1) = Default_Word[i];
    bool case_sensitive = true;

    output.Put_Line("Demonstration of Scan function.");
    output.New_Line();
    ConsMV::Ask_String(file_name, "File to scan ", std::string(file_name.View()));
    // The default is the word, not the buffer's NUL padding after it.
    const std::string_view search_view = search.View();
    ConsMV::Ask_String(search, "String to search for ",
                       std::string(search_view.substr(0, search_view.find('\0'))));
    ConsMV::Ask_Yes_No(case_sensitive, "Case Sensitive ", case_sensitive);
    output.Put_Line(lang::Integer_Image(Scan(file_name, StriMV::Strip(search), case_sensitive)));
    ConsMV::Pause(ErroMV::Pause_Prompt);
}

} // namespace FileMV
