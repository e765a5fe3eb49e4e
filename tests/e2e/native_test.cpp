// What only the native Linux build shows: its exact window, the SDL it
// loaded, signals, and a display that goes away.
#include "played_game.h"

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>

namespace {

// A program of this machine's kind, on an SDL 1.2 it was started on; a
// launcher that plays none skips.
class NativeGame : public PlayedGame {
protected:
    std::string lacks() const override { return launcher.offers.program ? "" : "plays no native program"; }
};

// The path of the first file in the process's memory map whose path holds
// one of `names`; empty when none does.
std::string loaded_library(pid_t pid, const std::vector<std::string>& names)
{
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::string line;
    while (std::getline(maps, line)) {
        const size_t path = line.find('/');
        if (path == std::string::npos)
            continue;
        for (const std::string& name : names) {
            if (line.find(name, path) != std::string::npos)
                return line.substr(path);
        }
    }
    return {};
}

TEST_F(NativeGame, WindowIsExactlyTheGame)
{
    ASSERT_TRUE(start_game());
    EXPECT_EQ(window.width, game_width);
    EXPECT_EQ(window.height, game_height);
    EXPECT_EQ(window.root_x, window.window_x) << "the game fills its window";
    EXPECT_EQ(window.root_y, window.window_y);
}

TEST_F(NativeGame, RunsOnTheSdlItWasStartedOn)
{
    ASSERT_TRUE(start_game());
    const std::string sdl = loaded_library(game->pid, {"libSDL-1.2.so"});
    ASSERT_FALSE(sdl.empty()) << "no SDL 1.2 in the game's memory map";
    // SDL2, which sdl12-compat plays over and classic SDL never loads.
    const std::string sdl2 = loaded_library(game->pid, {"libSDL2-2.0.so"});
    EXPECT_EQ(!sdl2.empty(), launcher.offers.program->sdl_over_sdl2) << "loaded " << sdl << (sdl2.empty() ? "" : " and " + sdl2);
    if (!launcher.offers.program->sdl_folder.empty()) {
        const std::string folder = std::filesystem::weakly_canonical(launcher.offers.program->sdl_folder).string() + "/";
        EXPECT_EQ(sdl.rfind(folder, 0), 0u) << "not the SDL 1.2 of " << folder << ": " << sdl;
    }
}

// The shared libraries a process has loaded, by their paths.
std::vector<std::string> loaded_libraries(pid_t pid)
{
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::vector<std::string> libraries;
    std::string line;
    while (std::getline(maps, line)) {
        const size_t path = line.find('/');
        if (path == std::string::npos)
            continue;
        const std::string file = line.substr(path);
        const std::string name = std::filesystem::path(file).filename().string();
        const bool shared_library = name.size() > 3 && (name.compare(name.size() - 3, 3, ".so") == 0 ||
                                                         name.find(".so.") != std::string::npos);
        if (shared_library && std::find(libraries.begin(), libraries.end(), file) == libraries.end())
            libraries.push_back(file);
    }
    return libraries;
}

// A game given a root of another release or architecture runs on that
// root's libraries alone, its SDL apart: none of this machine's may fill
// in for one the root lacks.
TEST_F(NativeGame, LoadsNoLibraryFromOutsideItsRoot)
{
    if (launcher.offers.program->runtime_root.empty())
        GTEST_SKIP() << "the game runs on this machine's own libraries";
    ASSERT_TRUE(start_game());
    const std::string root = std::filesystem::weakly_canonical(launcher.offers.program->runtime_root).string() + "/";
    const std::string sdl_folder =
        launcher.offers.program->sdl_folder.empty() ? root : std::filesystem::weakly_canonical(launcher.offers.program->sdl_folder).string() + "/";
    const std::vector<std::string> libraries = loaded_libraries(game->pid);
    EXPECT_FALSE(libraries.empty()) << "no shared library in the game's memory map";
    for (const std::string& library : libraries)
        EXPECT_TRUE(library.rfind(root, 0) == 0 || library.rfind(sdl_folder, 0) == 0)
            << library << " is neither the root's (" << root << ") nor from " << sdl_folder;
}

// The libraries that mean an accelerated renderer presents the window: Mesa's
// GL and its software rasteriser.
std::string accelerated_renderer_library(pid_t pid)
{
    return loaded_library(pid, {"libGLX_mesa", "libEGL_mesa", "_dri.so", "libLLVM", "libgallium"});
}

TEST_F(NativeGame, PresentsWithoutAnAcceleratedRenderer)
{
    ASSERT_TRUE(start_game());
    EXPECT_EQ(accelerated_renderer_library(game->pid), "");
}

// sdl12-compat follows a player who asks for SDL2's OpenGL renderer; classic
// SDL reads no such settings and plays as ever.
TEST_F(NativeGame, PlayersOwnPresentationSettingsWin)
{
    // The frames stay exact that way too.
    ASSERT_TRUE(start_game({{"SDL_RENDER_DRIVER", "opengl"}, {"SDL_FRAMEBUFFER_ACCELERATION", "1"}}));
    if (launcher.offers.program->sdl_over_sdl2)
        EXPECT_NE(accelerated_renderer_library(game->pid), "") << "the player asked for SDL2's OpenGL renderer";
    else
        EXPECT_EQ(accelerated_renderer_library(game->pid), "");
}

TEST_F(NativeGame, LostDisplayEndsTheGameAtOnce)
{
    ASSERT_TRUE(start_game());
    server->kill_now();
    // Xlib reports the broken connection to the display on stderr and exits
    // with status 1: no hang, no spinning on a dead socket, no core dump. A
    // hang never ends, so the wait has a busy machine's room, as any has.
    const ExitResult result = game->wait_for_exit(condition_deadline);
    ASSERT_TRUE(result.exited) << "the game " << describe(result) << " (its end waited for "
                               << seconds_text(condition_deadline) << " from the display's end)";
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(game->output().find(server->display_name), std::string::npos) << game->output();
}

class SignalledGame : public NativeGame, public ::testing::WithParamInterface<int> {};

TEST_P(SignalledGame, EndsWithStatusZeroAndPrintsNothing)
{
    ASSERT_TRUE(start_game());
    kill(game->pid, GetParam());
    const ExitResult result = game->wait_for_exit();
    EXPECT_TRUE(result.exited) << "the game " << describe(result);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(game->output(), "");
}

INSTANTIATE_TEST_SUITE_P(Player, SignalledGame, ::testing::Values(SIGTERM, SIGINT),
                         [](const auto& info) { return std::string(info.param == SIGTERM ? "SIGTERM" : "SIGINT"); });

}  // namespace
