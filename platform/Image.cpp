#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "platform/Renderer.h"

namespace platform {

namespace {
uint8_t toByte(float v) {
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}
}  // namespace

Image makeCheckerImage(int size, int cells, engine::Color a, engine::Color b) {
    Image img{.width = std::max(1, size), .height = std::max(1, size)};
    const int cell = std::max(1, img.width / std::max(1, cells));
    img.rgba.resize(static_cast<size_t>(img.width) * static_cast<size_t>(img.height) * 4);
    for (int y = 0; y < img.height; ++y) {
        for (int x = 0; x < img.width; ++x) {
            const engine::Color& c = ((x / cell + y / cell) % 2 == 0) ? a : b;
            uint8_t* p =
                &img.rgba[(static_cast<size_t>(y) * static_cast<size_t>(img.width) + static_cast<size_t>(x)) *
                          4];
            p[0] = toByte(c.r);
            p[1] = toByte(c.g);
            p[2] = toByte(c.b);
            p[3] = toByte(c.a);
        }
    }
    return img;
}

bool writePng(const std::string& path, const Image& image, std::string& error) {
    const size_t need = static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4;
    if (image.width <= 0 || image.height <= 0 || image.rgba.size() != need) {
        error = "image has no pixels";
        return false;
    }
    if (!stbi_write_png(path.c_str(), image.width, image.height, 4, image.rgba.data(), image.width * 4)) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

int distinctColours(const Image& image, int limit) {
    std::set<uint32_t> seen;
    for (size_t i = 0; i + 3 < image.rgba.size(); i += 4) {
        uint32_t c = static_cast<uint32_t>(image.rgba[i]) | static_cast<uint32_t>(image.rgba[i + 1]) << 8 |
                     static_cast<uint32_t>(image.rgba[i + 2]) << 16;
        seen.insert(c);
        if (static_cast<int>(seen.size()) >= limit) break;
    }
    return static_cast<int>(seen.size());
}

}  // namespace platform
