/*
 * Loads a JSON object into a sorted map once, at construction, and writes the whole map back on
 * save(). Setters and deletes change the map and raise dirty_, which lets save() skip an unchanged
 * store and is cleared only after a successful write. load() sets readOnly_ when the file at the
 * path must be left alone, and save() then fails for a changed store. Problems from loading,
 * setting and saving all go through report().
 */
#include "engine/util/Preferences.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>

#include "engine/util/Log.h"

namespace engine {

namespace fs = std::filesystem;

// An unset, empty or relative XDG_CONFIG_HOME falls through to HOME, and an unset or empty HOME to
// a path relative to the working directory.
std::filesystem::path defaultPreferencesPath() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // The XDG rules ignore a relative value.
    if (xdg && xdg[0] == '/') return fs::path(xdg) / "garupa" / "prefs.json";
    const char* home = std::getenv("HOME");
    if (home && home[0] != '\0') return fs::path(home) / ".config" / "garupa" / "prefs.json";
    return fs::path("garupa") / "prefs.json";
}

bool isPreferenceFilePath(const std::filesystem::path& path, std::string& why) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return true;  // missing: save() makes it (or reports why not)
        why = std::string("cannot be examined (") + std::strerror(errno) + ")";
        return false;
    }
    if (S_ISREG(st.st_mode)) return true;
    why = S_ISDIR(st.st_mode)    ? "is a directory"
          : S_ISFIFO(st.st_mode) ? "is a pipe"
          : S_ISSOCK(st.st_mode) ? "is a socket"
          : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? "is a device"
                                                       : "is not a regular file";
    return false;
}

namespace {

// Reads a whole file; errno-style code on failure (ENOENT for a missing file).
int readFile(const fs::path& path, std::string& out) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    struct stat st {};
    // open() succeeds on a directory when only reading is asked for, so directories are caught
    // here.
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        return EISDIR;
    }
    char buf[8192];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            int e = errno;
            ::close(fd);
            return e;
        }
        if (n == 0) break;
        out.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return 0;
}

// write() may take only part of the data, so each round goes on from done. On false, errno still
// holds the cause for save() to report.
bool writeAll(int fd, const std::string& data) {
    std::size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The JSON number for a float: the shortest decimal that reads back to the same float, so
// 0.1f is written as 0.1 rather than 0.10000000149011612.
double jsonFloat(float v) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    double d = 0;
    std::from_chars(buf, r.ptr, d);
    // Uses the short decimal only if it narrows back to the same float, else the exact widened
    // value. A whole value such as 200.0f is still returned as a double, so the JSON says 200.0
    // and load() reads a float, not an int.
    return static_cast<float>(d) == v ? d : static_cast<double>(v);
}

}  // namespace

Preferences::Preferences(PreferencesDesc desc)
    : path_(std::move(desc.path)), log_(desc.log), onProblem_(std::move(desc.onProblem)) {
    if (!path_.empty()) load();
}

// log_ is a borrowed pointer, so the Log must outlive this store.
void Preferences::report(const std::string& message) {
    if (log_) log_->warning(message);
    if (onProblem_) onProblem_(message);
}

void Preferences::load() {
    std::string why;
    if (!isPreferenceFilePath(path_, why)) {
        // Something of the user's own: never read (a pipe would block), moved or replaced.
        readOnly_ = true;
        report("[Preferences] " + path_.string() + " " + why +
               ", not a preference file; it is left as it is and nothing will be saved");
        return;
    }
    std::string text;
    int err = readFile(path_, text);
    // A missing file passes the check above and ends here, with no report and dirty_ still false.
    if (err == ENOENT || err == ENOTDIR) return;  // first start
    std::string problem;
    nlohmann::json doc;
    if (err != 0) {
        problem = std::string("cannot be read (") + std::strerror(err) + ")";
    } else {
        // With exceptions off, bad input gives a discarded value. An empty file counts as bad
        // input too and is moved aside like the others.
        doc = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
        if (doc.is_discarded())
            problem = "is not valid JSON";
        else if (!doc.is_object())
            problem = "does not hold a JSON object";
    }
    if (problem.empty()) {
        std::size_t skipped = 0;
        for (auto& [key, v] : doc.items()) {
            if (v.is_number_integer()) {
                // The parser stores non-negative integers as unsigned, so they are compared as
                // uint64_t: 18446744073709551615 read as signed would be -1 and seem to fit.
                // 3000000000 is above the int maximum of 2147483647 and is skipped.
                bool fits = v.is_number_unsigned()
                                ? v.get<std::uint64_t>() <=
                                      static_cast<std::uint64_t>(std::numeric_limits<int>::max())
                                : v.get<std::int64_t>() >= std::numeric_limits<int>::min() &&
                                      v.get<std::int64_t>() <= std::numeric_limits<int>::max();
                if (fits)
                    values_[key] = static_cast<int>(v.get<std::int64_t>());
                else
                    ++skipped;
            } else if (v.is_number_float() && std::isfinite(static_cast<float>(v.get<double>()))) {
                values_[key] = static_cast<float>(v.get<double>());
            } else if (v.is_string()) {
                values_[key] = v.get<std::string>();
            } else {
                // Booleans, nulls, arrays and nested objects land here.
                ++skipped;
            }
        }
        if (skipped > 0) {
            report("[Preferences] " + path_.string() + ": ignored " + std::to_string(skipped) +
                   " value(s) that are not an integer, float or string");
            dirty_ = true;  // the next save drops them
        }
        return;
    }
    // Keep the broken file for the user and start empty.
    fs::path bak = path_;
    // += appends to the whole name, so prefs.json becomes prefs.json.bak. The rename replaces an
    // earlier file of that name.
    bak += ".bak";
    std::error_code ec;
    fs::rename(path_, bak, ec);
    if (ec) {
        // The broken file still sits at the path, and a later save() would replace it; readOnly_
        // stops that.
        readOnly_ = true;
        report("[Preferences] " + path_.string() + " " + problem +
               "; starting empty; it could not be moved to " + bak.string() + " (" + ec.message() +
               "), so it will not be overwritten");
    } else {
        report("[Preferences] " + path_.string() + " " + problem + "; starting empty, old file kept as " +
               bak.string());
    }
}

