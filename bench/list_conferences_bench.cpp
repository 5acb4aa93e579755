// Lists ConfDesc.Dat files of 1,000 and 100,000 records to /dev/null, each in a child process
// of its own so that the peak memory figures are separate, and prints records per second,
// megabytes of listing output per second and the peak resident memory before and after the
// listing. Flat memory means the two peaks stay the same however long the file. The output is
// counted by the kernel's tally of bytes written (/proc/self/io), as /dev/null keeps no size.
//
//   list_conferences_bench [RECORDS...]      (default: 1000 100000)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "bbsfiles/WC_Type.hpp"
#include "kit/Morvel.hpp"
#include "lang/Failures.hpp"
#include "lang/Text_IO.hpp"

namespace {

constexpr std::size_t Record_Size = 730;

struct Result {
    double seconds = 0;
    long long output_bytes = -1; // -1: the host keeps no tally
    long peak_before_kib = 0;
    long peak_after_kib = 0;
    int ok = 0;
};

void Put_Text(std::string& record, std::size_t offset, std::size_t capacity,
              const std::string& text) {
    record[offset] = static_cast<char>(std::min(text.size(), capacity));
    record.replace(offset + 1, std::min(text.size(), capacity), text.substr(0, capacity));
}

// A plausible conference: names and paths of some length, small flags and counts.
std::string Record(long k) {
    std::string r(Record_Size, '\0');
    const std::string n = std::to_string(k);
    Put_Text(r, 0, 25, "Conference " + n);
    Put_Text(r, 26, 25, "Operator " + n);
    Put_Text(r, 52, 12, "CONF" + n);
    r[65] = 1;
    for (std::size_t path = 0; path < 7; ++path)
        Put_Text(r, 192 + 68 * path, 67, "C:\\BBS\\CONF\\" + n + "\\AREA" + std::to_string(path));
    r[669] = static_cast<char>(k & 0x7F);
    r[671] = static_cast<char>(k & 0xFF);
    r[672] = static_cast<char>((k >> 8) & 0x7F);
    r[673] = 1;
    r[674] = static_cast<char>(0xE8); // 1000 messages
    r[675] = 0x03;
    return r;
}

void Write_File(const std::string& path, long records) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (long k = 0; k < records; ++k) {
        const std::string r = Record(k);
        out.write(r.data(), static_cast<std::streamsize>(r.size()));
    }
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::exit(1);
    }
}

// Bytes this process has handed to write so far, or -1 where the host does not say. Read
// without streams or the heap, so that counting does not move the memory figures.
long long Written_Bytes() {
    const int fd = open("/proc/self/io", O_RDONLY);
    if (fd < 0) return -1;
    char text[512];
    const ssize_t got = read(fd, text, sizeof text - 1);
    close(fd);
    if (got <= 0) return -1;
    text[got] = '\0';
    const char* at = std::strstr(text, "wchar:");
    return at == nullptr ? -1 : std::atoll(at + 6);
}

long Peak_Kib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

Result Measure(const std::string& dir) {
    int channel[2];
    if (pipe(channel) != 0) std::exit(1);
    const pid_t pid = fork();
    if (pid == 0) {
        close(channel[0]);
        Result result;
        const int null = open("/dev/null", O_WRONLY);
        if (null < 0 || dup2(null, 1) < 0 || chdir(dir.c_str()) != 0) _exit(2);
        try {
            Morvel::Start_Units();
            result.peak_before_kib = Peak_Kib();
            const long long written_before = Written_Bytes();
            const auto start = std::chrono::steady_clock::now();
            WC_Type::List_Conferences();
            lang::Flush_Standard_Output();
            result.seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            const long long written_after = Written_Bytes();
            if (written_before >= 0 && written_after >= 0)
                result.output_bytes = written_after - written_before;
            result.peak_after_kib = Peak_Kib();
            result.ok = 1;
        } catch (const lang::Failure& failure) {
            std::fprintf(stderr, "listing failed: %s\n", std::string(failure.Kind()).c_str());
        }
        if (write(channel[1], &result, sizeof result) != static_cast<ssize_t>(sizeof result))
            _exit(3);
        _exit(0);
    }
    close(channel[1]);
    Result result;
    const bool got =
        read(channel[0], &result, sizeof result) == static_cast<ssize_t>(sizeof result);
    close(channel[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!got || !result.ok || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "the listing child failed (status %d)\n", status);
        std::exit(1);
    }
    return result;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<long> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::atol(argv[i]));
    if (sizes.empty()) sizes = {1000, 100000};

    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("conf-bench-" + std::to_string(getpid()));
    std::printf("%10s %12s %10s %14s %12s %10s %14s %14s\n", "records", "file KiB", "seconds",
                "records/s", "output MB", "MB/s", "peak before", "peak after");
    for (const long records : sizes) {
        const std::filesystem::path dir = root / std::to_string(records);
        std::filesystem::create_directories(dir);
        Write_File((dir / "ConfDesc.Dat").string(), records);
        const Result r = Measure(dir.string());
        const double output_mb = static_cast<double>(r.output_bytes) / 1e6;
        std::printf("%10ld %12ld %10.3f %14.0f ", records,
                    records * static_cast<long>(Record_Size) / 1024, r.seconds,
                    static_cast<double>(records) / r.seconds);
        if (r.output_bytes >= 0)
            std::printf("%12.2f %10.1f ", output_mb, output_mb / r.seconds);
        else
            std::printf("%12s %10s ", "-", "-");
        std::printf("%11ld KiB %11ld KiB\n", r.peak_before_kib, r.peak_after_kib);
        std::filesystem::remove_all(dir);
    }
    std::filesystem::remove_all(root);
    return 0;
}
