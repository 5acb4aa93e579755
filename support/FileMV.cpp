#include "support/FileMV.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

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

namespace Testing {
// Lowered by the tests to run the narrower lanes on a host that has wider ones.
int Widest_Lanes = 64;
long long Piece_Bytes = 0;
long long Read_Ahead_Piece = 0;
} // namespace Testing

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
    explicit Input(const std::string& name) {
        lang::Check(platform::Open_Input(name, fd_), name);
        platform::Advise_Sequential(fd_);
    }
    ~Input() { platform::Close(fd_); }
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;

    // Up to size bytes; fewer only at the end.
    std::size_t Read(char* data, std::size_t size) {
        std::size_t got = 0;
        lang::Check(platform::Read_Fully(fd_, data, size, got), "read");
        return got;
    }
    int Fd() const { return fd_; }

  private:
    int fd_ = -1;
};

// The text files' line ends (LF, and a CR before it) and Ctrl-Z are no characters.
bool Is_Dropped(char c) {
    return c == '\n' || c == '\r' || c == '\x1a';
}

char Folded(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c;
}

// The blocks are looked at Chunk bytes at a time, one bit per byte in a 64-bit mask.
constexpr std::size_t Chunk = 64;

// A byte that a chunk's bytes are compared with: equal after or_bits is set in both (0x20 for
// a letter without case, so that "q" and "Q" both give "q").
struct Byte_Test {
    unsigned char value = 0, or_bits = 0;
};

// What a chunk's bytes are, a bit for each.
struct Chunk_Masks {
    std::uint64_t dropped;    // no characters
    std::uint64_t candidates; // may start a direct match
    std::uint64_t before;     // may end a prefix of the text before a gap
    std::uint64_t after;      // may begin the rest of the text after a gap
};

// Sixteen bytes as one value: the compiler's vector operations, plain SIMD where the host has
// it. Any host.
struct Narrow_Lanes {
    using Bytes = unsigned char __attribute__((vector_size(16)));
    using Flags = signed char __attribute__((vector_size(16))); // a compare's lanes: all ones or 0

    static Bytes Load(const char* p) {
        Bytes x;
        std::memcpy(&x, p, sizeof x);
        return x;
    }
    // Bit j set when lane j is set.
    static std::uint64_t Set(Flags lanes) {
#if defined(__SSE2__)
        return static_cast<unsigned>(_mm_movemask_epi8(reinterpret_cast<__m128i>(lanes)));
#else
        std::uint64_t halves[2];
        std::memcpy(halves, &lanes, sizeof halves);
        const auto bits = [](std::uint64_t half) {
            return ((half & 0x0101010101010101u) * 0x0102040810204080u) >> 56;
        };
        return bits(halves[0]) | bits(halves[1]) << 8;
#endif
    }
    static Flags Dropped(Bytes x) { return (x == '\n') | (x == '\r') | (x == '\x1a'); }
    static Flags Equal(Bytes x, Byte_Test t) { return (x | t.or_bits) == t.value; }

    // The bytes of the chunk at p that are no characters.
    static std::uint64_t Dropped_In(const char* p) {
        std::uint64_t bits = 0;
        for (std::size_t k = 0; k < Chunk; k += sizeof(Bytes))
            bits |= Set(Dropped(Load(p + k))) << k;
        return bits;
    }
    // Without a byte shuffle every gap goes to the exact sieve.
    struct Sets {
        Sets(const std::string&, bool) {}
    };
    // The chunk's bytes that are no characters, those that pass first whose byte distance
    // further on passes last, and those in the sets (all of them here).
    static Chunk_Masks Masks(const char* p, std::ptrdiff_t distance, Byte_Test first,
                             Byte_Test last, const Sets&) {
        Chunk_Masks masks{0, 0, ~std::uint64_t{0}, ~std::uint64_t{0}};
        for (std::size_t k = 0; k < Chunk; k += sizeof(Bytes)) {
            const Bytes x = Load(p + k);
            masks.dropped |= Set(Dropped(x)) << k;
            masks.candidates |= Set(Equal(x, first) & Equal(Load(p + k + distance), last)) << k;
        }
        return masks;
    }
    static void Copy(char* to, const char* from) { std::memcpy(to, from, Chunk); }
};

// Which of the lanes below a search or a copy runs on.
enum class Lanes_Width { Narrow, Wide, Widest };

