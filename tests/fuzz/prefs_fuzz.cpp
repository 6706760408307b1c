// Preference file: any file content loads (or is set aside) without a fault; what loads saves
// and loads back to the same values.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/util/Preferences.h"

namespace fs = std::filesystem;

namespace {

// A directory of this process's own, removed at exit.
struct Scratch {
    fs::path dir;
    Scratch() {
        std::error_code ec;
        const fs::path base = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
        dir = base / ("garupa-fuzz-prefs-" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

const fs::path& scratch() {
    static const Scratch s;
    return s.dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path file = scratch() / "prefs.json";
    std::error_code ec;
    fs::remove(file, ec);
    fs::remove(fs::path(file) += ".bak", ec);
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

    bool problem = false;
    engine::Preferences first({.path = file, .onProblem = [&](std::string_view) { problem = true; }});
    const auto keys = first.keys();
    if (problem && !first.dirty() && !keys.empty()) std::abort();  // set aside: starts empty
    first.setInt("\x01fuzz", 1);  // something to save
    if (!first.save()) std::abort();

    bool again = false;
    engine::Preferences second({.path = file, .onProblem = [&](std::string_view) { again = true; }});
    if (again || second.keys() != first.keys()) std::abort();
    for (const auto& k : first.keys()) {
        if (first.getString(k, "\x02") != second.getString(k, "\x02") || first.getInt(k, -7) != second.getInt(k, -7))
            std::abort();
        const float a = first.getFloat(k, -7.0f), b = second.getFloat(k, -7.0f);
        if (a != b) std::abort();
    }
    return 0;
}
