// What a page test pays for its browser: a headless Chromium started and ended for it, against a fresh browser context in one Chromium that keeps running.
#include "browser.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

namespace {

// Rounds run by each of the two loops when no ROUNDS argument is given.
constexpr int default_rounds = 10;

// Reads Clock once more and gives the gap as fractional milliseconds, so a sub-millisecond part is
// kept rather than truncated.
double milliseconds_since(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Takes its own copy, so sorting leaves the caller's samples in run order; with an even count it
// picks the upper middle, e.g. four values give the third smallest.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Finds the first "name":" in the reply and returns the text up to the next quote, so it serves
// only string values: {"targetId":"AB"} with name targetId gives AB. An absent key gives an empty
// string, which main checks.
std::string field(const std::string& json, const std::string& name)
{
    const std::string key = "\"" + name + "\":\"";
    const size_t at = json.find(key);
    if (at == std::string::npos)
        return {};
    const size_t start = at + key.size();
    return json.substr(start, json.find('"', start) - start);
}

}  // namespace

// Usage: browser_start_cost [ROUNDS]
int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::atoi(argv[1]) : default_rounds;
    std::vector<double> own_browser, own_browser_ending, fresh_context;
    for (int i = 0; i < rounds; ++i) {
        // The clock starts before the launch, so own_browser covers starting, one evaluation and
        // ending together.
        const auto start = Clock::now();
        // Held in an optional so the Browser can be destroyed at a chosen moment with reset, which
        // lets its ending be timed on its own.
        std::optional<Browser> browser(std::in_place, "about:blank");
        // A browser that reports running but cannot evaluate a script counts as no browser at all.
        if (!browser->running() || evaluate(*browser, "String(1 + 1)") != "2") {
            std::fprintf(stderr, "browser_start_cost: no browser: %s\n", browser->failure.c_str());
            return 1;
        }
        // own_browser_ending times only the reset below, and is also a part of the own_browser
        // total.
        const auto ending = Clock::now();
        browser.reset();
        own_browser_ending.push_back(milliseconds_since(ending));
        own_browser.push_back(milliseconds_since(start));
    }

    // A single browser serves every fresh-context round, and its start-up lies outside their
    // timing.
    Browser running("about:blank");
    if (!running.running()) {
        std::fprintf(stderr, "browser_start_cost: no browser: %s\n", running.failure.c_str());
        return 1;
    }
    for (int i = 0; i < rounds; ++i) {
        const auto start = Clock::now();
        // Each id feeds the next command: the context's id goes into createTarget, and the
        // target's id goes into attachToTarget.
        const std::string context = field(send_command(running, "Target.createBrowserContext", "{}", true),
                                          "browserContextId");
        const std::string target = field(
            send_command(running, "Target.createTarget",
                         "{\"url\":\"about:blank\",\"browserContextId\":" + json_string(context) + "}", true),
            "targetId");
        const std::string session = field(
            send_command(running, "Target.attachToTarget",
                         "{\"targetId\":" + json_string(target) + ",\"flatten\":true}", true),
            "sessionId");
        // field gives an empty string whenever a reply lacks its id, so any failed step ends the
        // run here.
        if (context.empty() || target.empty() || session.empty()) {
            std::fprintf(stderr, "browser_start_cost: Chromium made no context, tab or session\n");
            return 1;
        }
        // Disposal is inside the timed round, so contexts do not pile up across rounds; its reply
        // is not checked.
        send_command(running, "Target.disposeBrowserContext", "{\"browserContextId\":" + json_string(context) + "}",
                     true);
        fresh_context.push_back(milliseconds_since(start));
    }
    std::printf("a headless Chromium of its own, started, a page evaluated, ended: median %.0f ms of %d"
                " (its ending %.0f ms)\n",
                median(own_browser), rounds, median(own_browser_ending));
    std::printf("a fresh browser context and tab in one running Chromium, then disposed: median %.0f ms of %d\n",
                median(fresh_context), rounds);
    return 0;
}