#if defined(__x86_64__) && defined(__GNUC__)
// Thirty-two bytes at a time, on the hosts that have the instructions for it (looked up once).
#define FILEMV_WIDE __attribute__((target("avx2,bmi,bmi2,popcnt")))
struct Wide_Lanes {
    FILEMV_WIDE static std::uint64_t Set(__m256i low, __m256i high) {
        return static_cast<std::uint32_t>(_mm256_movemask_epi8(low)) |
               std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(high))} << 32;
    }
    FILEMV_WIDE static __m256i Load(const char* p) {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    }
    // LF and CR by one shuffle (each byte's low nibble picks the one byte below 128 it could
    // be: LF, CR, or else a byte of 128 and more that no byte equals after the shuffle), and
    // Ctrl-Z, which shares LF's low nibble, by a compare.
    FILEMV_WIDE static __m256i Dropped(__m256i x) {
        const __m256i ends = _mm256_setr_epi8(
            -128, -127, -126, -125, -124, -123, -122, -121, -120, -119, '\n', -117, -116, '\r',
            -114, -113, -128, -127, -126, -125, -124, -123, -122, -121, -120, -119, '\n', -117,
            -116, '\r', -114, -113);
        return _mm256_or_si256(_mm256_cmpeq_epi8(_mm256_shuffle_epi8(ends, x), x),
                               _mm256_cmpeq_epi8(x, _mm256_set1_epi8('\x1a')));
    }
    FILEMV_WIDE static __m256i Equal(__m256i x, Byte_Test t) {
        return _mm256_cmpeq_epi8(_mm256_or_si256(x, _mm256_set1_epi8(static_cast<char>(t.or_bits))),
                                 _mm256_set1_epi8(static_cast<char>(t.value)));
    }
    FILEMV_WIDE static std::uint64_t Dropped_In(const char* p) {
        return Set(Dropped(Load(p)), Dropped(Load(p + 32)));
    }
    // The text's bytes below 128 as a bit per byte, sixteen rows of eight (low nibble, then
    // the next three bits), for a byte shuffle to look up: a byte that is none of them can
    // neither end a prefix of the text before a gap nor begin its rest after one. A text
    // holding bytes of 128 and more, which the shuffle cannot look up, gets the full set.
    struct Sets {
        Sets(const std::string& text, bool fold) {
            std::uint8_t rows[16] = {};
            const auto add = [&](unsigned u) {
                if (u >= 128) all = true;
                rows[u & 15] = static_cast<std::uint8_t>(rows[u & 15] | 1u << (u >> 4 & 7));
            };
            for (const char c : text) {
                add(static_cast<unsigned char>(c));
                if (fold && c >= 'A' && c <= 'Z') add(static_cast<unsigned char>(c) | 0x20);
            }
            for (std::size_t copy = 0; copy < sizeof rows_; copy += 16)
                std::memcpy(rows_ + copy, rows, 16);
        }
        alignas(64) std::uint8_t rows_[64]; // four times over, for lanes of up to 64 bytes
        bool all = false;
    };
    // The lanes of x (whose upper-nibble bits are bit) that are in the set of rows.
    FILEMV_WIDE static __m256i In_Set(__m256i x, __m256i bit, const std::uint8_t* rows) {
        const __m256i row =
            _mm256_shuffle_epi8(_mm256_load_si256(reinterpret_cast<const __m256i*>(rows)), x);
        return _mm256_cmpeq_epi8(_mm256_and_si256(row, bit), bit);
    }
    // Each lane's bit in its row: 1 << its upper nibble; 0 for a byte of 128 and more, which
    // In_Set then always finds (no harm: such a byte is in no set unless the sets are full).
    FILEMV_WIDE static __m256i Nibble_Bit(__m256i x) {
        const __m256i bits = _mm256_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 0, 0, 0, 0, 0, 0, 0, 0,
                                              1, 2, 4, 8, 16, 32, 64, -128, 0, 0, 0, 0, 0, 0, 0, 0);
        return _mm256_shuffle_epi8(
            bits, _mm256_and_si256(_mm256_srli_epi16(x, 4), _mm256_set1_epi8(15)));
    }
    FILEMV_WIDE static Chunk_Masks Masks(const char* p, std::ptrdiff_t distance, Byte_Test first,
                                         Byte_Test last, const Sets& sets) {
        const __m256i x = Load(p), y = Load(p + 32);
        Chunk_Masks masks;
        masks.dropped = Set(Dropped(x), Dropped(y));
        masks.candidates =
            Set(_mm256_and_si256(Equal(x, first), Equal(Load(p + distance), last)),
                _mm256_and_si256(Equal(y, first), Equal(Load(p + 32 + distance), last)));
        if (sets.all) {
            masks.before = masks.after = ~std::uint64_t{0};
        } else {
            masks.before = masks.after = Set(In_Set(x, Nibble_Bit(x), sets.rows_),
                                             In_Set(y, Nibble_Bit(y), sets.rows_));
        }
        return masks;
    }
    FILEMV_WIDE static void Copy(char* to, const char* from) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), Load(from));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + 32), Load(from + 32));
    }
};
// A whole chunk at a time, its compares giving the chunk's bit masks directly, on the hosts
// that have the instructions for it; the byte shuffles work on four sixteen-byte rows alike.
#define FILEMV_WIDEST __attribute__((target("avx512f,avx512bw,avx2,bmi,bmi2,popcnt")))
struct Widest_Lanes {
    FILEMV_WIDEST static __m512i Load(const void* p) { return _mm512_loadu_si512(p); }
    // Sixteen bytes four times over, one copy for each row the shuffles work on.
    struct Rows {
        explicit constexpr Rows(const std::array<std::uint8_t, 16>& sixteen) {
            for (std::size_t i = 0; i < 64; ++i)
                bytes[i] = sixteen[i % 16];
        }
        alignas(64) std::uint8_t bytes[64] = {};
    };
    // As Wide_Lanes::Dropped.
    FILEMV_WIDEST static std::uint64_t Dropped(__m512i x) {
        static constexpr Rows ends({0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89,
                                    '\n', 0x8B, 0x8C, '\r', 0x8E, 0x8F});
        return _mm512_cmpeq_epi8_mask(_mm512_shuffle_epi8(Load(ends.bytes), x), x) |
               _mm512_cmpeq_epi8_mask(x, _mm512_set1_epi8('\x1a'));
    }
    FILEMV_WIDEST static std::uint64_t Equal(__m512i x, Byte_Test t) {
        return _mm512_cmpeq_epi8_mask(
            _mm512_or_si512(x, _mm512_set1_epi8(static_cast<char>(t.or_bits))),
            _mm512_set1_epi8(static_cast<char>(t.value)));
    }
    FILEMV_WIDEST static std::uint64_t Dropped_In(const char* p) { return Dropped(Load(p)); }
    using Sets = Wide_Lanes::Sets;
    // As Wide_Lanes::In_Set and Nibble_Bit.
    FILEMV_WIDEST static std::uint64_t In_Set(__m512i x, const Sets& sets) {
        static constexpr Rows bits({1, 2, 4, 8, 16, 32, 64, 128, 0, 0, 0, 0, 0, 0, 0, 0});
        const __m512i bit = _mm512_shuffle_epi8(
            Load(bits.bytes), _mm512_and_si512(_mm512_srli_epi16(x, 4), _mm512_set1_epi8(15)));
        const __m512i row = _mm512_shuffle_epi8(Load(sets.rows_), x);
        return _mm512_cmpeq_epi8_mask(_mm512_and_si512(row, bit), bit);
    }
    FILEMV_WIDEST static Chunk_Masks Masks(const char* p, std::ptrdiff_t distance,
                                           Byte_Test first, Byte_Test last, const Sets& sets) {
        const __m512i x = Load(p);
        Chunk_Masks masks;
        masks.dropped = Dropped(x);
        masks.candidates = Equal(x, first) & Equal(Load(p + distance), last);
        masks.before = masks.after = sets.all ? ~std::uint64_t{0} : In_Set(x, sets);
        return masks;
    }
    FILEMV_WIDEST static void Copy(char* to, const char* from) {
        _mm512_storeu_si512(to, Load(from));
    }
};

