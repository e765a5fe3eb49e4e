// A game that cannot start says why on one line and ends with status 1.
#include "game.h"
#include "scene.h"
#include "sdl_fixture.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include <sys/resource.h>

namespace {

// Each runs in a child process: the game under test starts and stops SDL itself.
// The child builds its own fixture and leaves through exit(), which skips
// destructors, so it removes its folder itself.
class StartUp : public ::testing::Test {
protected:
    [[noreturn]] void exit_with(int status)
    {
        std::filesystem::remove_all(folder.path);
        std::exit(status);
    }

    void SetUp() override
    {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        ASSERT_TRUE(write_test_pictures(folder.path, make_test_pictures()));
    }
    TempFolder folder;
};

TEST_F(StartUp, VideoDriverThatCannotStart)
{
    EXPECT_EXIT(
        {
            setenv("SDL_VIDEODRIVER", "no_such_driver", 1);
            WorkingDirectory in(folder.path);
            exit_with(run_game());
        },
        ::testing::ExitedWithCode(1), "^mordavex: cannot start SDL: .+\n$");
}

struct BadPicture {
    const char* file;  // as the game reads it, under its working folder
    std::optional<std::string_view> contents;  // none: the file is missing
    const char* reason;
};

void PrintTo(const BadPicture& c, std::ostream* out) { *out << c.file; }

using namespace std::string_view_literals;
constexpr std::string_view unsupported_pixel_size =
    "BM7\x01\xfe\x00\x00\x00\x00+\x00\x00\x00" "6\x00\x00\x00\xcf\xff" "0\x00\x00\x00" "4\x00\x00\x00" "8\x01\xfe\x00"
    "\x00\x00\x00+\x00\x00\x00" "6\x00\x00\x00\xcf\xff" "0\x00\x00\x00" "4\x00\x00\x00" "8\x00\x84\x00\x00\x00\x88"
    "\x00\x00\x00\x00\x00"sv;

class BrokenPicture : public StartUp, public ::testing::WithParamInterface<BadPicture> {};

TEST_P(BrokenPicture, NamesTheFileAndTheReason)
{
    const BadPicture bad = GetParam();
    const std::string path = folder.path + "/" + bad.file;
    std::remove(path.c_str());
    if (bad.contents)
        std::ofstream(path, std::ios::binary) << *bad.contents;

    const std::string expected = std::string("^mordavex: cannot load ") + bad.file + ": " + bad.reason + "\n$";
    EXPECT_EXIT(
        {
            setenv("SDL_VIDEODRIVER", "dummy", 1);
            WorkingDirectory in(folder.path);
            exit_with(run_game());
        },
        ::testing::ExitedWithCode(1), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, BrokenPicture,
    ::testing::Values(BadPicture{background_path, std::nullopt, "Couldn't open .+"},
                      BadPicture{arm_path, std::nullopt, "Couldn't open .+"},
                      BadPicture{head_path, std::nullopt, "Couldn't open .+"},
                      BadPicture{table_path, std::nullopt, "Couldn't open .+"},
                      BadPicture{table_smashed_path, std::nullopt, "Couldn't open .+"},
                      BadPicture{arm_path, "GIF89a this is no bitmap", ".+"},
                      BadPicture{table_path, "BM\x36\x10\x0e\x00", ".*"},
                      // A header SDL takes, for a picture that crashed the first frame: its bit
                      // count is 65025, which SDL keeps as one bit in 193-byte pixels, pitch 0.
                      BadPicture{background_path, unsupported_pixel_size, "a bitmap header SDL cannot draw from"}),
    [](const auto& info) {
        const std::string name = std::filesystem::path(info.param.file).stem().string();
        return name + (info.param.contents ? "Corrupt" + std::to_string(info.index) : std::string("Missing"));
    });

// With the address space capped just above what the process already has, and
// the last of it taken, SDL cannot allocate the window's pixels and
// SDL_SetVideoMode fails for real.
int open_window_with_memory_capped()
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (!start_sdl())
        return 3;
    long pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    const rlim_t in_use = static_cast<rlim_t>(pages) * 4096;
    rlimit cap;
    cap.rlim_cur = cap.rlim_max = in_use + 64 * 1024;
    setrlimit(RLIMIT_AS, &cap);
    // Chained together, so the compiler cannot drop them as unused.
    void** taken = nullptr;
    while (void** block = static_cast<void**>(std::malloc(1024))) {
        *block = taken;
        taken = block;
    }
    GameState state;
    return open_window(state) ? 0 : 1;
}

TEST_F(StartUp, WindowThatCannotOpen)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer's allocator ends the process instead of failing an allocation";
#endif
    // The folder goes first: once memory is capped there is none to remove it with.
    EXPECT_EXIT((std::filesystem::remove_all(folder.path), std::exit(open_window_with_memory_capped())),
                ::testing::ExitedWithCode(1),
                "^mordavex: cannot open the window: .+\n$");
}

}  // namespace
