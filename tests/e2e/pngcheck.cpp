// pngcheck FILE WIDTH HEIGHT [SHARE] [--find R G B | --find-anywhere R G B]: exits 0 when the PNG
// has that size and more than one colour; with SHARE, at least that share of its pixels must
// differ from the top-left one (the sky), so a scene whose surfaces draw nothing fails; with
// --find, the middle of the frame (its central half in each direction) must show that colour: at
// least 50 pixels of its hue, whatever the lighting (components 0..255); --find-anywhere looks at
// the whole frame (a HUD panel in a corner).
#include <stb_image.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Same hue and saturation: the pixel's colour divided by its sum lies near the target's.
bool sameHue(const unsigned char* p, const int want[3]) {
    const float s = static_cast<float>(p[0] + p[1] + p[2]);
    const float t = static_cast<float>(want[0] + want[1] + want[2]);
    if (s < 40.0f || t <= 0.0f) return false;
    float d = 0.0f;
    for (int k = 0; k < 3; ++k) d += std::fabs(static_cast<float>(p[k]) / s - static_cast<float>(want[k]) / t);
    return d < 0.08f;
}

int usage() {
    std::fprintf(stderr, "usage: pngcheck FILE WIDTH HEIGHT [SHARE] [--find R G B | --find-anywhere R G B]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) return usage();
    double wantShare = 0.0;
    bool find = false, anywhere = false;
    int want[3] = {0, 0, 0};
    for (int i = 4; i < argc; ++i) {
        if (std::string(argv[i]) == "--find" || std::string(argv[i]) == "--find-anywhere") {
            if (i + 3 >= argc) return usage();
            find = true;
            anywhere = std::string(argv[i]) == "--find-anywhere";
            for (int k = 0; k < 3; ++k) want[k] = std::atoi(argv[i + 1 + k]);
            i += 3;
        } else if (i == 4) {
            wantShare = std::atof(argv[i]);
        } else {
            return usage();
        }
    }
    int w = 0, h = 0, n = 0;
    unsigned char* px = stbi_load(argv[1], &w, &h, &n, 4);
    if (!px) {
        std::fprintf(stderr, "pngcheck: cannot read %s\n", argv[1]);
        return 1;
    }
    const int wantW = std::atoi(argv[2]), wantH = std::atoi(argv[3]);
    const size_t pixels = static_cast<size_t>(w) * static_cast<size_t>(h);
    size_t unlike = 0;
    for (size_t i = 1; i < pixels; ++i) unlike += std::memcmp(px, px + i * 4, 3) != 0 ? 1 : 0;
    const double share = pixels ? static_cast<double>(unlike) / static_cast<double>(pixels) : 0.0;
    int found = 0;
    const int x0 = anywhere ? 0 : w / 4, x1 = anywhere ? w : w * 3 / 4;
    const int y0 = anywhere ? 0 : h / 4, y1 = anywhere ? h : h * 3 / 4;
    if (find)
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                found += sameHue(px + (static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4, want);
    stbi_image_free(px);
    if (w != wantW || h != wantH) {
        std::fprintf(stderr, "pngcheck: %s is %dx%d, expected %dx%d\n", argv[1], w, h, wantW, wantH);
        return 1;
    }
    if (unlike == 0) {
        std::fprintf(stderr, "pngcheck: %s is a single colour\n", argv[1]);
        return 1;
    }
    if (share < wantShare) {
        std::fprintf(stderr, "pngcheck: %s: only %.0f%% of it differs from the sky, expected %.0f%%\n", argv[1],
                     share * 100.0, wantShare * 100.0);
        return 1;
    }
    if (find && found < 50) {
        std::fprintf(stderr, "pngcheck: %s shows %d pixels of %d %d %d %s\n", argv[1], found, want[0], want[1],
                     want[2], anywhere ? "in the frame" : "mid-frame");
        return 1;
    }
    std::printf("pngcheck: %s %dx%d ok (%.0f%% unlike the top-left pixel%s)\n", argv[1], w, h, share * 100.0,
                find ? (", " + std::to_string(found) + " pixels found").c_str() : "");
    return 0;
}
