// What one frame of the game costs, against one plain copy of a whole frame.
//
// Run from anywhere: it plays in the repository, with the shipped pictures,
// on SDL's dummy video driver and a 32-bit 640x480 screen, like a desktop's.
#include "game.h"
#include "scene.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int screen_depth = 32;
constexpr size_t frame_bytes = size_t{window_width} * window_height * 4;

GameState state;

bool start_scene()
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    std::filesystem::current_path(REPOSITORY_DIR);
    if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_VIDEO) != 0)
        return false;
    state.screen = SDL_SetVideoMode(window_width, window_height, screen_depth, 0);
    if (state.screen == nullptr || !load_sprites(state))
        return false;
    start_play(state);
    return true;
}

// A frame's whole work but the pause: events on an empty queue, arm, table,
// drawing, present. The pointer is left where SDL put it; the table stands.
void whole_frame(benchmark::State& run)
{
    for (auto _ : run) {
        run_frame(state);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(whole_frame)->Name("frame_work");

void plain_copy(benchmark::State& run)
{
    std::vector<unsigned char> from(frame_bytes, 1);
    std::vector<unsigned char> to(frame_bytes);
    for (auto _ : run) {
        std::memcpy(to.data(), from.data(), frame_bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(plain_copy)->Name("plain_copy");

// Prints as usual, and keeps each benchmark's time for the ratio: the
// median when runs are repeated, else the single run.
struct RatioReporter : benchmark::ConsoleReporter {
    std::map<std::string, double> nanoseconds;
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.aggregate_name.empty() || run.aggregate_name == "median")
                nanoseconds[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (!start_scene()) {
        std::fprintf(stderr, "frame_benchmark: cannot set up the scene: %s\n", SDL_GetError());
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (reporter.nanoseconds.count("frame_work") && reporter.nanoseconds.count("plain_copy"))
        std::printf("frame_work / plain_copy = %.2f\n",
                    reporter.nanoseconds["frame_work"] / reporter.nanoseconds["plain_copy"]);
    free_sprites(state);
    SDL_Quit();
    return 0;
}
