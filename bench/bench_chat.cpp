// Chat word filter and chat panel rebuild.
#include <benchmark/benchmark.h>

#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "game/GameWorld.h"
#include "game/appearance/QMChatHUD.h"
#include "game/appearance/QMChatNetwork.h"
#include "game/appearance/QMChatWordFilter.h"

namespace {

using game::appearance::QMChatWordFilter;

// Lines of 1-509 bytes: a third with banned terms, a quarter with combining marks.
std::vector<std::string> corpus() {
    // The literal is split after the escape because a hex escape takes in every hex digit that
    // follows, and the next letter, a, is one.
    const std::vector<std::string> plain = {"oi", "pessoal", "vamos", "na", "pra\xC3\xA7" "a", "corrida", "agora",
                                            "cuidado", "porrada", "voc\xC3\xAA", "moto", "123"};
    const std::vector<std::string> banned = {"porra", "FDP", "ot\xC3\xA1rio", "caralho"};
    // A fixed seed gives the same 512 lines in each run, so timings with different term counts
    // compare the same text.
    std::mt19937 rng(7);
    std::vector<std::string> out;
    for (int i = 0; i < 512; ++i) {
        // A target from 1 to 509 bytes. Words are added until it is reached, so the last one may
        // overshoot it.
        const std::size_t target = 1 + rng() % 509;
        std::string line;
        while (line.size() < target) {
            if (!line.empty()) line += ' ';
            line += plain[rng() % plain.size()];
            if (i % 4 == 0) line += "e\xCC\x81";
        }
        if (i % 3 == 0) line = banned[rng() % banned.size()] + " " + line;
        // The overshoot and the banned prefix can push a line past 509 bytes, and the cut may then
        // fall inside a multi-byte character. The loop below removes trailing continuation bytes
        // (bit pattern 10xxxxxx).
        line.resize(std::min<std::size_t>(line.size(), 509));
        while (!line.empty() && (static_cast<unsigned char>(line.back()) & 0xC0) == 0x80) line.pop_back();
        // With the continuation bytes gone, a lead byte may be left at the end. A line cut right
        // after C3 loses that byte here, so it does not end in half a character.
        if (!line.empty() && static_cast<unsigned char>(line.back()) >= 0xC0) line.pop_back();
        out.push_back(line);
    }
    return out;
}

// The filter's term list is static and outlives the benchmark, so a caller must pair this with
// withoutTerms() and the same count. The counter is read after the addition.
void withTerms(benchmark::State& state, int extra) {
    std::vector<std::optional<std::string>> added;
    for (int i = 0; i < extra; ++i) added.emplace_back("termo" + std::to_string(i));
    QMChatWordFilter::Add(added);
    state.counters["terms"] = static_cast<double>(QMChatWordFilter::Terms().size());
}
// Rebuilds the same names, termo0 up to extra - 1, to take out exactly what withTerms() put in.
void withoutTerms(int extra) {
    std::vector<std::optional<std::string>> added;
    for (int i = 0; i < extra; ++i) added.emplace_back("termo" + std::to_string(i));
    QMChatWordFilter::Remove(added);
}

void BM_Sanitize(benchmark::State& state) {
    const auto lines = corpus();
    const int extra = static_cast<int>(state.range(0));
    withTerms(state, extra);
    std::size_t i = 0;
    // Cycles through the corpus, so a long run mixes short, long, plain and banned lines instead
    // of timing a single one.
    for (auto _ : state) benchmark::DoNotOptimize(QMChatWordFilter::Sanitize(lines[i++ % lines.size()]));
    state.SetItemsProcessed(state.iterations());
    withoutTerms(extra);
}
BENCHMARK(BM_Sanitize)->Arg(0)->Arg(985);

void BM_ContainsBanned(benchmark::State& state) {
    const auto lines = corpus();
    const int extra = static_cast<int>(state.range(0));
    withTerms(state, extra);
    std::size_t i = 0;
    std::optional<std::string> term;
    // One optional serves all the calls, which keeps its construction out of the timed loop.
    for (auto _ : state) benchmark::DoNotOptimize(QMChatWordFilter::ContainsBanned(lines[i++ % lines.size()], &term));
    state.SetItemsProcessed(state.iterations());
    withoutTerms(extra);
}
BENCHMARK(BM_ContainsBanned)->Arg(0)->Arg(985);

// One rebuild of a panel showing 100 rows of 509 bytes.
void BM_PanelRebuild(benchmark::State& state) {
    engine::TypeRegistry reg;
    game::registerAllTypes(reg);
    engine::World world(engine::WorldDesc{.registry = &reg, .contentDir = GARUPA_CONTENT_DIR, .echoLog = false});
    game::setUpGameWorld(world);
    std::ifstream in(std::string(GARUPA_CONTENT_DIR) + "/scenes/gameplay.json");
    const engine::Json gameplay = engine::Json::parse(in);
    engine::Json scene = engine::Json::object();
    scene["objects"] = engine::Json::array();
    // Copies just the two chat objects out of the gameplay scene, so the world holds little
    // besides the panel under test.
    for (const auto& o : gameplay["objects"])
        if (o["name"] == "Chat" || o["name"] == "ChatHUD") scene["objects"].push_back(o);
    if (!world.scenes().loadSceneFromJson(scene, "bench")) return state.SkipWithError("scene did not load");
    // One frame runs before the chat objects are looked up.
    world.step(1.0f / 60.0f);
    auto* chat = game::appearance::QMChatNetwork::Instance(world);
    auto* hud = world.find("ChatHUD")->getComponent<game::appearance::QMChatHUD>();
    if (!chat || !hud) return state.SkipWithError("chat objects missing");
    const auto lines = corpus();
    for (int i = 0; i < 100; ++i) {
        game::appearance::QMChatMessageNet m;
        m.Sender = net::FixedText<61>("Jogador" + std::to_string(i));
        // Each body fills the 509 bytes of its field with one letter: row 0 is all a, row 27 all
        // b.
        m.Body = net::FixedText<509>(std::string(509, 'a' + static_cast<char>(i % 26)));
        chat->Messages.add(m);
    }
    // The refresh is called directly, without stepping the world, so the rest of a frame is not in
    // the figure.
    for (auto _ : state) hud->RefreshFromNetworkList();
    state.counters["rows"] = static_cast<double>(hud->activeRows().size());
}
BENCHMARK(BM_PanelRebuild)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
