// pngcheck FILE WIDTH HEIGHT: exits 0 when the PNG has that size and more than one colour.
#include <stb_image.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: pngcheck FILE WIDTH HEIGHT\n");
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
    stbi_image_free(px);
    if (w != wantW || h != wantH) {
        std::fprintf(stderr, "pngcheck: %s is %dx%d, expected %dx%d\n", argv[1], w, h, wantW, wantH);
        return 1;
    }
    if (!varied) {
        std::fprintf(stderr, "pngcheck: %s is a single colour\n", argv[1]);
        return 1;
    }
    std::printf("pngcheck: %s %dx%d ok\n", argv[1], w, h);
    return 0;
}
