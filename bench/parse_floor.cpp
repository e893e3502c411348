// The floor of reading a CSV file of spectra: the file read in large blocks
// and std::from_chars over every number of its data rows, on one core, with
// nothing kept. No reader can do less with the same bytes; the tool and the
// Python reader are measured against it (bench/read_peers.py).
//
//   spektrel_parse_floor FILE.csv [REPEATS]
//
// Prints the best time of REPEATS (default 3) in seconds, the rows and the
// values, and their sum (so that nothing is optimised away).
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Tally {
    std::size_t rows = 0;
    std::size_t values = 0;
    double sum = 0.0;
};

// Every comma-separated number of each complete line; the first line is the header.
std::size_t ParseLines(const char* begin, const char* end, bool& header, Tally& tally) {
    const char* line = begin;
    for (;;) {
        const char* lf = static_cast<const char*>(std::memchr(line, '\n', static_cast<std::size_t>(end - line)));
        if (lf == nullptr) break;
        if (header) {
            header = false;
        } else {
            const char* at = line;
            while (at < lf) {
                double value = 0.0;
                const std::from_chars_result result = std::from_chars(at, lf, value);
                if (result.ec == std::errc()) {
                    tally.sum += value;
                    ++tally.values;
                }
                const char* comma = static_cast<const char*>(std::memchr(at, ',', static_cast<std::size_t>(lf - at)));
                at = comma != nullptr ? comma + 1 : lf;
            }
            ++tally.rows;
        }
        line = lf + 1;
    }
    return static_cast<std::size_t>(line - begin);
}

Tally ReadOnce(const char* path) {
    const int descriptor = ::open(path, O_RDONLY);
    if (descriptor < 0) {
        std::perror(path);
        std::exit(2);
    }
    constexpr std::size_t kBlock = std::size_t{1} << 20;
    std::vector<char> buffer(2 * kBlock);
    std::size_t held = 0;
    bool header = true;
    Tally tally;
    for (;;) {
        const long got = static_cast<long>(::read(descriptor, buffer.data() + held, kBlock));
        if (got < 0) {
            std::perror(path);
            std::exit(2);
        }
        held += static_cast<std::size_t>(got);
        if (got == 0) {
            if (held > 0) buffer[held++] = '\n';
            ParseLines(buffer.data(), buffer.data() + held, header, tally);
            break;
        }
        const std::size_t used = ParseLines(buffer.data(), buffer.data() + held, header, tally);
        std::memmove(buffer.data(), buffer.data() + used, held - used);
        held -= used;
        if (held + kBlock > buffer.size()) buffer.resize(held + kBlock + 1);
    }
    ::close(descriptor);
    return tally;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE.csv [REPEATS]\n", argv[0]);
        return 2;
    }
    const int repeats = argc > 2 ? std::atoi(argv[2]) : 3;
    double best = 1e300;
    Tally tally;
    for (int i = 0; i < repeats; ++i) {
        const auto start = std::chrono::steady_clock::now();
        tally = ReadOnce(argv[1]);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (seconds < best) best = seconds;
    }
    std::printf("%.6f s, %zu rows, %zu values, sum %.6g\n", best, tally.rows, tally.values, tally.sum);
    return 0;
}
