// Replays fuzz inputs without libFuzzer: every regular file under the directories (or the files)
// named on the command line, and prefixes of each (every one up to kCuts bytes, then kCuts
// spread over the rest), so short reads must fail cleanly. Each input is a fresh allocation of
// exactly its size, so a sanitizer build sees any read past it.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

constexpr std::size_t kCuts = 128;

void runOne(const std::vector<std::uint8_t>& bytes, std::size_t n) {
    auto copy = std::make_unique<std::uint8_t[]>(n == 0 ? 1 : n);
    std::copy_n(bytes.begin(), n, copy.get());
    LLVMFuzzerTestOneInput(copy.get(), n);
}

}  // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    std::vector<fs::path> files;
    for (int i = 1; i < argc; ++i) {
        const fs::path arg = argv[i];
        if (fs::is_directory(arg)) {
            for (const auto& e : fs::recursive_directory_iterator(arg))
                if (e.is_regular_file()) files.push_back(e.path());
        } else if (fs::is_regular_file(arg)) {
            files.push_back(arg);
        } else {
            std::fprintf(stderr, "no such input: %s\n", argv[i]);
            return 2;
        }
    }
    std::sort(files.begin(), files.end());
    if (files.empty()) {
        std::fprintf(stderr, "no inputs\n");
        return 2;
    }
    std::size_t runs = 0;
    for (const auto& path : files) {
        std::ifstream in(path, std::ios::binary);
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::size_t size = bytes.size();
        for (std::size_t n = 0; n < size && n < kCuts; ++n, ++runs) runOne(bytes, n);
        if (size > kCuts)
            for (std::size_t i = 0; i < kCuts; ++i, ++runs) runOne(bytes, kCuts + (size - kCuts) * i / kCuts);
        runOne(bytes, size);
        ++runs;
    }
    std::printf("replayed %zu inputs from %zu files\n", runs, files.size());
    return 0;
}
