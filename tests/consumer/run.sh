#!/usr/bin/env bash
# Installs the native, the win32 and the win64 build into temporary
# prefixes, checks what each installation holds, and builds and runs a host
# program against it: with find_package(qelvan32 CONFIG) natively and for
# win32 and win64 (run under Wine, configured with the installed toolchain
# file), and with pkg-config's flags natively; native hosts and tools run
# without LD_LIBRARY_PATH. The installed qelvan tool is run on the installed
# default catalogue (real receiver names), its manual page rendered and its
# completion loaded, and natively the installed Python package is run on the
# fixture and a site log; a native build
# configured with -DCMAKE_INSTALL_PREFIX is installed there and its tool run
# without --dir.
#
# Usage: tests/consumer/run.sh, after the native, win32 and win64 preset
# builds (build/native, build/win32, build/win64; other build folders through
# QELVAN32_NATIVE_BUILD, QELVAN32_WIN32_BUILD and QELVAN32_WIN64_BUILD).
# Exits non-zero when anything fails.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
native_build=${QELVAN32_NATIVE_BUILD:-build/native}
win32_build=${QELVAN32_WIN32_BUILD:-build/win32}
win64_build=${QELVAN32_WIN64_BUILD:-build/win64}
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

  # The installed Python package finds the installed library by itself: no
  # environment, only the package's folder on the search path.
  package=$(find "$prefix" -path '*/qelvan32/_installed.py' -print -quit)
  py=python3; [ -x /usr/bin/python3 ] && py=/usr/bin/python3
  if [ -z "$package" ]; then
    fail "the native install has no Python package qelvan32"
  elif env -u QELVAN32_LIBRARY -u LD_LIBRARY_PATH "$py" -I -c '
import sys
sys.path.insert(0, sys.argv[1])
import qelvan32
assert qelvan32.library_path.startswith(sys.argv[3]), qelvan32.library_path
assert qelvan32.load(sys.argv[2]) == 0
r = qelvan32.find("h1")
assert (r.name, r.id, r.parms[0]) == ("Host1", 1, 0.5), r
assert qelvan32.by_id(2).enabled is False
assert [a.text for a in qelvan32.aliases(1)] == ["H 1"]
assert qelvan32.blue_book(1).ngs_code == "007"
# The tool'"'"'s documents, through the installed tool library.
doc = qelvan32.sitelog(sys.argv[4])
assert doc["summary"]["logs"] == 1, doc
print("installed Python package: ok")
 ' "$(dirname "$(dirname "$package")")" "$fixture" "$prefix/" "$root/tests/data/sitelogs/fyha_20161220.log"; then :
  else
    fail "the installed Python package"
  fi

  if env -u LD_LIBRARY_PATH "$prefix/bin/qelvan" --dir "$prefix/etc/qelvan32" find 'LEICA GR50' > "$work/list-native.txt" 2>&1; then
    echo "installed qelvan finds a real receiver in the installed default catalogue"
  else
    fail "installed qelvan on the installed default catalogue"; cat "$work/list-native.txt"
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
# tool finds the installed default catalogue without --dir, and a host built
# with pkg-config runs, neither with LD_LIBRARY_PATH.
echo "--- native, -DCMAKE_INSTALL_PREFIX"
own=$work/own
if step cmake-own.log cmake -S . -B "$work/build-own" -DCMAKE_INSTALL_PREFIX="$own" \
        -DCMAKE_BUILD_TYPE=Release -DQELVAN32_BUILD_TESTS=OFF &&
   step build-own.log cmake --build "$work/build-own" -j8 &&
   step install-own.log cmake --install "$work/build-own"; then
  if env -u LD_LIBRARY_PATH "$own/bin/qelvan" find 'LEICA GR50' > "$work/list-own.txt" 2>&1; then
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

# ---- win32 and win64 ------------------------------------------------------------
winpath() { local p=$1; printf 'Z:%s' "${p//\//\\}"; }  # Wine maps / to drive Z:
windows() {  # windows NAME BUILD TOOLCHAIN: one Windows build, installed and used
  local name=$1 build=$2 toolchain=$3
  echo "--- $name: $build"
  local prefix=$work/$name
  if [ ! -f "$build/CMakeCache.txt" ]; then
    fail "no $name build in $build (cmake --preset $name && cmake --build --preset $name)"
    return
  fi
  if ! step "install-$name.log" cmake --install "$build" --prefix "$prefix"; then
    fail "cmake --install $build"
    return
  fi
  local lib
  lib=$(libdir_of "$build"); lib=${lib:-lib}
  for f in bin/QELVAN32.DLL "$lib/libqelvan32.dll.a" "$lib/qelvan32.def" include/qelvan32.h \
           "$lib/cmake/qelvan32/qelvan32Config.cmake" bin/receiver.ini bin/qelvan.exe; do
    has "$prefix" "$f" || true
  done

  if ! declare -F wine_stop > /dev/null; then . scripts/wine-env.sh; wine_start; fi
  if [ "$name" = win64 ] && ! wine_check_win64; then fail "no 64-bit Wine prefix"; return; fi
  # The installation's own toolchain file; it searches packages only under
  # the MinGW root, so the package folder is named directly.
  has "$prefix" "$lib/cmake/qelvan32/$toolchain" || true
  if step "cmake-$name.log" cmake -S "$here" -B "$work/build-$name" \
          -DCMAKE_TOOLCHAIN_FILE="$prefix/$lib/cmake/qelvan32/$toolchain" \
          -Dqelvan32_DIR="$prefix/$lib/cmake/qelvan32" &&
     step "build-$name.log" cmake --build "$work/build-$name"; then
    if wine "$work/build-$name/consumer.exe" "$(winpath "$fixture")" > "$work/wine-consumer-$name.txt" 2>&1; then
      cat "$work/wine-consumer-$name.txt"
    else
      fail "$name consumer under Wine"; cat "$work/wine-consumer-$name.txt"
    fi
  else
    fail "$name consumer does not build with find_package(qelvan32)"
  fi

  # Installed, the tool finds the default catalogue beside QELVAN32.DLL.
  if wine "$prefix/bin/qelvan.exe" find 'LEICA GR50' > "$work/list-$name.txt" 2>&1; then
    echo "installed $name qelvan.exe lists the catalogue beside QELVAN32.DLL"
  else
    fail "installed $name qelvan.exe without --dir"; cat "$work/list-$name.txt"
  fi
}
windows win32 "$win32_build" mingw-i686.cmake
windows win64 "$win64_build" mingw-x86_64.cmake

echo
if [ "$failed" -ne 0 ]; then echo "consumer: $failed failure(s)"; exit 1; fi
echo "consumer: all passed"
