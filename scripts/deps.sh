#!/usr/bin/env bash
# Installs what the build and the tests need on a Debian machine, when run as
# root; otherwise says exactly what to install. Safe to run again.
set -euo pipefail

need=()
have_pkg() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }

for p in cmake g++ make pkg-config g++-mingw-w64-i686 wine googletest \
         libbenchmark-dev libcli11-dev nlohmann-json3-dev clang libclang-rt-14-dev valgrind \
         zlib1g-dev libarchive-dev libbz2-dev libzstd-dev libz-mingw-w64-dev \
         gnuplot-nox man-db libinih-dev libfast-float-dev libxml2-dev; do
  have_pkg "$p" || need+=("$p")
done
# The benchmarks' peer of "qelvan rinex" (scripts/bench.sh), linked by the
# benchmark alone, like inih: the build and the tests do without it.
for p in librtklib1; do
  have_pkg "$p" || need+=("$p")
done
# The 64-bit Windows build (compilers, 64-bit Wine) and the Python tests
# (pytest; pip and venv build and install the package with its own backend;
# ncompress is the compress the .Z codec is tested against).
for p in g++-mingw-w64-x86-64-posix wine64 python3-pytest \
         python3-pip python3-venv ncompress; do
  have_pkg "$p" || need+=("$p")
done
i386=yes
dpkg --print-foreign-architectures | grep -qx i386 || i386=no
have_pkg wine32:i386 || need+=("wine32:i386")

[ ${#need[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages: ${need[*]}" >&2
  echo "Install them as root with:" >&2
  [ "$i386" = no ] && echo "  dpkg --add-architecture i386" >&2
  echo "  apt-get update && apt-get install -y ${need[*]}" >&2
  exit 1
fi

echo "Installing: ${need[*]}"
[ "$i386" = no ] && dpkg --add-architecture i386
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq "${need[@]}" > /tmp/qelvan32-apt.log 2>&1 ||
  { tail -20 /tmp/qelvan32-apt.log >&2; exit 1; }
