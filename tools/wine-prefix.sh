# Sourced by the scripts that run Windows programs under Wine.
#
# use_wine_prefix DIR [win32]: gives Wine a prefix of its own in DIR (inside
# the build tree, so that a run neither reads nor changes the user's ~/.wine)
# with the settings of the presets' emulator: no debug channels (which also
# silences the hint about a missing 32-bit Wine), no Mono or Gecko download.
# The prefix is made once, before the first test program runs (the test
# discovery), so that parallel Wine processes never race to create it; its
# Wine server stops when the script exits, whatever its outcome.
use_wine_prefix() {
  export WINEPREFIX="$1"
  if [ "${2:-}" = win32 ]; then
    export WINEARCH=win32
  fi
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml="
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    mkdir -p "$WINEPREFIX"
    wine wineboot --init >/dev/null 2>&1
    wineserver --wait
  fi
  # shellcheck disable=SC2064 # the prefix is fixed now
  trap "WINEPREFIX='$WINEPREFIX' wineserver --kill >/dev/null 2>&1 || true" EXIT
}
