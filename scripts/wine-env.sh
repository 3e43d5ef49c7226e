# Sourced by the scripts that run Windows programs: a quiet Wine with a
# persistent server, so that each program starts in milliseconds. Call
# wine_stop when done: it stops the server only if wine_start started it,
# so a server that was already running (a caller's) is left alone.
export WINEDEBUG=-all
# The project's own prefix unless the caller names one: a user's ~/.wine may
# be a 32-bit prefix, in which the 64-bit DLL's tests cannot run.
export WINEPREFIX="${WINEPREFIX:-${HOME:-/root}/.wine-qelvan32}"
export WINEDLLOVERRIDES="mscoree,mshtml="   # no Mono/Gecko installer prompts
wine_start() {
  if pgrep -u "$(id -u)" -f wineserver > /dev/null; then qel_own_wineserver=no
  else qel_own_wineserver=yes; fi
  if [ ! -d "$WINEPREFIX/drive_c" ]; then
    echo "Creating the Wine prefix (first run only)..."
    WINEARCH=win64 wineboot -i > /tmp/qelvan32-wineboot.log 2>&1 < /dev/null || true
    # wineboot returns before the prefix is set up; wait for all of it.
    wineserver -w > /dev/null 2>&1 < /dev/null || true
  fi
  wineserver -p > /dev/null 2>&1 < /dev/null || true
  # Start Wine's background services now, with their output in a file, so
  # that no later program has to start them on a pipe a caller waits on.
  wine cmd /c exit > /tmp/qelvan32-wine-warmup.log 2>&1 < /dev/null || true
}
wine_stop() {
  [ "${qel_own_wineserver:-no}" = yes ] || return 0
  wineserver -k > /dev/null 2>&1 < /dev/null || true
}
# 64-bit programs run only in a 64-bit prefix (what wineboot makes by
# default, but a prefix made while only 32-bit Wine was installed is
# 32-bit). Says so and fails for a 32-bit prefix.
wine_check_win64() {
  if grep -q '^#arch=win32' "$WINEPREFIX/system.reg" 2> /dev/null; then
    echo "$WINEPREFIX is a 32-bit Wine prefix, where 64-bit programs cannot run:" \
         "set WINEPREFIX to a new folder (made 64-bit) and run again"
    return 1
  fi
}
