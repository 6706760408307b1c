/*
 * Keeps screen, quality, clipboard and locale state, and hands links to an external opener
 * program. The constructor sends quality and locale through the public setters, so start values
 * obey the same limits as later ones. Resolution requests and clipboard access go to a hook when
 * one is installed and otherwise use the stored state. Each opener process started by openUrl is
 * remembered until reapOpeners, run by the next openUrl or the destructor, finds that it has
 * ended.
 */
#include "engine/util/Device.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>

extern char** environ;

namespace engine {

std::string Rect::toString() const {
    return format("(x:{0:F2}, y:{1:F2}, width:{2:F2}, height:{3:F2})", x, y, width, height);
}

// ---- post-processing ------------------------------------------------------------------

void PostProcessVolume::add(std::string name, bool active) {
    // A known name keeps its place in the order and only its flag changes. Names are compared
    // exactly, including case.
    for (PostEffect& e : effects_) {
        if (e.name == name) {
            e.active = active;
            return;
        }
    }
    effects_.push_back({std::move(name), active});
}

bool PostProcessVolume::setActive(std::string_view name, bool active) {
    for (PostEffect& e : effects_) {
        if (e.name == name) {
            e.active = active;
            return true;
        }
    }
    return false;
}

// Does not take the volume's own enabled flag into account. A missing effect reads like an
// inactive one; has() tells them apart.
bool PostProcessVolume::isActive(std::string_view name) const {
    for (const PostEffect& e : effects_)
        if (e.name == name) return e.active;
    return false;
}

bool PostProcessVolume::has(std::string_view name) const {
    return std::any_of(effects_.begin(), effects_.end(), [&](const PostEffect& e) { return e.name == name; });
}

// ---- urls -----------------------------------------------------------------------------

namespace {

// Only s is folded to lower case, so prefix must be given in lower case. Folding covers A to Z and
// does not depend on the locale.
bool startsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (std::size_t k = 0; k < prefix.size(); ++k) {
        char c = s[k];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[k]) return false;
    }
    return true;
}

}  // namespace

bool isOpenableUrl(std::string_view url) {
    if (url.empty() || url.size() > 2048) return false;
    // Raw UTF-8 bytes fail this test too, so callers must percent-encode them.
    for (char ch : url) {
        auto c = static_cast<unsigned char>(ch);
        // Printable ASCII only, without characters that have no business in a link.
        if (c <= 0x20 || c >= 0x7f) return false;
        if (c == '"' || c == '\'' || c == '`' || c == '<' || c == '>' || c == '\\') return false;
    }
    std::string_view rest;
    if (startsWithNoCase(url, "https://"))
        rest = url.substr(8);
    else if (startsWithNoCase(url, "http://"))
        rest = url.substr(7);
    else if (startsWithNoCase(url, "mailto:"))
        return url.size() > 7 && url.find('@', 7) != std::string_view::npos;
    else
        return false;
    // A host must follow the scheme.
    return !rest.empty() && rest[0] != '/' && rest[0] != '?' && rest[0] != '#' && rest[0] != '@';
}

// ---- device ---------------------------------------------------------------------------

std::string localeFromEnvironment() {
    for (const char* var : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
        const char* v = std::getenv(var);
        // A variable that is set but empty counts as unset, and the next one is tried.
        if (v && v[0] != '\0') return v;
    }
    return {};
}

Device::Device(DeviceDesc desc)
    : appVersion_(std::move(desc.appVersion)),
      verified_(desc.verifiedBuild),
      specialBuild_(desc.specialBuild),
      width_(std::max(desc.screenWidth, 1)),
      height_(std::max(desc.screenHeight, 1)),
      dpi_(desc.dpi),
      fullScreen_(desc.fullScreen),
      safeArea_{0, 0, static_cast<float>(width_), static_cast<float>(height_)},
      qualityNames_(std::move(desc.qualityNames)),
      launchUrls_(desc.launchUrls),
      reachability_(desc.reachability) {
    // Must come before setQualityLevel, whose upper bound is the number of names minus one.
    if (qualityNames_.empty()) qualityNames_.push_back("Default");
    setQualityLevel(desc.qualityLevel);
    setLocale(desc.locale);
}

