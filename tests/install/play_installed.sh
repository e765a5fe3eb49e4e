# Sourced by the install tests: has the end-to-end harness play the installed
# game and checks that every one of its cases ran and passed, none skipped.
# Usage: play_installed MENU_ENTRY INSTALLED_GAME_PLAY LOG
play_installed() {
  local entry=$1 play=$2 log=$3 cases passed
  cases=$("$play" --gtest_list_tests | grep -c '^  ')
  MORDAVEX_INSTALLED_ENTRY="$entry" "$play" >"$log" 2>&1 || { cat "$log"; fail "the installed game did not play"; }
  passed=$(grep -c "^\[       OK \]" "$log" || true)
  if grep -q '^\[  SKIPPED \]' "$log" || [ "$passed" -ne "$cases" ]; then
    cat "$log"; fail "$passed of the $cases play cases passed, the rest were skipped"
  fi
  echo "installed game, all $cases cases: from its menu entry, and as mordavex from an empty folder and from one with its own pictures"
}