// The widest lanes the host has (and the tests allow).
Lanes_Width Host_Lanes() {
    static const bool wide = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
                             __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
    static const bool widest =
        wide && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
    if (widest && Testing::Widest_Lanes >= 64) return Lanes_Width::Widest;
    if (wide && Testing::Widest_Lanes >= 32) return Lanes_Width::Wide;
    return Lanes_Width::Narrow;
}
#else
#define FILEMV_WIDE
#define FILEMV_WIDEST
using Wide_Lanes = Narrow_Lanes;
using Widest_Lanes = Narrow_Lanes;
Lanes_Width Host_Lanes() {
    return Lanes_Width::Narrow;
}
#endif

// The low n bits (n up to 64).
std::uint64_t Low_Bits(long long n) {
    return n <= 0 ? 0 : n >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1;
}

constexpr long long Most = std::numeric_limits<lang::Long_Integer>::max();

// The characters of a file, counted without opening a search: for a hunted text that no
// character sequence can equal (empty, or holding a line end).
// The characters among n bytes (a chunk's worth of readable bytes after them).
long long Characters_In(const char* data, long long n) {
    long long characters = 0;
    for (long long i = 0; i < n; i += static_cast<long long>(Chunk))
        characters += std::min(static_cast<long long>(Chunk), n - i) -
                      std::popcount(Narrow_Lanes::Dropped_In(data + i) & Low_Bits(n - i));
    return characters;
}

lang::Long_Integer Count_Only(Input& input, bool empty) {
    Aligned_Buffer raw(Block_Size + Chunk);
    long long characters = 0;
    for (bool end = false; !end;) {
        const std::size_t got = input.Read(raw.Data(), Block_Size);
        end = got < Block_Size;
        characters += Characters_In(raw.Data(), static_cast<long long>(got));
        if (empty && characters > 0) return -1; // nothing to match a character against
    }
    return characters > Most ? -1 : 0;
}

// The first occurrence of a text among a file's characters, found in the raw blocks as read.
//
// An occurrence whose bytes lie side by side in the file is found as any text search finds
// it: a chunk's bytes that equal the text's first byte and whose byte m-1 further on equals
// its last are compared whole. Every other occurrence runs across a gap (a run of line ends,
// CRs and Ctrl-Zs); so at each gap the bytes around it are asked whether some prefix of the
// text could end before it and the rest begin after it, and only where they say it might does
// a character-by-character matcher (Knuth-Morris-Pratt over the characters, gaps skipped) go
// over those places, until it matches or no partial occurrence is left. Positions are
// counted from the gaps seen, one population count per chunk.
class Text_Search {
  public:
    // Text: at least one character, none of them dropped, already folded when fold is set.
    Text_Search(std::string text, bool fold, std::size_t block_size = Block_Size)
        : text_(std::move(text)), m_(static_cast<long long>(text_.size())), fold_(fold),
          keep_(2 * (m_ - 1) + 2), block_size_(block_size),
          front_((static_cast<std::size_t>(keep_) + 2 + Page - 1) / Page * Page),
          buffer_(front_ + block_size_ + 2 * Chunk + static_cast<std::size_t>(m_)),
          block_(buffer_.Data() + front_) {
        // Which text positions each byte equals (modulo 64 for longer texts, a coarser but
        // still safe sieve).
        for (long long j = 0; j < m_; ++j) {
            const auto bit = std::uint64_t{1} << (j % 64);
            const char c = text_[static_cast<std::size_t>(j)];
            positions_[c & 0xFF] |= bit;
            if (fold_ && c >= 'A' && c <= 'Z') positions_[(c + ('a' - 'A')) & 0xFF] |= bit;
        }
        exact_ = m_ <= 64;
        low_ = exact_ ? Low_Bits(m_ - 1) : ~std::uint64_t{0};
        last_prefix_ = std::uint64_t{1} << ((m_ - 2 + 64) % 64);
        const auto test = [&](char c) {
            const bool letter = fold_ && c >= 'A' && c <= 'Z';
            return Byte_Test{static_cast<unsigned char>(letter ? c | 0x20 : c),
                             static_cast<unsigned char>(letter ? 0x20 : 0)};
        };
        first_ = test(text_.front());
        last_ = test(text_.back());
        lanes_ = Host_Lanes();
        // Knuth-Morris-Pratt: border_[q] is the longest proper prefix of text[0, q) that also
        // ends it.
        border_.assign(static_cast<std::size_t>(m_) + 1, 0);
        for (std::size_t q = 1, k = 0; q < text_.size(); ++q) {
            while (k > 0 && text_[q] != text_[k])
                k = static_cast<std::size_t>(border_[k]);
            if (text_[q] == text_[k]) ++k;
            border_[q + 1] = static_cast<long long>(k);
        }
        block_[-1] = block_[-2] = '\n'; // before the file: as a line end, no character
    }