int Preferences::getInt(std::string_view key, int defaultValue) const {
    auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    const int* v = std::get_if<int>(&it->second);
    return v ? *v : defaultValue;
}

// Types are not converted: a file with "vD": 200 loads an int, so getFloat("vD") returns the
// default.
float Preferences::getFloat(std::string_view key, float defaultValue) const {
    auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    const float* v = std::get_if<float>(&it->second);
    return v ? *v : defaultValue;
}

std::string Preferences::getString(std::string_view key, std::string_view defaultValue) const {
    auto it = values_.find(key);
    if (it != values_.end())
        if (const std::string* v = std::get_if<std::string>(&it->second)) return *v;
    return std::string(defaultValue);
}

// Variants compare the held type first, so int 1 and float 1.0f differ and the key changes type.
// Storing an equal value leaves dirty_ alone, which spares a file write.
void Preferences::set(std::string_view key, Value v) {
    auto it = values_.find(key);
    if (it == values_.end()) {
        values_.emplace(std::string(key), std::move(v));
    } else if (it->second == v) {
        return;
    } else {
        it->second = std::move(v);
    }
    dirty_ = true;
}

void Preferences::setInt(std::string_view key, int value) {
    set(key, value);
}

bool Preferences::setFloat(std::string_view key, float value) {
    // JSON has no infinity or NaN: the library would write null, which load() skips, so the key
    // would be lost.
    if (!std::isfinite(value)) {
        report("[Preferences] refused non-finite value for \"" + std::string(key) + "\"");
        return false;
    }
    set(key, value);
    return true;
}

void Preferences::setString(std::string_view key, std::string_view value) {
    set(key, std::string(value));
}

bool Preferences::hasKey(std::string_view key) const {
    return values_.find(key) != values_.end();
}

void Preferences::deleteKey(std::string_view key) {
    auto it = values_.find(key);
    if (it == values_.end()) return;
    values_.erase(it);
    dirty_ = true;
}

void Preferences::deleteAll() {
    if (values_.empty()) return;
    values_.clear();
    dirty_ = true;
}

std::vector<std::string> Preferences::keys() const {
    std::vector<std::string> out;
    out.reserve(values_.size());
    for (const auto& kv : values_) out.push_back(kv.first);
    return out;
}

bool Preferences::save() {
    // This return comes before the readOnly_ test, so an unchanged store succeeds even when its
    // file must be left alone.
    if (path_.empty() || !dirty_) return true;
    // saveFailing_ silences repeats until a save succeeds. dirty_ stays set on failure, so the
    // next call tries again.
    auto fail = [&](const std::string& what) {
        if (!saveFailing_) report("[Preferences] could not save " + path_.string() + ": " + what);
        saveFailing_ = true;
        return false;
    };
    if (readOnly_) return fail("the file in the way is left untouched");

    nlohmann::json doc = nlohmann::json::object();
    for (const auto& [key, v] : values_) {
        if (const int* i = std::get_if<int>(&v))
            doc[key] = *i;
        else if (const float* f = std::get_if<float>(&v))
            doc[key] = jsonFloat(*f);
        else
            doc[key] = std::get<std::string>(v);
    }
    // Invalid UTF-8 in a string is replaced rather than thrown on.
    std::string text = doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
    text += '\n';

    fs::path dir = path_.parent_path();
    std::error_code ec;
    if (!dir.empty()) {
        fs::create_directories(dir, ec);
        if (ec) return fail("cannot create " + dir.string() + " (" + ec.message() + ")");
    }
    // rename() cannot cross file systems, so the temporary file sits beside the target:
    // cfg/prefs.json gives cfg/.prefs.json.XXXXXX. mkostemp() fills in the X's in place, hence the
    // writable, null-terminated copy.
    std::string tmpl =
        (dir.empty() ? fs::path(".") : dir).string() + "/." + path_.filename().string() + ".XXXXXX";
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return fail(std::string("cannot create a temporary file (") + std::strerror(errno) + ")");
    // The data must reach the disk before the rename; otherwise a crash could leave the final name
    // on an incomplete file.
    bool ok = writeAll(fd, text) && ::fsync(fd) == 0;
    int writeErr = errno;
    // A close() error counts only if nothing failed earlier, so the first cause is the one
    // reported.
    if (::close(fd) != 0 && ok) {
        ok = false;
        writeErr = errno;
    }
    if (!ok) {
        ::unlink(name.data());
        return fail(std::string("write failed (") + std::strerror(writeErr) + ")");
    }
    // Until this succeeds the old content stays in place, and a reader opening the path gets
    // either the old file or the new one, never a mix.
    if (::rename(name.data(), path_.c_str()) != 0) {
        int e = errno;
        ::unlink(name.data());
        return fail(std::string("rename failed (") + std::strerror(e) + ")");
    }
    // Make the rename itself durable.
    int dfd = ::open((dir.empty() ? fs::path(".") : dir).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Best effort: the new file is already in place, so a failure here does not fail the save.
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    dirty_ = false;
    saveFailing_ = false;
    return true;
}

}  // namespace engine
