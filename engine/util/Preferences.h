#pragma once
// Typed key/value store of integers, floats and strings kept in one JSON file.
//
// Lifecycle: the constructor loads the file (a missing file gives an empty store). A file
// that cannot be read or parsed is reported once, moved aside to "<name>.bak" and the store
// starts empty. A path that is not a regular file (a directory, a device, a pipe) is reported
// and never touched: the store lives in memory and save() refuses. set*/delete* take effect in memory at once; save() writes the whole store
// atomically (temporary file in the same directory, fsync, rename, fsync of the directory),
// creating missing directories. With an empty path the store lives in memory only and
// save() succeeds without writing.
// Typed: each key holds one type; reading it as another type gives the default, and setting
// it as another type replaces it. Not thread-safe: use it from the main thread.
//
// File layout: {"Money": 150, "vD": 200.0, "PlayerName": "Ana"}; integers are JSON integers,
// floats JSON numbers with a fraction or exponent, strings JSON strings.

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace engine {

class Log;

// $XDG_CONFIG_HOME/garupa/prefs.json, else $HOME/.config/garupa/prefs.json, else
// ./garupa/prefs.json when neither is set.
std::filesystem::path defaultPreferencesPath();

// Whether `path` can hold a preference file: missing, or a regular file (symbolic links are
// followed). Otherwise false with the reason in `why` ("is a directory", ...).
bool isPreferenceFilePath(const std::filesystem::path& path, std::string& why);

struct PreferencesDesc {
    std::filesystem::path path{};                       // "" = in memory only
    Log* log = nullptr;                                 // problems go here as warnings...
    std::function<void(std::string_view)> onProblem{};  // ...and/or here
};

class Preferences {
public:
    explicit Preferences(PreferencesDesc desc = {});

    int getInt(std::string_view key, int defaultValue = 0) const;
    float getFloat(std::string_view key, float defaultValue = 0.0f) const;
    std::string getString(std::string_view key, std::string_view defaultValue = {}) const;

    void setInt(std::string_view key, int value);
    // Non-finite values cannot be stored: refused with a report, the old value stays.
    bool setFloat(std::string_view key, float value);
    void setString(std::string_view key, std::string_view value);

    bool hasKey(std::string_view key) const;
    void deleteKey(std::string_view key);
    void deleteAll();

    // Writes the store if it changed since the last load or save. False on failure (the
    // first failure after a success is reported; the values stay in memory).
    bool save();

    bool dirty() const { return dirty_; }
    bool inMemory() const { return path_.empty(); }
    const std::filesystem::path& path() const { return path_; }
    std::vector<std::string> keys() const;  // sorted

private:
    using Value = std::variant<int, float, std::string>;
    void load();
    void report(const std::string& message);
    void set(std::string_view key, Value v);

    std::filesystem::path path_;
    Log* log_ = nullptr;
    std::function<void(std::string_view)> onProblem_;
    std::map<std::string, Value, std::less<>> values_;
    bool dirty_ = false;
    bool saveFailing_ = false;
    bool readOnly_ = false;  // not a regular file, or an unreadable one that could not be moved aside
};

}  // namespace engine