    // Ready for another source, as made anew.
    void Restart() {
        offset_ = fast_at_ = fast_characters_ = 0;
        matching_ = false;
        match_at_ = state_ = matched_characters_ = gap_at_ = matched_to_ = 0;
        block_[-1] = block_[-2] = '\n';
    }

    // Reads the source through (an Input, or a Segment_Source) and returns the position, 0
    // or -1.
    template <class Source> lang::Long_Integer Run(Source& input) {
        for (;;) {
            const std::size_t got = input.Read(block_, block_size_);
            const bool end = got < block_size_;
            const long long data_end = offset_ + static_cast<long long>(got);
            const long long found = lanes_ == Lanes_Width::Widest ? Search_Widest(data_end, end)
                                    : lanes_ == Lanes_Width::Wide ? Search_Wide(data_end, end)
                                                                  : Search_Narrow(data_end, end);
            if (found != 0 || end) return static_cast<lang::Long_Integer>(found);
            // The last bytes stay in front of the next block for the look back from a gap.
            const long long stream = offset_ + static_cast<long long>(got);
            const long long carried = std::min(keep_, stream);
            std::memmove(block_ - carried, block_ + got - carried, static_cast<std::size_t>(carried));
            block_[-carried - 1] = block_[-carried - 2] = '\n';
            offset_ = stream;
        }
    }

  private:
    char Fold(char c) const { return fold_ ? Folded(c) : c; }
    // The byte at a stream offset held in the buffer.
    const char* At(long long offset) const { return block_ + (offset - offset_); }
    char Byte(long long offset) const { return *At(offset); }

    FILEMV_WIDEST long long Search_Widest(long long end, bool at_end) {
        return Search<Widest_Lanes>(end, at_end);
    }
    FILEMV_WIDE long long Search_Wide(long long end, bool at_end) {
        return Search<Wide_Lanes>(end, at_end);
    }
    long long Search_Narrow(long long end, bool at_end) { return Search<Narrow_Lanes>(end, at_end); }

    // The search up to stream offset end of the data read: the position found, -1, or 0 (not
    // found yet, or at the end not at all).
    template <class Lanes> [[gnu::always_inline]] long long Search(long long end, bool at_end) {
        if (matching_) {
            if (const long long found = Match_Characters(end)) return found;
            if (matching_) return Finish(matched_characters_);
        }
        // Direct matches start before direct_end; gaps are looked at before gap_end, the rest
        // with the next block, when the bytes after them are there.
        const long long direct_end = end - m_ + 1;
        const long long gap_end = at_end ? end : std::max(fast_at_, end - (m_ - 1));
        const std::ptrdiff_t distance = m_ - 1;
        const Byte_Test first = first_, last = last_;
        const typename Lanes::Sets sets(text_, fold_);
        const std::uint64_t gaps_matter = m_ > 1 ? ~std::uint64_t{0} : 0;
        long long at = fast_at_, characters = fast_characters_;
        std::uint64_t after_gap = Is_Dropped(Byte(at - 1)) ? 1 : 0;
        std::uint64_t before_carry = 1; // the byte before the chunk, where not known: may
        while (at < gap_end) {
            const char* const p = At(at);
            const Chunk_Masks masks = Lanes::Masks(p, distance, first, last, sets);
            const std::uint64_t dropped = masks.dropped;
            std::uint64_t candidates = masks.candidates;
            long long span = Chunk;
            std::uint64_t valid = ~std::uint64_t{0};
            if (at + span > gap_end) {
                span = gap_end - at;
                valid = Low_Bits(span);
            }
            if (at + static_cast<long long>(Chunk) > direct_end)
                candidates &= Low_Bits(direct_end - at);
            candidates &= valid;
            // Gaps whose byte before may end a prefix of the text and whose byte after may go
            // on with it (or is no character itself); no branch, as half the chunks have gaps.
            const std::uint64_t gaps = dropped & ~((dropped << 1) | after_gap) & valid &
                                       gaps_matter & (masks.before << 1 | before_carry) &
                                       (masks.after >> 1 | dropped >> 1 | std::uint64_t{1} << 63);
            if ((candidates | gaps) != 0) {
                long long found = 0;
                switch (Events(at, dropped, candidates, gaps, characters, end, at_end, found)) {
                case Outcome::Found:
                    return found;
                case Outcome::Matching:
                    return Finish(matched_characters_);
                case Outcome::Resumed:
                    at = fast_at_;
                    characters = fast_characters_;
                    after_gap = 0;
                    before_carry = 1;
                    continue;
                case Outcome::None:
                    break;
                }
            }
            characters += span - std::popcount(dropped & valid);
            after_gap = dropped >> (span - 1) & 1;
            before_carry = masks.before >> 63;
            at += span;
        }
        fast_at_ = at;
        fast_characters_ = characters;
        return Finish(characters);
    }

