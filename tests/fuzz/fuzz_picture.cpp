// libFuzzer target: arbitrary bytes as one of the five picture files, read
// through the game's own loading path, then one frame of the scene drawn.
//
// Input: the first byte picks the picture (modulo five), the rest is the file.
#include "bitmap_file.h"
#include "game.h"
#include "scene.h"
#include "table.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr size_t picture_count = std::size(picture_paths);

SDL_Surface* screen = nullptr;
std::string folder;

void remove_folder() { std::filesystem::remove_all(folder); }
// Small valid pictures stand for the four that are not being fuzzed: they
// keep each run cheap, and the layout does not care about picture sizes.
constexpr int stand_in_size = 8;
std::vector<uint8_t> stand_in;

void write_bytes(const char* path, const uint8_t* data, size_t size)
{
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr)
        std::abort();
    std::fwrite(data, 1, size, file);
    std::fclose(file);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Play in a folder of our own holding small valid pictures.
    folder = (std::filesystem::temp_directory_path() / "mordavex-fuzz-XXXXXX").string();
    if (mkdtemp(folder.data()) == nullptr)
        std::abort();
    std::atexit(remove_folder);
    std::filesystem::create_directory(folder + "/img");
    Picture picture = make_picture(stand_in_size, stand_in_size, Rgb{0, 255, 0});
    picture.at(3, 3) = Rgb{200, 100, 50};
    stand_in = encode_bmp24(picture);
    std::filesystem::current_path(folder);
    for (const char* path : picture_paths)
        write_bytes(path, stand_in.data(), stand_in.size());

    setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
        std::abort();
    screen = SDL_SetVideoMode(window_width, window_height, 32, 0);
    if (screen == nullptr)
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const size_t picked = data[0] % picture_count;
    write_bytes(picture_paths[picked], data + 1, size - 1);

    GameState state;
    state.screen = screen;
    if (load_sprites(state)) {
        start_play(state);
        update_table(state);
        draw_scene(state);
        state.arm_rect.x = -100;
        state.arm_rect.y = 380;
        draw_scene(state);
        free_sprites(state);
    }

    write_bytes(picture_paths[picked], stand_in.data(), stand_in.size());
    return 0;
}
