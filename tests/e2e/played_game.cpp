// A game started by the platform's launcher in a real X window under Xvfb,
// playing the coded test pictures, with a player's hands on it.
#include "played_game.h"

namespace {

constexpr int centre_x = 320;
constexpr int centre_y = 240;
constexpr int pointer_offset = 100;  // the arm is centred on the pointer

}  // namespace

void PlayedGame::SetUp()
{
    if (!launcher.unavailable.empty())
        GTEST_SKIP() << launcher.name << ": " << launcher.unavailable;
    ASSERT_FALSE(folder.path.empty());
    ASSERT_TRUE(write_test_pictures(folder.path, pictures));
    server.emplace();
    ASSERT_TRUE(server->running()) << "Xvfb did not start";
}

void PlayedGame::TearDown()
{
    game.reset();
    if (!launcher.after_game.empty())
        run_command(launcher.after_game, launcher.environment);
}

std::map<std::string, std::string> PlayedGame::game_environment() const
{
    std::map<std::string, std::string> environment = launcher.environment;
    environment["DISPLAY"] = server->display_name;
    return environment;
}

void PlayedGame::launch(const std::vector<std::string>& arguments,
                        const std::map<std::string, std::string>& extra_environment)
{
    std::map<std::string, std::string> environment = game_environment();
    for (const auto& [name, value] : extra_environment)
        environment[name] = value;
    game.emplace(folder.path, game_command(launcher, arguments), environment);
}

void PlayedGame::start_game(const std::vector<std::string>& arguments)
{
    launch(arguments);
    ASSERT_TRUE(find_window(server->display, game_title, window)) << game->output();
    window.move_pointer(centre_x, centre_y);
    ASSERT_TRUE(locate_game_area(window)) << "no coded background in the window";
    // The pointer was placed before the game area was known: place it again.
    window.move_pointer(centre_x, centre_y);
    ASSERT_TRUE(wait_for_frame([](const FramePlacement& f) { return f.arm_x == centre_x - pointer_offset; },
                               centre_x - pointer_offset))
        << "no exact frame";
}

bool PlayedGame::wait_for_frame(const std::function<bool(const FramePlacement&)>& wanted,
                                std::optional<int> hidden_arm_x)
{
    return wait_until([&] {
        const std::optional<FramePlacement> frame = read_frame(window.screenshot(), pictures, hidden_arm_x);
        if (frame && wanted(*frame)) {
            shown = *frame;
            return true;
        }
        return false;
    });
}