    enum class Outcome {
        None,     // nothing in the chunk
        Found,    // a position or -1
        Matching, // the character matcher is on at the end of the data
        Resumed,  // the character matcher ended: the chunk search goes on from fast_at_
    };

    // The chunk at stream offset at: its direct candidates, and the gaps that passed the
    // chunk's sieve, in order.
    [[gnu::noinline]] Outcome Events(long long at, std::uint64_t dropped,
                                     std::uint64_t candidates, std::uint64_t gaps,
                                     long long characters, long long end, bool at_end,
                                     long long& found) {
        const char* const p = At(at);
        const auto at_byte = [&](const char* q) { return positions_[*q & 0xFF]; };
        for (std::uint64_t events = candidates | gaps; events != 0; events &= events - 1) {
            const int bit = std::countr_zero(events);
            if (candidates >> bit & 1) {
                if (exact_) {
                    if (!Equal_Here(p + bit)) continue;
                    found = Position(Before(characters, dropped, bit) + m_);
                    return Outcome::Found;
                }
                // A longer text is compared by the matcher, which looks at no byte twice
                // (whole compares could take as long as the text at every candidate): from
                // where a prefix ending here could start, or where it last stopped.
                if (at + bit < matched_to_) continue;
                const long long from = std::max({0LL, at + bit - (m_ - 1), matched_to_});
                found = Start_Matching(at + bit, from, Before(characters, dropped, bit), end);
                if (found != 0) return Outcome::Found;
                return matching_ ? Outcome::Matching : Outcome::Resumed;
            }
            // Which prefixes of the text could end just before this gap, and go on after it.
            const std::uint64_t later = (~dropped >> bit) >> 1;
            const int after = bit + 1 + std::countr_zero(later);
            std::uint64_t k = at_byte(p + bit - 1) & low_ & (std::rotl(at_byte(p + bit - 2), 1) | 1);
            if (later == 0 || at + after + 1 >= end) {
                // The gap's end is not at hand: the bytes after it the careful way.
                if (k == 0 || !After_Long_Gap(at + bit + 1, end, at_end, k)) continue;
            } else {
                k &= std::rotr(at_byte(p + after), 1) &
                     (std::rotr(at_byte(p + after + 1), 2) |
                      (Is_Dropped(p[after + 1]) ? ~std::uint64_t{0} : last_prefix_));
                if (k == 0) continue;
            }
            // From the earliest place such a prefix could start, but not before the matcher
            // last stopped, having found no partial occurrence there.
            const long long back = exact_ ? 64 - std::countl_zero(k) : m_ - 1;
            const long long from = std::max({0LL, at + bit - back, matched_to_});
            found = Start_Matching(at + bit, from, Before(characters, dropped, bit), end);
            if (found != 0) return Outcome::Found;
            return matching_ ? Outcome::Matching : Outcome::Resumed;
        }
        return Outcome::None;
    }

    // The characters before the byte bit of a chunk: those before the chunk, and those of its
    // bytes below bit.
    static long long Before(long long characters, std::uint64_t dropped, int bit) {
        return characters + bit - std::popcount(dropped & Low_Bits(bit));
    }

    // The end of a block without a match: characters counted so far.
    static long long Finish(long long characters) {
        return characters > Most ? -1 : 0; // -1: counted past the limit
    }

    // The position of the occurrence whose last character is the count'th.
    long long Position(long long count) const { return count > Most ? -1 : count - m_ + 1; }

    bool Equal_Here(const char* p) const {
        if (!fold_) return std::memcmp(p, text_.data(), text_.size()) == 0;
        for (std::size_t j = 0; j < text_.size(); ++j)
            if (Folded(p[j]) != text_[j]) return false;
        return true;
    }

    // The sieve's last part for a gap whose end is not in its chunk: from offset on, the first
    // characters after it, if any.
    bool After_Long_Gap(long long offset, long long end, bool at_end, std::uint64_t& k) const {
        while (offset < end && Is_Dropped(Byte(offset)))
            ++offset;
        if (offset >= end) return !at_end; // at the end nothing follows; else the next block
        k &= std::rotr(positions_[Byte(offset) & 0xFF], 1);
        if (offset + 1 < end && !Is_Dropped(Byte(offset + 1)))
            k &= std::rotr(positions_[Byte(offset + 1) & 0xFF], 2) | last_prefix_;
        return k != 0;
    }

    // The character matcher, started at stream offset from for the place gap (a gap or a
    // candidate) that it must go past (characters: those before gap).
    long long Start_Matching(long long gap, long long from, long long characters, long long end) {
        for (long long o = from; o < gap; ++o)
            characters -= Is_Dropped(Byte(o)) ? 0 : 1;
        matching_ = true;
        match_at_ = from;
        state_ = 0;
        matched_characters_ = characters;
        gap_at_ = gap;
        return Match_Characters(end);
    }

    // The character-by-character matcher from match_at_ up to end: the position found, or 0
    // with matching_ cleared once no partial occurrence is left past the gap (the search goes
    // on from fast_at_), or 0 with matching_ still set at the end of the data.
    long long Match_Characters(long long end) {
        long long q = state_;
        for (long long o = match_at_; o < end; ++o) {
            const char raw = Byte(o);
            if (Is_Dropped(raw)) continue;
            ++matched_characters_;
            const char c = Fold(raw);
            while (q > 0 && text_[static_cast<std::size_t>(q)] != c)
                q = border_[static_cast<std::size_t>(q)];
            if (text_[static_cast<std::size_t>(q)] == c) ++q;
            if (q == m_) return Position(matched_characters_);
            if (q == 0 && o > gap_at_) {
                matching_ = false;
                fast_at_ = matched_to_ = o + 1;
                fast_characters_ = matched_characters_;
                return 0;
            }
        }
        state_ = q;
        match_at_ = end;
        return 0;
    }

