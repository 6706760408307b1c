// Case-insensitive whole-word search of banned terms in chat lines: patterns compiled once and
// cached, against compiling every pattern for every message.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/math/Random.h"
#include "engine/text/Unicode.h"

using namespace engine;

namespace {

// Patterns stay as regex source because both the cache and compile take them in that form. Lines
// are converted to UTF-16 up front, so the timed loops hold no conversion.
struct Corpus {
    std::vector<std::string> patterns;
    std::vector<std::u16string> lines;
};

Corpus makeCorpus() {
    Corpus c;
    // The fixed seed makes the same terms and lines on every run, so results can be compared.
    Random rng(42);
    const char* syllables[] = {"ba", "ção", "lê", "mu", "ri", "tã", "zé", "po", "qui", "nhá", "ves", "gó"};
    auto word = [&](int n) {
        std::string w;
        for (int i = 0; i < n; ++i) w += syllables[rng.index(12)];
        return w;
    };
    // Three picks from 12 syllables give at most 1,728 terms, so patterns may repeat. The
    // lookarounds refuse a letter on either side: the term "bamuri" is found in "mu bamuri po" but
    // not in "bamuripo".
    for (int i = 0; i < 1000; ++i)
        c.patterns.push_back("(?<!\\p{L})" + text::escapeRegex(word(3)) + "(?!\\p{L})");
    for (int i = 0; i < 10000; ++i) {
        std::string line;
        // 4 to 11 words of one to three syllables; a three-syllable word can equal a term, so hits
        // are possible.
        const int words = 4 + static_cast<int>(rng.index(8));
        for (int k = 0; k < words; ++k) line += word(1 + static_cast<int>(rng.index(3))) + " ";
        c.lines.push_back(text::toUtf16(line));
    }
    return c;
}

const Corpus& corpus() {
    static const Corpus c = makeCorpus();  // read-only benchmark input
    return c;
}

void BM_BannedTermsCached(benchmark::State& state) {
    const Corpus& c = corpus();
    text::RegexCache cache;
    for (const std::string& p : c.patterns) cache.get(p);  // compiled once, before timing
    size_t line = 0, hits = 0;
    for (auto _ : state) {
        // Each term is still looked up per message, so the figure includes 1000 cache lookups.
        for (const std::string& p : c.patterns)
            if (const text::Regex* r = cache.get(p); r && r->isMatch(c.lines[line])) ++hits;
        line = (line + 1) % c.lines.size();
    }
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("messages");
}
BENCHMARK(BM_BannedTermsCached)->Unit(benchmark::kMicrosecond);

void BM_BannedTermsCompiledPerMessage(benchmark::State& state) {
    const Corpus& c = corpus();
    size_t line = 0, hits = 0;
    for (auto _ : state) {
        // The compiled expression dies with its `if`, so nothing carries over to the next message.
        for (const std::string& p : c.patterns)
            if (auto r = text::Regex::compile(p); r && r->isMatch(c.lines[line])) ++hits;
        line = (line + 1) % c.lines.size();
    }
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("messages");
}
BENCHMARK(BM_BannedTermsCompiledPerMessage)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
