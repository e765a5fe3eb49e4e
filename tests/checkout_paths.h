// Where this checkout and its build keep what the tests read or run.
#pragma once

// The values live in a file the build writes (checkout_paths.cpp in the
// build tree), so that in another clone only that small file compiles anew:
// every other file compiles the same from any folder, and ccache has it.
extern const char* const shipped_img_dir;         // the sources' img/
extern const char* const web_sources_dir;         // the sources' web/, the page's build tools among them
extern const char* const shared_browser_program;  // the tool that starts a page platform's shared Chromium