    const std::string text_;
    const long long m_;
    const bool fold_;
    const long long keep_; // bytes kept before a block: the look back from its first gaps
    const std::size_t block_size_;
    const std::size_t front_;
    Aligned_Buffer buffer_;
    char* const block_;
    long long offset_ = 0; // stream offset of block_[0]

    std::uint64_t positions_[256] = {};
    bool exact_ = true;
    std::uint64_t low_ = 0, last_prefix_ = 0;
    Byte_Test first_, last_; // the text's first and last byte
    Lanes_Width lanes_ = Lanes_Width::Narrow;
    std::vector<long long> border_;

    // Where the chunk search goes on, and the characters before it.
    long long fast_at_ = 0, fast_characters_ = 0;
    // The character matcher: on, where it goes on, its state, the characters before match_at_,
    // and the gap it was started for.
    bool matching_ = false;
    long long match_at_ = 0, state_ = 0, matched_characters_ = 0, gap_at_ = 0;
    // Where the matcher last stopped: no partial occurrence began before it.
    long long matched_to_ = 0;
};

// One piece of a long file for a scan of its own: its bytes from start, and past its end the
// bytes up to and including the length - 1 characters that follow, so that an occurrence that
// begins in the piece is found whole; then the end. It counts the piece's own characters.
class Segment_Source {
  public:
    Segment_Source(int fd, long long start, long long end, long long length, bool last)
        : fd_(fd), at_(start), end_(end), beyond_(last ? -1 : length - 1) {}

    std::size_t Read(char* data, std::size_t size) {
        if (done_) return 0;
        std::size_t got = 0;
        lang::Check(platform::Read_Fully_At(fd_, at_, data, size, got), "read");
        // The piece's own bytes in this read: their characters are counted.
        const long long own = std::clamp(end_ - at_, 0LL, static_cast<long long>(got));
        characters_ += Characters_In(data, own);
        std::size_t kept = got;
        if (beyond_ >= 0) {
            // Past the piece: only as far as its last possible occurrence reaches.
            for (auto i = static_cast<std::size_t>(own); i < got; ++i) {
                if (beyond_ == 0) {
                    kept = i;
                    done_ = true;
                    break;
                }
                if (!Is_Dropped(data[i])) --beyond_;
            }
            if (beyond_ == 0 && static_cast<long long>(got) > own) done_ = true;
        }
        at_ += static_cast<long long>(kept);
        if (got < size) done_ = true;
        return kept;
    }
    long long Characters() const { return characters_; }

  private:
    const int fd_;
    long long at_;
    const long long end_;
    long long beyond_; // characters still to give past the end; -1 for the last piece: all
    long long characters_ = 0;
    bool done_ = false;
};

// A long file is scanned in pieces by several threads at once, each piece from its own
// offset; the first piece with an occurrence that begins in it gives the answer, counted
// from the characters of the pieces before it. One thread reads a gigabyte out of the host's
// cache in about 45 ms and scans it in 70 to 80 more; eight together take about 30 ms in all
// on a 15-core host (six about 43), each with 64 KiB reads: some 80 KiB of memory a thread.
constexpr long long Pieces_From = 16 << 20; // a shorter file is scanned in one go
constexpr unsigned Most_Threads = 8;
constexpr std::size_t Piece_Block = 64 << 10; // each thread's reads: the memory stays flat

lang::Long_Integer Scan_In_Pieces(const Input& input, long long size, long long piece,
                                  const std::string& text, bool fold, int threads) {
    const long long pieces = (size + piece - 1) / piece;
    struct Result {
        long long position = 0; // in the piece's own characters; 0 for none, -1 past Most
        long long characters = 0;
        bool in_piece = false;
    };
    std::vector<Result> results(static_cast<std::size_t>(pieces));
    std::atomic<long long> next{0}, first_found{pieces};
    std::atomic<bool> failed{false};
    const long long length = static_cast<long long>(text.size());
    threads = static_cast<int>(std::min<long long>(threads, pieces));
    auto work = [&] {
        try {
            Text_Search search(text, fold, Piece_Block); // one for all the thread's pieces
            for (long long k; (k = next.fetch_add(1)) < pieces;) {
                if (k > first_found.load()) return; // an earlier piece has it
                const long long start = k * piece, end = std::min(size, start + piece);
                Segment_Source source(input.Fd(), start, end, length, k == pieces - 1);
                search.Restart();
                Result& result = results[static_cast<std::size_t>(k)];
                result.position = search.Run(source);
                // Without an occurrence Run has read the source to its end: every character of
                // the piece is counted.
                result.characters = source.Characters();
                result.in_piece = result.position != 0 &&
                                  (result.position < 0 || result.position <= result.characters);
                if (result.in_piece)
                    for (long long seen = first_found.load();
                         k < seen && !first_found.compare_exchange_weak(seen, k);) {
                    }
            }
        } catch (...) {
            failed = true;
            first_found = -1;
        }
    };
    std::vector<std::thread> helpers;
    try {
        for (int t = 1; t < threads; ++t)
            helpers.emplace_back(work);
    } catch (const std::system_error&) { // no more threads to be had: fewer do it all
    }
    work();
    for (std::thread& helper : helpers)
        helper.join();
    if (failed) throw lang::Device_Error("read", lang::Place_In("FileMV"));
    long long before = 0;
    for (const Result& result : results) {
        if (result.in_piece)
            return result.position < 0 || before + result.position > Most
                       ? -1
                       : static_cast<lang::Long_Integer>(before + result.position);
        before += result.characters;
    }
    return before > Most ? -1 : 0;
}

