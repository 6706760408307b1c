// WAV reader: any input decodes or is refused without reading past it; a decoded clip encodes to
// a file that decodes to the same clip (to 16-bit precision).

#include <cmath>
#include <cstdlib>

#include "engine/audio/Audio.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto clip = engine::decodeWav("fuzz", {data, size});
    if (!clip) return 0;
    if (clip->channels < 1 || clip->sampleRate < 1) std::abort();
    const auto bytes = engine::encodeWav(*clip);
    const auto again = engine::decodeWav("again", bytes);
    if (!again || again->channels != clip->channels || again->sampleRate != clip->sampleRate) std::abort();
    if (again->samples.size() != clip->samples.size()) std::abort();
    for (std::size_t i = 0; i < clip->samples.size(); ++i)
        if (!(std::fabs(again->samples[i] - clip->samples[i]) <= 1.5f / 32767.0f)) std::abort();
    return 0;
}
