// pngcheck FILE WIDTH HEIGHT [SHARE]: exits 0 when the PNG has that size and more than one
// colour; with SHARE, at least that share of its pixels must differ from the top-left one (the
// sky), so a scene whose surfaces draw nothing fails.
#include <stb_image.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: pngcheck FILE WIDTH HEIGHT [SHARE]\n");
        return 2;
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
    const bool varied = unlike > 0;
    const double share = pixels ? static_cast<double>(unlike) / static_cast<double>(pixels) : 0.0;
    const double wantShare = argc == 5 ? std::atof(argv[4]) : 0.0;
    stbi_image_free(px);
    if (w != wantW || h != wantH) {
        std::fprintf(stderr, "pngcheck: %s is %dx%d, expected %dx%d\n", argv[1], w, h, wantW, wantH);
        return 1;
    }
    if (!varied) {
        std::fprintf(stderr, "pngcheck: %s is a single colour\n", argv[1]);
        return 1;
    }
    if (share < wantShare) {
        std::fprintf(stderr, "pngcheck: %s: only %.0f%% of it differs from the sky, expected %.0f%%\n", argv[1],
                     share * 100.0, wantShare * 100.0);
        return 1;
    }
    std::printf("pngcheck: %s %dx%d ok (%.0f%% unlike the top-left pixel)\n", argv[1], w, h, share * 100.0);
    return 0;
}