lang::Long_Integer Scan_File(const std::string& name, std::string text, bool case_sensitive) {
    if (!case_sensitive)
        for (auto& c : text)
            c = Folded(c);
    Input input(name);
    if (text.empty() || std::any_of(text.begin(), text.end(), Is_Dropped))
        return Count_Only(input, text.empty());
    long long size = 0;
    lang::Check(platform::Size_Of(input.Fd(), size), name);
    const int threads =
        static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, Most_Threads));
    if (Testing::Piece_Bytes > 0)
        return Scan_In_Pieces(input, size, Testing::Piece_Bytes, text, !case_sensitive, threads);
    if (size >= Pieces_From && threads > 1)
        return Scan_In_Pieces(input, size, (size + threads - 1) / threads, text, !case_sensitive,
                              threads);
    Text_Search search(std::move(text), !case_sensitive);
    return search.Run(input);
}

// Puts the pieces handed to it in a file, asking the host to start putting a long file on the
// disk as it grows, so that the flush before the copy replaces its destination does not find
// the whole file still to be written.
class Piece_Writer {
  public:
    explicit Piece_Writer(int fd) : fd_(fd) {}
    void Put(const char* data, std::size_t size) {
        lang::Check(platform::Write_All(fd_, std::string_view(data, size)), "write");
        written_ += static_cast<long long>(size);
        if (written_ - written_back_ >= Write_Back_Every) {
            platform::Start_Write_Back(fd_, written_back_, written_ - written_back_);
            written_back_ = written_;
        }
    }

  private:
    static constexpr long long Write_Back_Every = 32 << 20;
    const int fd_;
    long long written_ = 0, written_back_ = 0;
};

// A text file's blocks rewritten as lines of at most 255 characters, each ended CR LF, in one
// pass over each block, into a buffer handed to the destination in large page-sized writes.
class Line_Writer {
  public:
    explicit Line_Writer(int fd) : buffer_(Buffer_Size), out_(buffer_.Data()), pieces_(fd) {}

    // The next block of the source (2 * Chunk readable bytes after it): its characters, and
    // its LFs as line ends.
    void Block(const char* in, std::size_t size) {
        if (lanes_ == Lanes_Width::Widest)
            Block_Widest(in, size);
        else if (lanes_ == Lanes_Width::Wide)
            Block_Wide(in, size);
        else
            Block_Narrow(in, size);
        if (used_ >= Flush_At) Flush(false);
    }
    // The last line is ended even when the source did not end it.
    void Finish() {
        if (column_ > 0) End_Line();
        Flush(true);
    }

  private:
    // Written out once this much is waiting; a block adds at most two bytes for each of its.
    // Pieces of 256 KiB and more: half as many writes as of one block each, some 5 % of a long
    // copy's time on the machine it was measured on.
    static constexpr std::size_t Flush_At = 2 * Block_Size;
    static constexpr std::size_t Buffer_Size = Flush_At + 2 * Block_Size + 2 * Chunk + Page;

    FILEMV_WIDEST void Block_Widest(const char* in, std::size_t size) {
        Lines<Widest_Lanes>(in, size);
    }
    FILEMV_WIDE void Block_Wide(const char* in, std::size_t size) { Lines<Wide_Lanes>(in, size); }
    void Block_Narrow(const char* in, std::size_t size) { Lines<Narrow_Lanes>(in, size); }

    // The pass over one block; the place in the buffer and the column are kept in registers
    // (a store through a char pointer could otherwise change them, as far as the compiler
    // knows), and a line end is written without a branch.
    template <class Lanes> [[gnu::always_inline]] void Lines(const char* in, std::size_t size) {
        char* o = out_ + used_;
        std::size_t column = column_;
        for (std::size_t i = 0; i < size; i += Chunk) {
            const std::size_t lanes = std::min(size - i, Chunk);
            std::uint64_t specials =
                Lanes::Dropped_In(in + i) & Low_Bits(static_cast<long long>(lanes));
            // Most chunks hold at most one line end, an LF, and no cut: the chunk is copied
            // whole, and again from the LF on one place further, with the CR put before it.
            const auto first = static_cast<std::size_t>(std::countr_zero(specials));
            if ((specials & (specials - 1)) == 0 && lanes == Chunk &&
                column + std::min(first, Chunk) <= Line_Limit &&
                (first == Chunk || in[i + first] == '\n')) {
                Lanes::Copy(o, in + i);
                Lanes::Copy(o + first + 1, in + i + first);
                o[first] = '\r';
                const bool ended = first < Chunk;
                o += Chunk + (ended ? 1 : 0);
                column = ended ? Chunk - 1 - first : column + Chunk;
                continue;
            }
            std::size_t start = 0;
            for (; specials != 0; specials &= specials - 1) {
                const auto stop = static_cast<std::size_t>(std::countr_zero(specials));
                Run<Lanes>(o, column, in + i + start, stop - start);
                // An LF ends the line; CR and Ctrl-Z are no characters.
                const bool line_end = in[i + stop] == '\n';
                o[0] = '\r';
                o[1] = '\n';
                o += line_end ? 2 : 0;
                column = line_end ? 0 : column;
                start = stop + 1;
            }
            Run<Lanes>(o, column, in + i + start, lanes - start);
        }
        used_ = static_cast<std::size_t>(o - out_);
        column_ = column;
    }
    // Up to Chunk characters of one line (a chunk's worth of readable bytes after them).
    template <class Lanes>
    [[gnu::always_inline]] static void Run(char*& o, std::size_t& column, const char* p,
                                           std::size_t n) {
        if (column + n <= Line_Limit) [[likely]] {
            Lanes::Copy(o, p);
            o += n;
            column += n;
        } else {
            Cut_Run(o, column, p, n);
        }
    }
    // Characters that go on past the line buffer: the line is cut there, not where it ends.
    static void Cut_Run(char*& o, std::size_t& column, const char* p, std::size_t n) {
        while (n > 0) {
            if (column == Line_Limit) {
                *o++ = '\r';
                *o++ = '\n';
                column = 0;
            }
            const std::size_t take = std::min(n, Line_Limit - column);
            std::memcpy(o, p, take);
            o += take;
            column += take;
            p += take;
            n -= take;
        }
    }
    void End_Line() {
        out_[used_++] = '\r';
        out_[used_++] = '\n';
        column_ = 0;
    }
    // Whole pages written, the rest (less than a page) moved to the front for the next piece;
    // everything when last.
    void Flush(bool last) {
        const std::size_t whole = last ? used_ : used_ / Page * Page;
        pieces_.Put(out_, whole);
        std::memmove(out_, out_ + whole, used_ - whole);
        used_ -= whole;
    }

