#pragma once
// Holds back repeats of a log line: one line per key and interval gets through, the rest are
// counted, and the next line shown under that key says how many were held back. Callers pick
// the key, e.g. "<peer>|<kind of problem>", so a flood of one complaint from one peer costs one
// line a second while other peers and other complaints still show. Time is the caller's clock.
// The number of keys is capped; past the cap, new keys share one overflow key.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace engine {

class LogThrottle {
public:
    explicit LogThrottle(double interval = 1.0, std::size_t maxKeys = 4096);

    // True if a line under `key` may be shown at `now`; `suppressed` is then the number of lines
    // held back under it since the last one shown.
    bool admit(std::string_view key, double now, std::uint64_t& suppressed);
    // Forgets every key that starts with `prefix`; returns the lines still held back under them.
    std::uint64_t forget(std::string_view prefix);
    std::size_t keys() const { return entries_.size(); }

    // `text`, followed by " (N similar lines suppressed)" when n > 0.
    static std::string withSuppressed(std::string text, std::uint64_t n);
    // `text` without its decimal digits: lines that differ only in ids and counts share a key.
    static std::string kindOf(std::string_view text);

private:
    struct Entry {
        double shownAt = 0;
        std::uint64_t held = 0;
    };
    void prune(double now);

    double interval_;
    std::size_t maxKeys_;
    std::map<std::string, Entry, std::less<>> entries_;
};

}  // namespace engine
