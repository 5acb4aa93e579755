// Runs the whole gate (start to exit, the answer Y on a pipe, a real UserRec.Bin in a scratch
// directory) against a minimal C program doing the same reads, writes and file replacement.
// Prints the median wall times, their ratio, and the gate's peak memory.
// Usage: gate_bench [RUNS [GATE_BINARY]]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct Sample {
    double seconds;
    long peak_kib;
};

void Write_Record(const std::string& path) {
    std::string bytes(733, '\0');
    bytes[662] = static_cast<char>(0x40); // a large balance, so every run can pay
    bytes[663] = static_cast<char>(0x42);
    bytes[664] = static_cast<char>(0x0F);
    std::ofstream(path, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

Sample Run_Once(const char* program, const std::string& dir) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) std::exit(1);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        close(in[0]), close(in[1]), close(out[0]), close(out[1]);
        if (chdir(dir.c_str()) != 0) _exit(126);
        execl(program, program, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    if (write(in[1], "Y\r", 2) != 2) std::exit(1);
    close(in[1]);
    char buffer[4096];
    while (read(out[0], buffer, sizeof buffer) > 0) {
    }
    close(out[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed (status %d)\n", program, status);
        std::exit(1);
    }
    return {seconds, usage.ru_maxrss};
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 200;
    const char* const gate_binary = argc > 2 ? argv[2] : TOLLVANE_BINARY; // to compare builds
    const std::string dir =
        (std::filesystem::temp_directory_path() / ("gate-bench-" + std::to_string(getpid())))
            .string();
    std::filesystem::create_directories(dir);
    Write_Record(dir + "/UserRec.Bin");

    std::vector<double> gate, minimal;
    long gate_peak = 0;
    for (int i = 0; i < runs; ++i) { // interleaved, so drift in the machine hits both alike
        const Sample g = Run_Once(gate_binary, dir);
        gate.push_back(g.seconds);
        gate_peak = std::max(gate_peak, g.peak_kib);
        minimal.push_back(Run_Once(MINIMAL_GATE_BINARY, dir).seconds);
    }
    std::filesystem::remove_all(dir);

    const double g = Median(gate), m = Median(minimal);
    std::printf("runs: %d each\n", runs);
    std::printf("gate median:    %.3f ms\n", g * 1e3);
    std::printf("minimal median: %.3f ms\n", m * 1e3);
    std::printf("ratio gate/minimal: %.2f (goal: at most 1.50)\n", g / m);
    std::printf("gate peak memory: %ld KiB\n", gate_peak);
    return 0;
}