    Aligned_Buffer buffer_;
    char* const out_;
    std::size_t used_ = 0;
    std::size_t column_ = 0;
    const Lanes_Width lanes_ = Host_Lanes();
    Piece_Writer pieces_;
};

// A long source read a piece ahead by a thread of its own, so that the host's copying of the
// next piece out of its cache overlaps the caller's pass over this one (about 0.05 s of a
// gigabyte's copy). Two buffers take turns; a side that finds the other not done sleeps until it
// is, a few thousand times a gigabyte with pieces this large.
class Read_Ahead {
  public:
    static constexpr std::size_t Piece = 512 << 10;
    static constexpr long long From = 1 << 20; // a shorter source is read in the caller's thread

    Read_Ahead(Input& input, std::size_t piece)
        : input_(input), piece_(piece), buffers_{Aligned_Buffer(piece + 2 * Chunk),
                                                 Aligned_Buffer(piece + 2 * Chunk)},
          reader_([this] { Serve(); }) {}
    ~Read_Ahead() {
        {
            const std::lock_guard lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        reader_.join();
    }
    Read_Ahead(const Read_Ahead&) = delete;
    Read_Ahead& operator=(const Read_Ahead&) = delete;

    // Gives each piece in order to use (its data, 2 * Chunk readable bytes after it, and its
    // size), the last one shorter than a piece or empty.
    template <class Use> void Each(Use use) {
        for (std::size_t t = 0;; t ^= 1) {
            Turn& turn = turns_[t];
            bool last = false;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [&] { return turn.state != Free; });
                last = turn.state == Last;
                lang::Check(fault_, "read");
            }
            use(buffers_[t].Data(), turn.size);
            {
                const std::lock_guard lock(mutex_);
                turn.state = Free;
            }
            changed_.notify_all();
            if (last) return;
        }
    }

  private:
    enum class State { Free, Full, Last };
    struct Turn {
        State state = State::Free;
        std::size_t size = 0;
    };
    static constexpr State Free = State::Free, Last = State::Last;

    void Serve() {
        for (std::size_t t = 0;; t ^= 1) {
            Turn& turn = turns_[t];
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [&] { return stop_ || turn.state == Free; });
                if (stop_) return;
            }
            std::size_t got = 0;
            const platform::Fault fault =
                platform::Read_Fully(input_.Fd(), buffers_[t].Data(), piece_, got);
            const bool last = got < piece_ || fault != platform::Fault::None;
            {
                const std::lock_guard lock(mutex_);
                if (fault != platform::Fault::None) fault_ = fault;
                turn.size = got;
                turn.state = last ? State::Last : State::Full;
            }
            changed_.notify_all();
            if (last) return;
        }
    }

    Input& input_;
    const std::size_t piece_;
    std::array<Aligned_Buffer, 2> buffers_;
    std::mutex mutex_; // guards the turns, stop_ and fault_
    std::condition_variable changed_;
    std::array<Turn, 2> turns_;
    bool stop_ = false;
    platform::Fault fault_ = platform::Fault::None;
    std::thread reader_; // last: it starts once everything it uses is there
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
    long long size = 0;
    lang::Check(platform::Size_Of(input.Fd(), size), "read");
    std::optional<Read_Ahead> ahead;
    if (size >= Read_Ahead::From || Testing::Read_Ahead_Piece > 0) {
        try {
            ahead.emplace(input, Testing::Read_Ahead_Piece > 0
                                     ? static_cast<std::size_t>(Testing::Read_Ahead_Piece)
                                     : Read_Ahead::Piece);
        } catch (const std::system_error&) { // no thread to be had: read here, then
        }
    }
    if (ahead) {
        ahead->Each([&](const char* data, std::size_t got) {
            for (std::size_t at = 0; at < got; at += Block_Size)
                lines.Block(data + at, std::min(Block_Size, got - at));
        });
    } else {
        Aligned_Buffer raw(Block_Size + 2 * Chunk);
        for (bool end = false; !end;) {
            const std::size_t got = input.Read(raw.Data(), Block_Size);
            end = got < Block_Size;
            lines.Block(raw.Data(), got);
        }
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
