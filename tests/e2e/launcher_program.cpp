// The `program` kind: the native game, a program in a window of the test's
// X screen, run in one of a few ways (`program_ways`).
#include "launcher_kind.h"

#include "x_harness.h"

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace {

// What a program's driver keeps: how it is run.
struct ProgramData {
    std::vector<std::string> command;
    Environment environment;
    OpenGL opengl;  // SDL2 draws with it when the player asks; classic SDL never does
};

// What a way of running the program works out from the settings.
struct ProgramRun {
    std::vector<std::string> command;
    Environment environment;
    ProgramFacts facts;
    std::string unavailable;
};

// Played in a bare root: `enter_root` is a script that plays it chrooted in
// `runtime_root`, with its folder seen there as /build/game (see
// in_bare_root.sh): nothing of this machine's can stand in for what the
// root lacks.
void run_in_bare_root(const Settings& settings, ProgramRun& run)
{
    const std::string game = setting(settings, "game");
    const std::string runtime_root = run.facts.runtime_root;
    run.command = {setting(settings, "enter_root"), runtime_root, game};
    // There, the game's folder is the root's /build/game.
    const std::filesystem::path game_folder = std::filesystem::path(game).parent_path();
    const std::filesystem::path sdl_in_game_folder =
        std::filesystem::path(run.facts.sdl_folder).lexically_relative(game_folder);
    if (run.facts.sdl_folder != runtime_root && !sdl_in_game_folder.empty() && *sdl_in_game_folder.begin() != "..") {
        std::filesystem::path sdl_in_root = std::filesystem::weakly_canonical(runtime_root) / "build/game";
        if (sdl_in_game_folder != ".")
            sdl_in_root /= sdl_in_game_folder;
        run.facts.sdl_folder = sdl_in_root.string();
    }
}

// Another architecture's build: through `emulator` (qemu's user mode), with
// `runtime_root`'s libraries.
void run_emulated(const Settings& settings, ProgramRun& run)
{
    run.command = {setting(settings, "emulator"), setting(settings, "game")};
    run.environment["QEMU_LD_PREFIX"] = run.facts.runtime_root;
}

// Another release's build: through `runtime_root`'s own loader, in
// `library_dir` (the root's multiarch folder), with that root's libraries.
void run_on_roots_loader(const Settings& settings, ProgramRun& run)
{
    const std::string libraries = run.facts.runtime_root + "/" + setting(settings, "library_dir");
    std::string loader;
    if (std::filesystem::is_directory(libraries)) {
        for (const auto& file : std::filesystem::directory_iterator(libraries)) {
            const std::string file_name = file.path().filename().string();
            if (file_name.rfind("ld-linux", 0) == 0 && !file.is_symlink())
                loader = file.path().string();
        }
    }
    if (loader.empty())
        run.unavailable = "no loader in '" + libraries + "' (library_dir in the platform file)";
    // The loader's list of folders is split at each ':', which no folder
    // of it can hold.
    if (libraries.find(':') != std::string::npos)
        run.unavailable = "the root's libraries lie in '" + libraries + "', whose ':' the loader's --library-path "
                          "would split: move the test tree to a folder without one";
    // libpulse finds its private library by a RUNPATH, which names a folder
    // of this machine's, not the root's: the root's is named here.
    run.command = {loader, "--library-path", libraries + ":" + libraries + "/pulseaudio", setting(settings, "game")};
    // Mesa's drivers from the root too, should a player ask SDL2 for OpenGL.
    run.environment["LIBGL_DRIVERS_PATH"] = libraries + "/dri";
}

// The ways a program is run with a runtime root, each by the setting that
// asks for it; a platform file gives at most one.
struct ProgramWay {
    const char* setting;
    void (*run)(const Settings& settings, ProgramRun& run);
};
const std::vector<ProgramWay> program_ways{
    {"enter_root", run_in_bare_root},
    {"emulator", run_emulated},
    {"library_dir", run_on_roots_loader},
};

}  // namespace

// A program in a window of the test's X server. Settings:
//   library_path  a folder given to it as LD_LIBRARY_PATH (sdl12-compat's, say)
//   sdl           "sdl12-compat" when its SDL 1.2 plays over SDL2; classic SDL else
//   sdl_folder    the folder its SDL 1.2 must come from; the runtime root's when it has one
//   runtime_root  a Debian root whose libraries it runs with, in the way
//                 one of `program_ways` settings names; without one, the
//                 program runs as it is, on this machine's libraries
Launcher make_program_launcher(const Settings& settings)
{
    Launcher launcher;
    ProgramRun run;
    run.facts.sdl_over_sdl2 = setting(settings, "sdl") == "sdl12-compat";
    run.facts.runtime_root = setting(settings, "runtime_root");
    run.facts.sdl_folder = setting(settings, "sdl_folder");
    if (run.facts.sdl_folder.empty())
        run.facts.sdl_folder = run.facts.runtime_root;
    run.command = {setting(settings, "game")};
    const std::string library_path = setting(settings, "library_path");
    if (!library_path.empty()) {
        run.environment["LD_LIBRARY_PATH"] = library_path;
        if (!std::filesystem::is_directory(library_path))
            run.unavailable = "no folder '" + library_path + "' for the game's libraries";
    }
    std::vector<const ProgramWay*> asked;
    for (const ProgramWay& way : program_ways) {
        if (!setting(settings, way.setting).empty())
            asked.push_back(&way);
    }
    if (asked.size() > 1) {
        run.unavailable = std::string("the platform file asks for two ways to run the program: ") +
                          asked[0]->setting + " and " + asked[1]->setting;
    } else if (run.facts.runtime_root.empty() != asked.empty()) {
        run.unavailable = asked.empty() ? "a runtime root with no way to run the program in it (one of "
                                          "enter_root, emulator, library_dir in the platform file)"
                                        : std::string("no runtime_root for ") + asked[0]->setting +
                                              " in the platform file";
    } else if (!run.facts.runtime_root.empty() && !std::filesystem::exists(run.facts.runtime_root + "/usr/lib")) {
        run.unavailable =
            "no runtime root at '" + run.facts.runtime_root + "' (this platform's build fixture makes it)";
    } else if (!asked.empty()) {
        asked[0]->run(settings, run);
    }
#if defined(__SANITIZE_ADDRESS__)
    // SDL2 under sdl12-compat may load Mesa's driver and unload it before
    // the leak check, so Mesa's leftovers can no longer be told from
    // ours by name. Leaks are checked on classic SDL, which runs the same
    // game code; here AddressSanitizer and UBSan still check every access.
    if (run.facts.sdl_over_sdl2) {
        const char* options = std::getenv("ASAN_OPTIONS");
        run.environment["ASAN_OPTIONS"] = std::string(options != nullptr ? options : "") + ":detect_leaks=0";
    }
#endif
    launcher.unavailable = run.unavailable;
    launcher.offers.program = run.facts;
    const auto data = std::make_shared<const ProgramData>(ProgramData{
        run.command, run.environment, run.facts.sdl_over_sdl2 ? OpenGL::offered : OpenGL::left_out});
    const Capabilities can = launcher.can;
    launcher.driver.ready = [data](Session& session) {
        session.environment = data->environment;
        return start_x_server(session, desktop_screen_width, desktop_screen_height, data->opengl);
    };
    launcher.driver.start = [data, can](Session& session, const Environment& given, GameView& view) {
        start_on_x(session, data->command, given);
        fill_window_view(session, view, can, {}, {});
        return ::testing::AssertionSuccess();
    };
    launcher.driver.show = [](Session& session, GameView& view) { return find_window_and_game(session, view, false); };
    return launcher;
}
