/*
 * Checks the device layer without needing a screen, a browser or a system clipboard. Addresses are
 * first tested against the acceptance rule alone, then through openUrl in its recording and
 * launching modes. Display settings and the clipboard work on values the device holds itself until
 * a hook is installed, and the tests show how the hook then takes over.
 */
#include "engine/util/Device.h"

#include <gtest/gtest.h>

namespace {

using engine::Device;
using engine::OpenUrlResult;

TEST(Device, OpenUrlAcceptsOnlyWebAndMailAddresses) {
    struct Case {
        const char* url;
        bool ok;
    };
    // Each row names Case because a loop over a bare braced list has to deduce one element type.
    for (const Case& c : {
             Case{"https://example.com/app?id=1&x=2", true},
             Case{"HTTP://example.com", true},
             Case{"mailto:suporte@example.com", true},
             Case{"", false},
             Case{"https://", false},
             Case{"http:///etc/passwd", false},
             Case{"file:///etc/passwd", false},
             Case{"javascript:alert(1)", false},
             Case{"ftp://example.com", false},
             Case{"mailto:", false},
             Case{"example.com", false},
             Case{"https://example.com/a b", false},
             Case{"https://example.com/$(reboot)'", false},
             Case{"https://example.com/\n--help", false},
             Case{"-https://example.com", false},
             Case{"https://exämple.com", false},
         }) {
        EXPECT_EQ(engine::isOpenableUrl(c.url), c.ok) << c.url;
    }
    // Length alone can refuse an address: this one has 14 + 3000 = 3014 characters, none of them
    // forbidden.
    EXPECT_FALSE(engine::isOpenableUrl("https://a.com/" + std::string(3000, 'x')));
}

TEST(Device, HeadlessOpenUrlRecordsInsteadOfLaunching) {
    Device d;
    EXPECT_EQ(d.openUrl("https://example.com/store"), OpenUrlResult::Recorded);
    EXPECT_EQ(d.lastOpenedUrl(), "https://example.com/store");
    // A refused address must not replace the last recorded one.
    EXPECT_EQ(d.openUrl("file:///etc/passwd"), OpenUrlResult::Refused);
    EXPECT_EQ(d.lastOpenedUrl(), "https://example.com/store");
}

TEST(Device, LaunchHandsTheAddressToTheOpenerProgram) {
    Device d({.launchUrls = true});
    // No program of this name is expected to exist, so the launch itself fails and openUrl reports
    // Failed, not Refused.
    d.setOpenerProgram("garupa-no-such-opener");
    EXPECT_EQ(d.openUrl("https://example.com"), OpenUrlResult::Failed);
    d.setOpenerProgram("true");  // a program that exists and ignores its argument
    EXPECT_EQ(d.openUrl("https://example.com"), OpenUrlResult::Opened);
    // The opener is still "true", which would have given Opened, so Refused shows that the address
    // is judged before the launch.
    EXPECT_EQ(d.openUrl("javascript:x"), OpenUrlResult::Refused);
}

TEST(Device, ScreenQualityAndPostProcessing) {
    Device d({.screenWidth = 2340, .screenHeight = 1080, .qualityLevel = 99, .locale = "pt_BR.UTF-8"});
    // The requested level 99 is clamped to the last valid index.
    EXPECT_EQ(d.qualityLevel(), static_cast<int>(d.qualityNames().size()) - 1);
    EXPECT_EQ(d.safeArea().toString(), "(x:0.00, y:0.00, width:2340.00, height:1080.00)");
    EXPECT_EQ(engine::format("Safe Area: {0}", d.safeArea()),
              "Safe Area: (x:0.00, y:0.00, width:2340.00, height:1080.00)");
    // A zero width is rejected. The next call succeeds, and the safe area follows the new width.
    EXPECT_FALSE(d.setResolution(0, 720, true));
    EXPECT_TRUE(d.setResolution(1280, 720, true));
    EXPECT_EQ(d.screenWidth(), 1280);
    EXPECT_TRUE(d.fullScreen());
    EXPECT_EQ(d.safeArea().width, 1280.0f);

    int requested = 0;
    // With this hook installed, setResolution only passes the request on: 800 reaches the hook
    // while the stored width stays 1280.
    d.onResolutionRequest = [&](int w, int, bool) { requested = w; };
    d.setResolution(800, 600, false);
    EXPECT_EQ(requested, 800);
    EXPECT_EQ(d.screenWidth(), 1280);  // the window decides

    d.setTextureMipLimit(-3);
    EXPECT_EQ(d.textureMipLimit(), 0);

    auto& post = d.postProcess();
    post.add("Bloom");
    post.add("Depth", false);
    post.add("Ambient");
    EXPECT_TRUE(post.setActive("Bloom", false));
    // Switching an unknown effect reports false and adds nothing, which is why the list still has
    // three entries, in the order they were added.
    EXPECT_FALSE(post.setActive("Vignette", true));
    EXPECT_FALSE(post.isActive("Bloom"));
    ASSERT_EQ(post.effects().size(), 3u);
    EXPECT_EQ(post.effects()[1].name, "Depth");

    EXPECT_EQ(engine::format(d.numberFormat(), "{0}", 0.75f), "0,75");
}

TEST(Device, ClipboardUsesTheHookWhenInstalled) {
    Device d;
    d.setClipboard("ABC123");
    EXPECT_EQ(d.clipboard(), "ABC123");
    std::string system;
    // Both lambdas hold a reference to the local string, which stands in for the system clipboard.
    d.setClipboardHook({.set = [&](std::string_view t) { system = t; }, .get = [&] { return system; }});
    d.setClipboard("XYZ789");
    EXPECT_EQ(system, "XYZ789");
    // Changed without going through the device, so the read below passes only if the hook is asked
    // again and no earlier value is reused.
    system = "changed elsewhere";
    EXPECT_EQ(d.clipboard(), "changed elsewhere");
}

}  // namespace
