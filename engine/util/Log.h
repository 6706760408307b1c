#pragma once
// Per-world log with three levels and three sinks:
//   console  info to stdout as is, warning and error to stderr as "warning: text" / "error: text"
//            (can be switched off, e.g. in tests);
//   file     optional, every shown line as "<level>: text";
//   capture  in memory, read by tests and scripts (contains/lines): a ring of the newest
//            kDefaultCaptureLimit lines unless the owner asks for another size (0 = every line,
//            for tests that read a whole run).
// The minimum level filters the console and file sinks; the capture keeps every line at or
// above its own minimum (info by default), so what a script expects does not depend on
// --log-level. Text is written byte for byte (UTF-8 passes through).
// All members are safe to call from several threads; lines keep the order of their appends.

#include <cstddef>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/util/Format.h"

namespace engine {

enum class LogLevel { Info = 0, Warning = 1, Error = 2 };

std::string_view logLevelName(LogLevel level);  // "info", "warning", "error"
// Parses "info" | "warning" | "error" (case-insensitive); false if unknown.
bool parseLogLevel(std::string_view text, LogLevel& out);

struct LogLine {
    LogLevel level = LogLevel::Info;
    std::string text;
};

// Lines the capture keeps by default: enough for any scripted session, a few MB at most.
inline constexpr std::size_t kDefaultCaptureLimit = 20000;
// A captured line keeps at most this many bytes (cut at a character boundary); the console and
// file sinks get the whole line.
inline constexpr std::size_t kMaxCapturedLineBytes = 4096;

struct LogDesc {
    LogLevel minLevel = LogLevel::Info;         // console and file
    LogLevel captureMinLevel = LogLevel::Info;  // capture
    bool console = true;
    std::string filePath{};        // "" = no file sink
    bool appendToFile = false;     // false truncates the file when opened
    std::size_t captureLimit = kDefaultCaptureLimit;  // the oldest lines go first; 0 = unbounded
};

class Log {
public:
    explicit Log(LogDesc desc = {});
    ~Log();
    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;

    void write(LogLevel level, std::string_view text);
    void info(std::string_view text) { write(LogLevel::Info, text); }
    void warning(std::string_view text) { write(LogLevel::Warning, text); }
    void error(std::string_view text) { write(LogLevel::Error, text); }

    // Composite-format forms: info("[X] count {0}", n). Numbers use the invariant format.
    template <class A, class... Rest>
    void info(std::string_view fmt, const A& a, const Rest&... rest) {
        write(LogLevel::Info, format(fmt, a, rest...));
    }
    template <class A, class... Rest>
    void warning(std::string_view fmt, const A& a, const Rest&... rest) {
        write(LogLevel::Warning, format(fmt, a, rest...));
    }
    template <class A, class... Rest>
    void error(std::string_view fmt, const A& a, const Rest&... rest) {
        write(LogLevel::Error, format(fmt, a, rest...));
    }

    void setMinLevel(LogLevel level);
    LogLevel minLevel() const;
    void setCaptureMinLevel(LogLevel level);
    void setConsole(bool on);
    // Opens (or replaces) the file sink; false with the sink closed if it cannot be opened.
    bool openFile(const std::string& path, bool append = false);
    void closeFile();

    // Capture.
    bool contains(std::string_view text) const;  // any captured line holds text
    bool contains(std::string_view text, LogLevel level) const;
    std::vector<LogLine> lines() const;
    std::size_t count(LogLevel level) const;  // captured lines of that level (since clear)
    void clear();

private:
    mutable std::mutex mutex_;
    LogDesc desc_;
    std::FILE* file_ = nullptr;
    std::vector<LogLine> captured_;
    std::size_t head_ = 0;  // index of the oldest line once the capture wraps
};

}  // namespace engine
