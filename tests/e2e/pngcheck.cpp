// pngcheck FILE WIDTH HEIGHT [--find R G B]: exits 0 when the PNG has that size and more than one
// colour, and, with --find, when the middle of the frame (its central half in each direction)
// shows that colour: at least 50 pixels of its hue, whatever the lighting (components 0..255).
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

}  // namespace

int main(int argc, char** argv) {
    const bool find = argc == 8 && std::string(argv[4]) == "--find";
    if (argc != 4 && !find) {
        std::fprintf(stderr, "usage: pngcheck FILE WIDTH HEIGHT [--find R G B]\n");
        return 2;
    }
    int w = 0, h = 0, n = 0;
    unsigned char* px = stbi_load(argv[1], &w, &h, &n, 4);
    if (!px) {
        std::fprintf(stderr, "pngcheck: cannot read %s\n", argv[1]);
        return 1;
    }
    const int wantW = std::atoi(argv[2]), wantH = std::atoi(argv[3]);
    bool varied = false;
    for (size_t i = 4; !varied && i < static_cast<size_t>(w) * static_cast<size_t>(h) * 4; i += 4)
        varied = std::memcmp(px, px + i, 3) != 0;
    int found = 0;
    if (find) {
        const int want[3] = {std::atoi(argv[5]), std::atoi(argv[6]), std::atoi(argv[7])};
        for (int y = h / 4; y < h * 3 / 4; ++y)
            for (int x = w / 4; x < w * 3 / 4; ++x)
                found += sameHue(px + (static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4, want);
    }
    stbi_image_free(px);
    if (w != wantW || h != wantH) {
        std::fprintf(stderr, "pngcheck: %s is %dx%d, expected %dx%d\n", argv[1], w, h, wantW, wantH);
        return 1;
    }
    if (!varied) {
        std::fprintf(stderr, "pngcheck: %s is a single colour\n", argv[1]);
        return 1;
    }
    if (find && found < 50) {
        std::fprintf(stderr, "pngcheck: %s shows %d pixels of %s %s %s mid-frame\n", argv[1], found, argv[5], argv[6],
                     argv[7]);
        return 1;
    }
    std::printf("pngcheck: %s %dx%d ok%s\n", argv[1], w, h, find ? (" (" + std::to_string(found) + " pixels found)").c_str() : "");
    return 0;
}
