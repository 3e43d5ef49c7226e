#!/usr/bin/env bash
# Installs the native and the win32 build into temporary prefixes, checks
# what each installation holds, and builds and runs a host program against
# it: with find_package(qelvan32 CONFIG) natively and for win32 (run under
# Wine, configured with the installed toolchain file), and with pkg-config's
# flags natively; native hosts and tools run without LD_LIBRARY_PATH. The
# installed qelvan tool is run on the installed sample catalogue, its manual
# page rendered and its completion loaded; a native build configured with
# -DCMAKE_INSTALL_PREFIX is installed there and its tool run without --dir.
#
# Usage: tests/consumer/run.sh, after the native and win32 preset builds
# (build/native, build/win32; other build folders through QELVAN32_NATIVE_BUILD
# and QELVAN32_WIN32_BUILD). Exits non-zero when anything fails.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
native_build=${QELVAN32_NATIVE_BUILD:-build/native}
win32_build=${QELVAN32_WIN32_BUILD:-build/win32}
here=tests/consumer
fixture=$root/$here/fixture

work=$(mktemp -d "${TMPDIR:-/tmp}/qelvan32-consumer.XXXXXX")
cleanup() { rm -rf "$work"; if declare -F wine_stop > /dev/null; then wine_stop; fi; }
trap cleanup EXIT
failed=0
fail() { echo "FAILED: $*"; failed=$((failed + 1)); }
step() {  # step LOG COMMAND...: runs a command quietly, shows its log when it fails
  local log=$work/$1; shift
  "$@" > "$log" 2>&1 || { tail -30 "$log"; return 1; }
}
has() {  # has PREFIX PATH: the installation holds PATH
  [ -e "$1/$2" ] || { fail "$(basename "$1") install has no $2"; return 1; }
}
libdir_of() {  # the library folder a build installs to, relative to its prefix
  sed -n 's/^CMAKE_INSTALL_LIBDIR:[A-Z]*=//p' "$1/CMakeCache.txt"
}

# ---- native ----------------------------------------------------------------
echo "--- native: $native_build"
prefix=$work/native
if [ ! -f "$native_build/CMakeCache.txt" ]; then
  fail "no native build in $native_build (cmake --preset native && cmake --build --preset native)"
