/*
 * Filters each line against two separate minimums, one for the console and file and one for a ring
 * kept in memory, which the query methods read. write() is the one way in; info(), warning() and
 * error() all end there. One mutex guards the settings, the file handle and the ring. It is not
 * recursive, so a method that holds it must not call another that locks it.
 */
#include "engine/util/Log.h"

#include <algorithm>

namespace engine {

// The views point at string literals, so they stay valid for the whole run. A value outside the
// enum falls past the switch and reads as "info".
std::string_view logLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info:
            return "info";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
    }
    return "info";
}

// Lowers ASCII letters by hand, so the locale plays no part: "WARNING" becomes "warning" and
// matches. On failure out keeps its old value.
bool parseLogLevel(std::string_view text, LogLevel& out) {
    std::string t;
    for (char c : text) t += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    for (LogLevel l : {LogLevel::Info, LogLevel::Warning, LogLevel::Error}) {
        if (t == logLevelName(l)) {
            out = l;
            return true;
        }
    }
    return false;
}

Log::Log(LogDesc desc) : desc_(std::move(desc)) {
    if (!desc_.filePath.empty()) openFile(desc_.filePath, desc_.appendToFile);
}

Log::~Log() {
    closeFile();
}

void Log::write(LogLevel level, std::string_view text) {
    std::lock_guard lock(mutex_);
    if (level >= desc_.minLevel) {
        if (desc_.console) {
            std::FILE* out = level == LogLevel::Info ? stdout : stderr;
            if (level != LogLevel::Info) {
                std::string_view name = logLevelName(level);
                std::fwrite(name.data(), 1, name.size(), out);
                std::fwrite(": ", 1, 2, out);
            }
            std::fwrite(text.data(), 1, text.size(), out);
            std::fputc('\n', out);
            std::fflush(out);
        }
        if (file_) {
            std::string_view name = logLevelName(level);
            std::fwrite(name.data(), 1, name.size(), file_);
            std::fwrite(": ", 1, 2, file_);
            std::fwrite(text.data(), 1, text.size(), file_);
            std::fputc('\n', file_);
            std::fflush(file_);
        }
    }
    if (level >= desc_.captureMinLevel) {
        std::string_view kept = text;
        if (kept.size() > kMaxCapturedLineBytes) {
            // kept[cut] is the first byte dropped. While it is a UTF-8 continuation byte the cut
            // moves back: a three-byte character starting at 4095 has one at 4096, so 4095 bytes
            // stay.
            std::size_t cut = kMaxCapturedLineBytes;
            while (cut > 0 && (static_cast<unsigned char>(kept[cut]) & 0xC0) == 0x80) --cut;
            kept = kept.substr(0, cut);
        }
        LogLine line{level, std::string(kept)};
        if (desc_.captureLimit == 0 || captured_.size() < desc_.captureLimit) {
            captured_.push_back(std::move(line));
        } else {
            // The ring is full and head_ is its oldest line, so that one is overwritten. With a
            // limit of 3, line D replaces A at index 0, head_ becomes 1 and lines() returns B, C,
            // D.
            captured_[head_] = std::move(line);
            head_ = (head_ + 1) % captured_.size();
        }
    }
}

void Log::setMinLevel(LogLevel level) {
    std::lock_guard lock(mutex_);
    desc_.minLevel = level;
}

LogLevel Log::minLevel() const {
    std::lock_guard lock(mutex_);
    return desc_.minLevel;
}

void Log::setCaptureMinLevel(LogLevel level) {
    std::lock_guard lock(mutex_);
    desc_.captureMinLevel = level;
}

void Log::setConsole(bool on) {
    std::lock_guard lock(mutex_);
    desc_.console = on;
}

bool Log::openFile(const std::string& path, bool append) {
    std::lock_guard lock(mutex_);
    if (file_) std::fclose(file_);
    file_ = std::fopen(path.c_str(), append ? "ab" : "wb");
    // The constructor passes desc_.filePath itself as path, so fopen() must read path before this
    // assignment changes it.
    desc_.filePath = file_ ? path : std::string();
    return file_ != nullptr;
}

void Log::closeFile() {
    std::lock_guard lock(mutex_);
    if (file_) std::fclose(file_);
    file_ = nullptr;
    desc_.filePath.clear();
}

// Searches the stored text, which has no level prefix and may have been cut short. An empty text
// matches any captured line.
bool Log::contains(std::string_view text) const {
    std::lock_guard lock(mutex_);
    return std::any_of(captured_.begin(), captured_.end(),
                       [&](const LogLine& l) { return l.text.find(text) != std::string::npos; });
}

bool Log::contains(std::string_view text, LogLevel level) const {
    std::lock_guard lock(mutex_);
    return std::any_of(captured_.begin(), captured_.end(), [&](const LogLine& l) {
        return l.level == level && l.text.find(text) != std::string::npos;
    });
}

std::vector<LogLine> Log::lines() const {
    std::lock_guard lock(mutex_);
    std::vector<LogLine> out;
    out.reserve(captured_.size());
    for (std::size_t k = 0; k < captured_.size(); ++k)
        out.push_back(captured_[(head_ + k) % captured_.size()]);
    return out;
}

std::size_t Log::count(LogLevel level) const {
    std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(std::count_if(captured_.begin(), captured_.end(),
                                                  [&](const LogLine& l) { return l.level == level; }));
}

void Log::clear() {
    std::lock_guard lock(mutex_);
    captured_.clear();
    // Refilling starts at index 0, so a leftover head_ would make lines() begin in the middle.
    head_ = 0;
}

}  // namespace engine
