// The screen's two costs: CP437 text translated to UTF-8 for a caller's terminal (goal: at
// least 1 GB of CP437 a second, on the worst text, every byte a line character, and on art as
// doors draw it), and a screen of 80 x 25 coloured cells built and drawn (goal: one write).
// Prints every run's figures and exits 1 when a goal is missed.
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "console/TextMVD.hpp"
#include "door/ScreMVD.hpp"
#include "kit/Morvel.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds_Since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// GB/s of CP437 in: the median of the runs, every run printed.
double Translation_Rate(const char* what, const std::string& text) {
    std::string out;
    out.reserve(text.size() * 3 + 8);
    std::vector<double> rates;
    std::printf("%-34s", what);
    for (int run = 0; run < 7; ++run) {
        const auto start = Clock::now();
        constexpr int rounds = 8;
        for (int i = 0; i < rounds; ++i) {
            out.clear();
            ScreMVD::Translate(text, out);
        }
        const double rate = rounds * static_cast<double>(text.size()) / Seconds_Since(start) / 1e9;
        rates.push_back(rate);
        std::printf(" %.2f", rate);
    }
    std::sort(rates.begin(), rates.end());
    const double median = rates[rates.size() / 2];
    std::printf("  GB/s (median %.2f, out %.2f bytes a byte)\n", median,
                static_cast<double>(out.size()) / static_cast<double>(text.size()));
    return median;
}

// A screen of cells, each its own colour, rows placed by the cursor.
ScreMVD::Frame Colour_Screen(int shift) {
    ScreMVD::Frame frame;
    frame.Clear();
    for (int row = 1; row <= 25; ++row) {
        frame.Move_To(row, 1);
        for (int column = 1; column <= 80; ++column) {
            const int cell = row * 80 + column + shift;
            frame.Color(static_cast<ScreMVD::Pc_Color>(cell % 16),
                        static_cast<ScreMVD::Pc_Color>(cell / 16 % 8));
            frame.Put(std::string(1, static_cast<char>(0xB0 + cell % 4)));
        }
    }
    return frame.Reset();
}

} // namespace

int main() {
    Morvel::Start_Units();
    bool met = true;

    std::string lines(16 << 20, '\0');
    for (std::size_t i = 0; i < lines.size(); ++i)
        lines[i] = static_cast<char>(0xB0 + i % 48); // every byte a line or block character
    std::string art;
    while (art.size() < (16u << 20)) // colour codes, blanks, words and line characters mixed
        art += "\x1b[1;33;44m\xc9\xcd\xcd\xcd\xcd\xcd\xbb  The Dragon's Lair  \xb0\xb1\xb2\xdb"
               "\x1b[0m   \xba  Score: 1200  \xba\r\n";
    std::printf("CP437 to UTF-8, 16 MiB each, 7 runs, GB/s of CP437 (goal >= 1.00):\n");
    for (const auto& [what, text] : {std::pair<const char*, const std::string&>{"  all line characters", lines},
                                     {"  ANSI art as doors draw it", art}}) {
        if (Translation_Rate(what, text) < 1.0) met = false;
    }

    // 80 x 25 coloured cells drawn on a terminal of UTF-8, counted in writes: a record socket
    // keeps each write whole.
    ScreMVD::Terminal terminal = ScreMVD::Current();
    terminal.ansi.value = true;
    terminal.utf8.value = true;
    ScreMVD::Use(terminal);
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET, 0, pair) != 0) return 2;
    const int buffer = 4 << 20;
    ::setsockopt(pair[0], SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
    ::setsockopt(pair[1], SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    const int saved = ::dup(1);
    std::fflush(stdout);
    ::dup2(pair[0], 1);
    std::vector<double> times;
    std::size_t bytes = 0;
    int writes = 0;
    for (int run = 0; run < 7; ++run) {
        const auto start = Clock::now();
        ScreMVD::Frame frame = Colour_Screen(run);
        frame.Draw();
        times.push_back(Seconds_Since(start) * 1e6);
        bytes = frame.Bytes().size();
        std::vector<char> record(bytes + 1);
        writes = 0;
        while (::recv(pair[1], record.data(), record.size(), MSG_DONTWAIT) > 0)
            ++writes;
        if (writes != 1) met = false;
    }
    ::dup2(saved, 1);
    std::printf("80 x 25 coloured cells, built and drawn, 7 runs, microseconds:");
    for (const double t : times)
        std::printf(" %.0f", t);
    std::printf("\n  %zu bytes, %d write(s) each (goal: 1)\n", bytes, writes);
    std::printf("%s\n", met ? "all goals met" : "a goal was missed");
    return met ? 0 : 1;
}