elif step install-native.log cmake --install "$native_build" --prefix "$prefix"; then
  lib=$(libdir_of "$native_build"); lib=${lib:-lib}
  for f in "$lib/libqelvan32.so" include/qelvan32.h "$lib/cmake/qelvan32/qelvan32Config.cmake" \
           "$lib/cmake/qelvan32/qelvan32ConfigVersion.cmake" "$lib/cmake/qelvan32/qelvan32Targets.cmake" \
           "$lib/pkgconfig/qelvan32.pc" etc/qelvan32/receiver.ini bin/qelvan \
           share/man/man1/qelvan.1 share/bash-completion/completions/qelvan; do
    has "$prefix" "$f" || true
  done
  # The development link names a versioned soname, which is installed too.
  soname=$(readelf -d "$prefix/$lib/libqelvan32.so" 2>/dev/null | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
  if [[ "$soname" =~ ^libqelvan32\.so\.[0-9]+$ ]]; then
    has "$prefix" "$lib/$soname" || true
    [ -L "$prefix/$lib/libqelvan32.so" ] || fail "$lib/libqelvan32.so is not a link to $soname"
  else
    fail "libqelvan32.so has no versioned soname (found '${soname}')"
  fi

  if step cmake-native.log cmake -S "$here" -B "$work/build-native" -DCMAKE_PREFIX_PATH="$prefix" &&
     step build-native.log cmake --build "$work/build-native"; then
    # Built from the package, the host runs without LD_LIBRARY_PATH.
    env -u LD_LIBRARY_PATH "$work/build-native/consumer" "$fixture" || fail "native consumer (find_package)"
  else
    fail "native consumer does not build with find_package(qelvan32)"
  fi

  flags=$(PKG_CONFIG_PATH="$prefix/$lib/pkgconfig" pkg-config --cflags --libs qelvan32) ||
    fail "pkg-config does not know qelvan32"
  # shellcheck disable=SC2086  # the flags are words
  if step pkg-config.log cc -Wall -Wextra "$here/consumer.c" $flags -o "$work/consumer-pc"; then
    # The .pc's flags carry the library folder as RPATH: no LD_LIBRARY_PATH.
    env -u LD_LIBRARY_PATH "$work/consumer-pc" "$fixture" || fail "native consumer (pkg-config)"
  else
    fail "native consumer does not build with pkg-config --cflags --libs qelvan32"
  fi

  if env -u LD_LIBRARY_PATH "$prefix/bin/qelvan" --dir "$prefix/etc/qelvan32" list --all > "$work/list-native.txt" 2>&1 &&
     [ "$(wc -l < "$work/list-native.txt")" -eq 21 ]; then
    echo "installed qelvan lists the installed sample catalogue"
  else
    fail "installed qelvan on the installed sample catalogue"; cat "$work/list-native.txt"
  fi

  # The manual page renders; the completion loads and completes a command.
  if ! MANWIDTH=80 man -l "$prefix/share/man/man1/qelvan.1" 2>&1 | grep -q 'EXIT STATUS'; then
    fail "man -l on the installed manual page"
  fi
  got=$(bash -c '. "$1"; COMP_WORDS=(qelvan ex); COMP_CWORD=1; _qelvan; echo "${COMPREPLY[*]}"' \
          _ "$prefix/share/bash-completion/completions/qelvan" 2>&1)
  [ "$got" = export ] || fail "the installed completion completes 'qelvan ex' to '$got'"
else
  fail "cmake --install $native_build"
fi

# ---- native, configured for a prefix of one's own -------------------------
# As the README shows: configured with -DCMAKE_INSTALL_PREFIX, the installed
# tool finds the installed sample catalogue without --dir, and a host built
# with pkg-config runs, neither with LD_LIBRARY_PATH.
echo "--- native, -DCMAKE_INSTALL_PREFIX"
own=$work/own
if step cmake-own.log cmake -S . -B "$work/build-own" -DCMAKE_INSTALL_PREFIX="$own" \
        -DCMAKE_BUILD_TYPE=Release -DQELVAN32_BUILD_TESTS=OFF &&
   step build-own.log cmake --build "$work/build-own" -j8 &&
   step install-own.log cmake --install "$work/build-own"; then
  if env -u LD_LIBRARY_PATH "$own/bin/qelvan" list --all > "$work/list-own.txt" 2>&1 &&
     [ "$(wc -l < "$work/list-own.txt")" -eq 21 ]; then
    echo "installed qelvan finds the catalogue in its own prefix"
  else
    fail "qelvan installed to its configured prefix, without --dir"; cat "$work/list-own.txt"
  fi
  lib=$(libdir_of "$work/build-own"); lib=${lib:-lib}
  flags=$(PKG_CONFIG_PATH="$own/$lib/pkgconfig" pkg-config --cflags --libs qelvan32)
  # shellcheck disable=SC2086  # the flags are words
  if step pkg-config-own.log cc -Wall -Wextra "$here/consumer.c" $flags -o "$work/consumer-own"; then
    env -u LD_LIBRARY_PATH "$work/consumer-own" "$fixture" || fail "consumer (pkg-config, own prefix)"
  else
    fail "consumer does not build with pkg-config in the own prefix"
  fi
else
  fail "configure, build and install with -DCMAKE_INSTALL_PREFIX=$own"
fi

# ---- win32 -------------------------------------------------------------------
echo "--- win32: $win32_build"
prefix=$work/win32
if [ ! -f "$win32_build/CMakeCache.txt" ]; then
  fail "no win32 build in $win32_build (cmake --preset win32 && cmake --build --preset win32)"
elif step install-win32.log cmake --install "$win32_build" --prefix "$prefix"; then
  lib=$(libdir_of "$win32_build"); lib=${lib:-lib}
  for f in bin/QELVAN32.DLL "$lib/libqelvan32.dll.a" "$lib/qelvan32.def" include/qelvan32.h \
           "$lib/cmake/qelvan32/qelvan32Config.cmake" bin/receiver.ini bin/qelvan.exe; do
    has "$prefix" "$f" || true
  done

  . scripts/wine-env.sh
  wine_start
  winpath() { local p=$1; printf 'Z:%s' "${p//\//\\}"; }  # Wine maps / to drive Z:
  # The installation's own toolchain file; it searches packages only under
  # the MinGW root, so the package folder is named directly.
  has "$prefix" "$lib/cmake/qelvan32/mingw-i686.cmake" || true
  if step cmake-win32.log cmake -S "$here" -B "$work/build-win32" \
          -DCMAKE_TOOLCHAIN_FILE="$prefix/$lib/cmake/qelvan32/mingw-i686.cmake" \
          -Dqelvan32_DIR="$prefix/$lib/cmake/qelvan32" &&
     step build-win32.log cmake --build "$work/build-win32"; then
    if wine "$work/build-win32/consumer.exe" "$(winpath "$fixture")" > "$work/wine-consumer.txt" 2>&1; then
      cat "$work/wine-consumer.txt"
    else
      fail "win32 consumer under Wine"; cat "$work/wine-consumer.txt"
    fi
  else
    fail "win32 consumer does not build with find_package(qelvan32)"
  fi

  # Installed, the tool finds the sample catalogue beside QELVAN32.DLL.
  if wine "$prefix/bin/qelvan.exe" list --all > "$work/list-win32.txt" 2>&1 &&
     [ "$(wc -l < "$work/list-win32.txt")" -eq 21 ]; then
    echo "installed qelvan.exe lists the catalogue beside QELVAN32.DLL"
  else
    fail "installed qelvan.exe without --dir"; cat "$work/list-win32.txt"
  fi
else
  fail "cmake --install $win32_build"
fi

echo
if [ "$failed" -ne 0 ]; then echo "consumer: $failed failure(s)"; exit 1; fi
echo "consumer: all passed"
