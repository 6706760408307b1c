#pragma once
// Device and app services as plain per-world state. Headless runs use the values set here;
// the window layer overwrites them (screen size, safe area) and installs hooks (clipboard,
// resolution requests). Main thread only.

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/util/Format.h"

namespace engine {

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Rect&) const = default;
    // "(x:0.00, y:0.00, width:1080.00, height:2340.00)"
    std::string toString() const;
};

enum class NetworkReachability { None, Carrier, LocalNetwork };
enum class ShadowMode { None, HardOnly, All };
enum class CursorLock { None, Locked, Confined };

enum class OpenUrlResult {
    Opened,    // handed to the system opener
    Recorded,  // launching is off: kept as lastOpenedUrl()
    Refused,   // not an http, https or mailto address, or malformed
    Failed,    // the opener could not be started
};

// Scheme and shape check used by openUrl: http(s) with a host, or mailto with an address;
// no spaces, control characters or quotes; at most 2048 bytes.
bool isOpenableUrl(std::string_view url);

struct PostEffect {
    std::string name;
    bool active = true;
};

// Post-processing volume: an ordered list of named effects with active flags.
class PostProcessVolume {
public:
    void add(std::string name, bool active = true);      // appended; a duplicate name replaces the flag
    bool setActive(std::string_view name, bool active);  // false if there is no such effect
    bool isActive(std::string_view name) const;          // false if there is no such effect
    bool has(std::string_view name) const;
    const std::vector<PostEffect>& effects() const { return effects_; }
    void clear() { effects_.clear(); }
    bool enabled = true;  // the volume as a whole

private:
    std::vector<PostEffect> effects_;
};

struct ClipboardHook {
    std::function<void(std::string_view)> set{};
    std::function<std::optional<std::string>()> get{};  // nullopt: use the in-memory copy
};

struct DeviceDesc {
    std::string appVersion = "1.0.0";
    bool verifiedBuild = false;
    bool specialBuild = false;
    int screenWidth = 1920;
    int screenHeight = 1080;
    float dpi = 96.0f;
    bool fullScreen = false;
    std::vector<std::string> qualityNames = {"Very Low", "Low", "Medium", "High", "Very High", "Ultra"};
    int qualityLevel = 3;
    std::string locale = "";  // "" = invariant numbers; see localeFromEnvironment()
    bool launchUrls = false;  // false: openUrl records the address instead of opening it
    NetworkReachability reachability = NetworkReachability::LocalNetwork;
};

// LC_ALL, then LC_NUMERIC, then LANG; "" when none is set.
std::string localeFromEnvironment();

class Device {
public:
    explicit Device(DeviceDesc desc = {});
    ~Device();  // reaps finished opener processes; running ones are left to the system
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    // App.
    const std::string& appVersion() const { return appVersion_; }
    void setAppVersion(std::string v) { appVersion_ = std::move(v); }
    bool verifiedBuild() const { return verified_; }
    void setVerifiedBuild(bool v) { verified_ = v; }
    bool specialBuild() const { return specialBuild_; }
    void setSpecialBuild(bool v) { specialBuild_ = v; }

    // Screen. setResolution is a request (the window layer may install onResolutionRequest);
    // headless it applies at once and resets the safe area to the whole screen.
    int screenWidth() const { return width_; }
    int screenHeight() const { return height_; }
    float dpi() const { return dpi_; }
    bool fullScreen() const { return fullScreen_; }
    Rect safeArea() const { return safeArea_; }
    bool setResolution(int width, int height, bool fullScreen);  // false for non-positive sizes
    void setScreenSize(int width, int height);                   // the window's actual size (no request)
    void setDpi(float dpi) { dpi_ = dpi; }
    void setFullScreen(bool on) { fullScreen_ = on; }
    void setSafeArea(Rect r) { safeArea_ = r; }
    std::function<void(int, int, bool)> onResolutionRequest;

    // Rendering quality.
    int qualityLevel() const { return quality_; }
    const std::vector<std::string>& qualityNames() const { return qualityNames_; }
    // Clamped to the list of names; applyExpensiveChanges is kept for the renderer.
    void setQualityLevel(int level, bool applyExpensiveChanges = true);
    bool lastQualityChangeExpensive() const { return expensiveQuality_; }
    int textureMipLimit() const { return mipLimit_; }
    void setTextureMipLimit(int limit);  // clamped to [0, 14]
    ShadowMode shadowMode() const { return shadows_; }
    void setShadowMode(ShadowMode m) { shadows_ = m; }
    PostProcessVolume& postProcess() { return post_; }
    const PostProcessVolume& postProcess() const { return post_; }

    // Clipboard.
    void setClipboard(std::string_view text);
    std::string clipboard() const;
    void setClipboardHook(ClipboardHook hook) { clipboardHook_ = std::move(hook); }

    // Links. The address goes to xdg-open as a single argument (no shell involved).
    OpenUrlResult openUrl(std::string_view url);
    void setLaunchUrls(bool on) { launchUrls_ = on; }
    bool launchUrls() const { return launchUrls_; }
    const std::string& lastOpenedUrl() const { return lastUrl_; }                 // last accepted address
    void setOpenerProgram(std::string program) { opener_ = std::move(program); }  // default "xdg-open"

    // Network reachability as the device reports it.
    NetworkReachability reachability() const { return reachability_; }
    void setReachability(NetworkReachability r) { reachability_ = r; }

    // Quit request; the main loop ends the run after the current frame.
    void quit(int exitCode = 0);
    bool quitRequested() const { return quitRequested_; }
    int exitCode() const { return exitCode_; }
    void clearQuitRequest() { quitRequested_ = false; }

    // Cursor.
    bool cursorVisible() const { return cursorVisible_; }
    void setCursorVisible(bool v) { cursorVisible_ = v; }
    CursorLock cursorLock() const { return cursorLock_; }
    void setCursorLock(CursorLock l) { cursorLock_ = l; }

    // Device locale: the number format of "the device's language".
    const std::string& locale() const { return locale_; }
    const NumberFormat& numberFormat() const { return numberFormat_; }
    void setLocale(std::string_view locale);

    // Audio.
    bool audioListenerEnabled() const { return audioListener_; }
    void setAudioListenerEnabled(bool on) { audioListener_ = on; }

private:
    void reapOpeners();

    std::string appVersion_;
    bool verified_ = false;
    bool specialBuild_ = false;
    int width_ = 0, height_ = 0;
    float dpi_ = 96.0f;
    bool fullScreen_ = false;
    Rect safeArea_;
    std::vector<std::string> qualityNames_;
    int quality_ = 0;
    bool expensiveQuality_ = true;
    int mipLimit_ = 0;
    ShadowMode shadows_ = ShadowMode::All;
    PostProcessVolume post_;
    std::string clipboard_;
    ClipboardHook clipboardHook_;
    bool launchUrls_ = false;
    std::string lastUrl_;
    std::string opener_ = "xdg-open";
    std::vector<pid_t> openers_;
    NetworkReachability reachability_ = NetworkReachability::LocalNetwork;
    bool quitRequested_ = false;
    int exitCode_ = 0;
    bool cursorVisible_ = true;
    CursorLock cursorLock_ = CursorLock::None;
    std::string locale_;
    NumberFormat numberFormat_;
    bool audioListener_ = true;
};

}  // namespace engine
