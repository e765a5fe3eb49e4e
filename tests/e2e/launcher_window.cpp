// What the kinds that show the game in a window of the test's X screen share.
#include "launcher_kind.h"

#include "x_harness.h"

#include <algorithm>

::testing::AssertionResult start_x_server(Session& session, int width, int height, OpenGL opengl)
{
    // emplace replaces any server the session already held. The server's constructor starts it,
    // and running() with failure says whether that worked and, if not, why.
    session.server.emplace(width, height, opengl);
    if (!session.server->running())
        return ::testing::AssertionFailure() << session.server->failure;
    return ::testing::AssertionSuccess();
}

void start_on_x(Session& session, const std::vector<std::string>& command, const Environment& environment)
{
    // The layers go in this order: the session's environment first, then DISPLAY for this server,
    // then the caller's variables. A caller can therefore override either of the first two,
    // DISPLAY included.
    Environment given = session.environment;
    given["DISPLAY"] = session.server->display_name;
    for (const auto& [name, value] : environment)
        given[name] = value;
    session.process.emplace(command, given, session.folder);
}

void fill_window_view(Session& session, GameView& view, const Capabilities& can, const WindowReports& reports,
                      const std::function<SplitOutput(const std::string&)>& split)
{
    // Every callback below holds the session by pointer, so the view may only be used while that
    // session lives.
    Session* s = &session;
    view.title = [s, reports] {
        return reports.title_of ? reports.title_of(s->window.title()) : s->window.title();
    };
    view.fits_its_window = [s] { return s->window.holds_game_area(); };
    view.screenshot = [s] { return s->window.screenshot(); };
    view.move_pointer = [s](int x, int y) { s->window.move_pointer(x, y); };
    const std::vector<std::string> keys = can.keys;
    view.key = [s, keys](const char* name, bool down) {
        // An empty key list allows every key. Otherwise a name missing from the list fails the
        // expectation, and && keeps it from being pressed at all.
        const bool pressable = keys.empty() || std::find(keys.begin(), keys.end(), name) != keys.end();
        EXPECT_TRUE(pressable && s->window.key(name, down)) << "cannot press the key '" << name << "'";
    };
    view.focus = [s](bool has_it) { s->window.focus(has_it); };
    const bool close_request = can.close_request;
    view.request_close = [s, close_request] {
        if (close_request)
            s->window.request_close();
        else
            ADD_FAILURE() << "this launcher has no close request to send";
    };
    view.wait_for_exit = [s, reports](std::chrono::milliseconds deadline) {
        // With no exit_of the process's own exit is awaited. With it, the exit is read from the
        // output instead: a value means the game exited with that status, and none leaves status
        // at -1 until the deadline.
        if (!reports.exit_of)
            return s->process->wait_for_exit(deadline);
        ExitResult result;
        wait_until(
            [&] {
                const std::optional<int> status = reports.exit_of(s->process->output());
                result.exited = status.has_value();
                result.status = status.value_or(-1);
                return result.exited;
            },
            deadline);
        return result;
    };
    view.output = [s, split] { return split_output(split, s->process->output()).game; };
    view.platform_output = [s, split] { return split_output(split, s->process->output()).platform; };
}

::testing::AssertionResult find_window_and_game(Session& session, GameView& view, bool a_browsers)
{
    ::testing::AssertionResult found = find_game_window(session.server->display, *session.process, session.window,
                                                        a_browsers);
    if (!found)
        return found;
    view.move_pointer(game_centre_x, game_centre_y);
    ::testing::AssertionResult located = locate_game_area(session.window);
    // When the game area is not found, the process's report goes with the failure to show what the
    // game was doing.
    if (!located)
        return located << "; " << session.process->report();
    return ::testing::AssertionSuccess();
}