Device::~Device() {
    reapOpeners();
}

// With a hook installed, true means the request was passed on: the stored size and mode stay as
// they are until the setters report the outcome.
bool Device::setResolution(int width, int height, bool fullScreen) {
    if (width <= 0 || height <= 0) return false;
    if (onResolutionRequest) {
        onResolutionRequest(width, height, fullScreen);
        return true;
    }
    setScreenSize(width, height);
    fullScreen_ = fullScreen;
    return true;
}

// Replaces the safe area with the whole screen, so call setSafeArea after this, not before.
void Device::setScreenSize(int width, int height) {
    width_ = std::max(width, 1);
    height_ = std::max(height, 1);
    safeArea_ = {0, 0, static_cast<float>(width_), static_cast<float>(height_)};
}

void Device::setQualityLevel(int level, bool applyExpensiveChanges) {
    // With six names, level 9 becomes 5 and -1 becomes 0.
    quality_ = std::clamp(level, 0, static_cast<int>(qualityNames_.size()) - 1);
    expensiveQuality_ = applyExpensiveChanges;
}

void Device::setTextureMipLimit(int limit) {
    mipLimit_ = std::clamp(limit, 0, 14);
}

void Device::setClipboard(std::string_view text) {
    clipboard_ = std::string(text);
    // The in-memory copy is kept even with a hook, as clipboard() falls back to it when the hook
    // returns nullopt.
    if (clipboardHook_.set) clipboardHook_.set(text);
}

std::string Device::clipboard() const {
    if (clipboardHook_.get)
        if (auto v = clipboardHook_.get()) return *v;
    return clipboard_;
}

// Collects ended children so that they do not linger as zombies. WNOHANG keeps this from blocking:
// 0 means still running and stays listed, while an error, such as a child already collected
// elsewhere, drops the entry.
void Device::reapOpeners() {
    std::erase_if(openers_, [](pid_t pid) {
        int status = 0;
        pid_t r = ::waitpid(pid, &status, WNOHANG);
        return r == pid || r < 0;
    });
}

OpenUrlResult Device::openUrl(std::string_view url) {
    reapOpeners();
    if (!isOpenableUrl(url)) return OpenUrlResult::Refused;
    // Stored before the launch, so the address is also kept when the result is Recorded or Failed.
    lastUrl_ = std::string(url);
    if (!launchUrls_) return OpenUrlResult::Recorded;

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    // Gives the opener /dev/null for input, output and errors, so it neither reads our terminal
    // nor writes to it.
    for (int fd = 0; fd <= 2; ++fd)
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    // A child inherits the calling thread's signal mask; the empty one keeps signals blocked here
    // from staying blocked there.
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    short flags = POSIX_SPAWN_SETSIGMASK;
#ifdef POSIX_SPAWN_SETSID
    flags |= POSIX_SPAWN_SETSID;  // keep the browser out of our session's signals
#endif
    posix_spawnattr_setflags(&attr, flags);
    // argv needs a writable, null-terminated string, which a string_view does not promise.
    std::string arg(url);
    char* argv[] = {opener_.data(), arg.data(), nullptr};
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, opener_.c_str(), &actions, &attr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    // posix_spawnp returns the error number itself, and pid is valid only on success. Opened means
    // that the process started; its exit status is not examined.
    if (rc != 0) return OpenUrlResult::Failed;
    openers_.push_back(pid);
    return OpenUrlResult::Opened;
}

// Records the request and returns. After repeated calls the last exit code stands.
void Device::quit(int exitCode) {
    quitRequested_ = true;
    exitCode_ = exitCode;
}

void Device::setLocale(std::string_view locale) {
    locale_ = std::string(locale);
    numberFormat_ = NumberFormat::forLocale(locale_);
}

}  // namespace engine
