#include "support/FileMV.hpp"

#include <algorithm>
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

constexpr std::string_view Identification_Text =
    "FileMV v1.00 Morvel kit, by the Tollvane developers";
constexpr std::size_t Identification_Length = 64;
static_assert(Identification_Text.size() <= Identification_Length);

// Files go to and from the host in pieces of this size: few system calls, flat memory.
constexpr std::size_t Block_Size = 1 << 20;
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

void Fold_Case(char* data, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        const auto c = static_cast<unsigned char>(data[i]);
        data[i] = static_cast<char>(c - (static_cast<unsigned>(c - 'a') < 26u ? 'a' - 'A' : 0));
    }
}

// A text file's bytes as characters and line ends (LF, or CR LF), a block at a time. A CR is
// part of a line end only right before an LF; one at the end of a block waits for the next.
class Line_Reader {
  public:
    // Hands on the block's runs of characters and its line ends, in order.
    template <typename On_Characters, typename On_Line_End>
    void Take(const char* p, std::size_t size, On_Characters&& characters, On_Line_End&& line_end) {
        const char* const end = p + size;
        if (cr_pending_ && p < end) {
            cr_pending_ = false;
            if (*p == '\n') {
                line_end();
                ++p;
            } else {
                characters("\r", 1);
            }
        }
        while (p < end) {
            const auto* nl = static_cast<const char*>(std::memchr(p, '\n', end - p));
            const char* stop = nl ? nl : end;
            if (stop > p && stop[-1] == '\r') {
                --stop;
                if (!nl) cr_pending_ = true;
            }
            characters(p, static_cast<std::size_t>(stop - p));
            if (!nl) break;
            line_end();
            p = nl + 1;
        }
    }
    // At the end of the file a CR still waiting is a character.
    template <typename On_Characters> void Finish(On_Characters&& characters) {
        if (cr_pending_) characters("\r", 1);
        cr_pending_ = false;
    }

  private:
    bool cr_pending_ = false;
};

lang::Long_Integer Scan_File(const std::string& name, std::string needle, bool case_sensitive) {
    constexpr long long Most = std::numeric_limits<lang::Long_Integer>::max();
    if (!case_sensitive) Fold_Case(needle.data(), needle.size());
    Input input(name);

    // The window: the last needle-1 characters of the stream so far, then the new block's.
    const std::size_t keep_most = needle.empty() ? 0 : needle.size() - 1;
    std::vector<char> raw(Block_Size);
    std::vector<char> window(keep_most + Block_Size + 1);
    Line_Reader reader;
    std::size_t kept = 0;
    long long before = 0; // characters of the stream before window[0]
    for (bool end = false; !end;) {
        const std::size_t got = input.Read(raw.data(), raw.size());
        end = got < raw.size();
        std::size_t fresh = 0;
        const auto append = [&](const char* p, std::size_t size) {
            std::memcpy(window.data() + kept + fresh, p, size);
            fresh += size;
        };
        reader.Take(raw.data(), got, append, [] {});
        if (end) reader.Finish(append);
        if (!case_sensitive) Fold_Case(window.data() + kept, fresh);
        const std::size_t total = kept + fresh;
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

// Lines of at most 255 characters, each ended CR LF, collected for the destination.
class Line_Writer {
  public:
    explicit Line_Writer(int fd) : fd_(fd) { out_.reserve(Block_Size + 2 * Line_Limit); }

    void Characters(const char* p, std::size_t size) {
        while (size > 0) {
            // A line that goes on past the buffer is cut here, not where it ends.
            if (column_ == Line_Limit) End_Line();
            const std::size_t take = std::min(size, Line_Limit - column_);
            out_.append(p, take);
            column_ += take;
            p += take;
            size -= take;
        }
    }
    void End_Line() {
        out_ += "\r\n";
        column_ = 0;
        if (out_.size() >= Block_Size) Flush();
    }
    // The last line is ended even when the source did not end it.
    void Finish() {
        if (column_ > 0) End_Line();
        Flush();
    }

  private:
    void Flush() {
        lang::Check(platform::Write_All(fd_, out_), "write");
        out_.clear();
    }

    int fd_;
    std::string out_;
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
    Identification = std::string(Identification_Text);
    Identification.resize(Identification_Length, ' ');
    Unit.Start();
}

void Copy_File(std::string_view from_name, std::string_view to_name) {
    Unit.Require();
    Input input(Host_Name(from_name));
    Destination destination(Host_Name(to_name));
    Line_Writer lines(destination.Fd());
    std::vector<char> raw(Block_Size);
    Line_Reader reader;
    const auto characters = [&](const char* p, std::size_t size) { lines.Characters(p, size); };
    for (bool end = false; !end;) {
        const std::size_t got = input.Read(raw.data(), raw.size());
        end = got < raw.size();
        reader.Take(raw.data(), got, characters, [&] { lines.End_Line(); });
    }
    reader.Finish(characters);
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
