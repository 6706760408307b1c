/*
 * Remembers for each key when a line was last shown and how many were held since, and decides from
 * that whether the next may show. It takes no lock, so calls on one object must not overlap.
 */
#include "engine/util/LogThrottle.h"

namespace engine {

namespace {
constexpr std::string_view kOverflowKey = "\x01overflow";
}

LogThrottle::LogThrottle(double interval, std::size_t maxKeys) : interval_(interval), maxKeys_(maxKeys) {}

bool LogThrottle::admit(std::string_view key, double now, std::uint64_t& suppressed) {
    suppressed = 0;
    auto it = entries_.find(key);
    if (it == entries_.end()) {
        // Pruning runs only at the cap. If it frees no room, the line goes to the overflow key,
        // whose own entry can bring the map to maxKeys_ + 1.
        if (entries_.size() >= maxKeys_) prune(now);
        if (entries_.size() >= maxKeys_) key = kOverflowKey;
        it = entries_.find(key);
        if (it == entries_.end()) {
            entries_.emplace(std::string(key), Entry{.shownAt = now});
            return true;
        }
    }
    Entry& e = it->second;
    // With an interval of 1.0 and a line shown at 10.0, calls at 10.2 and 10.5 are held; one at
    // 11.0 is shown with suppressed = 2.
    if (now - e.shownAt < interval_) {
        ++e.held;
        return false;
    }
    suppressed = e.held;
    e = Entry{.shownAt = now};
    return true;
}

std::uint64_t LogThrottle::forget(std::string_view prefix) {
    std::uint64_t held = 0;
    // The map is sorted, so keys sharing a prefix are adjacent and the loop can stop at the first
    // mismatch. An empty prefix removes every key.
    for (auto it = entries_.lower_bound(prefix); it != entries_.end() && it->first.starts_with(prefix);) {
        held += it->second.held;
        it = entries_.erase(it);
    }
    return held;
}

void LogThrottle::prune(double now) {
    // Keys whose interval has passed with nothing held back carry no information.
    std::erase_if(entries_, [&](const auto& kv) {
        return kv.second.held == 0 && now - kv.second.shownAt >= interval_ && kv.first != kOverflowKey;
    });
}

std::string LogThrottle::withSuppressed(std::string text, std::uint64_t n) {
    if (n > 0) text += " (" + std::to_string(n) + (n == 1 ? " similar line suppressed)" : " similar lines suppressed)");
    return text;
}

std::string LogThrottle::kindOf(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (c < '0' || c > '9') out += c;
    return out;
}

}  // namespace engine
