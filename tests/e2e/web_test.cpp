// What only the browser's page shows: what it says when the run ends, or
// when the game cannot start.
#include "played_game.h"

#include <filesystem>

namespace {

std::string status_line(Browser& browser)
{
    return evaluate(browser, "document.getElementById('status').textContent");
}

TEST_F(PlayedGame, AfterEscapeThePageSaysTheRunHasEndedAndHowToPlayAgain)
{
    ASSERT_TRUE(start_game());
    tap(view, "Escape");
    ASSERT_TRUE(view.wait_for_exit(condition_deadline).exited);
    const std::string said = status_line(*browser);
    EXPECT_NE(said.find("The run has ended"), std::string::npos) << said;
    EXPECT_NE(said.find("Reload the page to play again"), std::string::npos) << said;
}

TEST_F(PlayedGame, AMissingPictureShowsItsLineOnThePage)
{
    std::filesystem::remove(folder.path + "/img/head.bmp");
    ASSERT_TRUE(launch());
    const ExitResult result = view.wait_for_exit(condition_deadline);
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(status_line(*browser), "mordavex: cannot load img/head.bmp: Couldn't open img/head.bmp");
    EXPECT_EQ(evaluate(*browser, "document.getElementById('status').className"), "error");
}

}  // namespace
