#pragma once

#include <functional>
#include <string_view>

namespace net {

enum class LogLevel { Info, Warning, Error };

// Where the network layer reports refusals and dropped input. Empty: silent.
using LogSink = std::function<void(LogLevel, std::string_view)>;

inline void logTo(const LogSink& sink, LogLevel level, std::string_view text) {
    if (sink) sink(level, text);
}

}  // namespace net
