#!/usr/bin/env bash
# A page's program that calls an SDL function the page's SDL leaves out must
# not link: Emscripten would otherwise take that function from its own
# JavaScript imitation of SDL without a word. Builds the probe in the page's
# build folder and expects the link to fail, naming the function.
# Usage: js_sdl_link_test.sh WEB_BUILD_DIR
set -uo pipefail
build=${1:?"usage: $0 WEB_BUILD_DIR"}
missing=SDL_NumJoysticks
export NODE_PATH=/usr/share/nodejs
output=$(cmake --build "$build" --target web_link_probe 2>&1)
status=$?
if [ "$status" -eq 0 ]; then
  echo "$output"
  echo "js_sdl_link_test: the probe calling $missing linked: an SDL function came from somewhere else than the page's SDL" >&2
  exit 1
fi
if ! grep -q "undefined symbol: $missing\b" <<<"$output"; then
  echo "$output"
  echo "js_sdl_link_test: the probe's link failed, but not by naming $missing as undefined (output above)" >&2
  exit 1
fi
echo "the probe's link failed as it must: $(grep -m1 "undefined symbol: $missing" <<<"$output")"
