#!/usr/bin/env bash
# Runs the benchmarks and makes the figures of docs/performance.md:
#   - the native build with Google Benchmark (loads at 100 to 32768
#     receivers beside inih's parse of the same files, lookups, walks, and
#     their goals);
#   - the native load against inih's bare parse round by round, and a
#     load's memory in a fresh process, for the benchmark's file and for
#     one of a real catalogue's shape (qelvan32_rounds);
#   - the Windows DLL under Wine with the system profile functions and with
#     the portable reader (QELVAN32_PORTABLE_READER), timed with a plain
#     clock, among them the loads of 100, 300 and 1000 receivers that a
#     host pays at attach;
#   - docs/load-time.png, load time against receivers for every build;
#   - "qelvan rinex" over an archive of 20,000 headers on every core against
#     cat reading every file whole from as many processes, plain, with
#     --sitelogs and with --fix --output; and with its default jobs over
#     20,000 headers in station/year/day folders against find | xargs cat;
#   - "qelvan rinex --fix" of plain headers against cp of the same files,
#     and of gzip ones against gzip -dc | gzip -c of each;
#   - "qelvan rinex --jobs 1" over a few hundred small real headers, start-up
#     included, against the peer's header reader (Debian's librtklib1);
#   - "--atx": an ANTEX file of the IGS's size loaded, against reading it
#     twice as cat does.
# scripts/deps.sh installs inih (libinih-dev) and librtklib1; the benchmarks
# link them, the library and the tool do not.
# Results go to build/bench/ (results.md holds the tables). Takes a few
# minutes, most of them in the Windows build's system profile functions.
# Usage: scripts/bench.sh [SECTION...]
#   with no SECTION every one runs; else only those named, out of
#   google rounds headers archive fix startup antex amplification wine
#   (results.md then holds the tables of every section run so far)
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
out=build/bench
mkdir -p "$out"
sections=(google rounds headers archive fix startup antex amplification wine)
wanted=("$@")
for s in "${wanted[@]}"; do
  [[ " ${sections[*]} " == *" $s "* ]] || { echo "bench.sh: no section '$s' (${sections[*]})" >&2; exit 2; }
done
want() { [ ${#wanted[@]} -eq 0 ] || [[ " ${wanted[*]} " == *" $1 "* ]]; }

scripts/deps.sh
. scripts/wine-env.sh

build() {  # build DIR CMAKE-ARGS...: a release build of the library and the benchmarks only
  local dir=$1; shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQELVAN32_BUILD_BENCH=ON \
        -DQELVAN32_BUILD_TESTS=OFF -DQELVAN32_BUILD_TOOLS=OFF "$@" > "$dir.log" 2>&1 &&
    cmake --build "$dir" -j"$jobs" >> "$dir.log" 2>&1 || { tail -30 "$dir.log"; exit 1; }
}
toolchain=-DCMAKE_TOOLCHAIN_FILE=$PWD/cmake/mingw-i686.cmake
mkdir -p build/bench-builds
build build/bench-builds/native -DQELVAN32_BUILD_TOOLS=ON
if want wine; then
  build build/bench-builds/win32 "$toolchain"
  build build/bench-builds/win32-portable "$toolchain" -DQELVAN32_PORTABLE_READER=ON
fi

if want google; then
  echo "=== native (Google Benchmark)"
  build/bench-builds/native/bin/qelvan32_bench \
    --qel_figures="$out/native.tsv" --qel_summary="$out/native.md" \
    --benchmark_out="$out/native.json" --benchmark_out_format=json
fi

if want rounds; then
  echo "=== native, load against inih round by round, memory in a fresh process"
  build/bench-builds/native/bin/qelvan32_rounds --summary="$out/rounds.md" --figures="$out/rounds.tsv"
fi

# The tool's rows, section by section, put together in rinex.md below.
if want headers; then
  echo "=== qelvan rinex: header reading (native)"
  rm -f "$out/rinex-headers.md"
  build/bench-builds/native/bin/qelvan_rinex_timing --summary="$out/rinex-headers.md"
fi

now() { date +%s%N; }
# time_pair ROUNDS PREPARE RUN REFERENCE: each round runs PREPARE untimed,
# then RUN and REFERENCE timed; prints the best of each (ns) and the median
# of the rounds' ratios.
time_pair() {
  local rounds=$1 prepare=$2 run=$3 reference=$4 i t0 t1 t2 ratios=()
  local best_run=999999999999999 best_ref=999999999999999
  "$prepare"; "$run"; "$reference"  # warm the page cache and the library
  for ((i = 0; i < rounds; i++)); do
    "$prepare"
    t0=$(now); "$run"; t1=$(now); "$reference"; t2=$(now)
    ratios+=("$(awk -v a=$((t1 - t0)) -v b=$((t2 - t1)) 'BEGIN { printf "%.3f", a / b }')")
    (( t1 - t0 < best_run )) && best_run=$((t1 - t0))
    (( t2 - t1 < best_ref )) && best_ref=$((t2 - t1))
  done
  echo "$best_run $best_ref $(printf '%s\n' "${ratios[@]}" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')"
}
bin=build/bench-builds/native/bin

rinex_archive() {  # rinex_archive FILES: table rows to rinex-archive.md, plain, --sitelogs and --fix
  echo "=== qelvan rinex: an archive on every core (native)"
  local tree logs fixed cores=$(nproc) rounds=7 what times
  tree=$(mktemp -d); logs=$(mktemp -d); fixed=$(mktemp -d)
  "$bin/qelvan_rinex_timing" --tree="$tree" --files="$1" --catalogue=examples/igs/receiver.ini --sitelogs="$logs"
  local files=()
  mapfile -d '' files < <(find "$tree" -type f -print0 | sort -z)
  local per=$(( (${#files[@]} + cores - 1) / cores ))
  run_cat() { printf '%s\0' "${files[@]}" | xargs -0 -P "$cores" -n "$per" cat > /dev/null; }
  run_rinex() { "$bin/qelvan" --dir examples/igs rinex --jobs "$cores" "$@" "$tree" > /dev/null 2>&1 || [ $? -eq 1 ]; }
  run_plain() { run_rinex; }
  run_sitelogs() { run_rinex --sitelogs "$logs"; }
  run_fix() { run_rinex --fix --output "$fixed/out"; }
  keep() { :; }
  fresh() { rm -rf "$fixed/out"; sync; }
  for what in plain sitelogs fix; do
    if [ "$what" = fix ]; then times=$(time_pair 3 fresh run_fix run_cat); else times=$(time_pair "$rounds" keep "run_$what" run_cat); fi
    awk -v n="${#files[@]}" -v c="$cores" -v w="$what" -v rounds="$([ "$what" = fix ] && echo 3 || echo "$rounds")" -v t="$times" 'BEGIN {
      split(t, v, " ")
      how = w == "sitelogs" ? " --sitelogs DIR" : w == "fix" ? " --fix --output DIR" : ""
      printf "| native: qelvan rinex --jobs %d%s, %d headers (1 in 5 gzip, 1 in 7 a type the catalogue lacks) | %.3f s | cat from %d processes: %.3f s | ratio %.2f (median of %d rounds; goal <= 1.5) | %s |\n",
        c, how, n, v[1] / 1e9, c, v[2] / 1e9, v[3], rounds, (v[3] <= 1.5 ? "met" : "NOT met") }' | tee -a "$out/rinex-archive.md"
  done
  rm -rf "$tree" "$logs" "$fixed"
}

# The walk of an archive laid out as real ones are, station/year/day folders
# of one to three files: qelvan rinex with its default jobs against find
# and cat on every core, each finding the files and reading them whole.
rinex_days() {  # rinex_days FILES: a table row to rinex-archive.md
  echo "=== qelvan rinex: an archive of station/year/day folders, default jobs (native)"
  local tree cores=$(nproc) rounds=7 times folders
  tree=$(mktemp -d)
  "$bin/qelvan_rinex_timing" --tree="$tree" --days --files="$1" --catalogue=examples/igs/receiver.ini
  folders=$(find "$tree" -mindepth 1 -type d | wc -l)
  run_find_cat() { find "$tree" -type f | xargs -P "$cores" -n 200 cat > /dev/null; }
  run_default() { "$bin/qelvan" --dir examples/igs rinex "$tree" > /dev/null 2>&1 || [ $? -eq 1 ]; }
  keep() { :; }
  times=$(time_pair "$rounds" keep run_default run_find_cat)
  awk -v n="$1" -v d="$folders" -v c="$cores" -v rounds="$rounds" -v t="$times" 'BEGIN {
    split(t, v, " ")
    printf "| native: qelvan rinex (default jobs), %d headers in %d station/year/day folders (1 to 3 files a day) | %.3f s | find \\| xargs -P %d -n 200 cat: %.3f s | ratio %.2f (median of %d rounds; goal <= 1.2) | %s |\n",
      n, d, v[1] / 1e9, c, v[2] / 1e9, v[3], rounds, (v[3] <= 1.2 ? "met" : "NOT met") }' | tee -a "$out/rinex-archive.md"
  rm -rf "$tree"
}
if want archive; then rm -f "$out/rinex-archive.md"; rinex_archive 20000; rinex_days 20000; fi

rinex_fix() {  # rinex_fix PLAIN-FILES GZIP-FILES: table rows to rinex-fix.md
  echo "=== qelvan rinex --fix against cp and gzip (native)"
  local work rounds=5 times f
  work=$(mktemp -d)
  "$bin/qelvan_rinex_timing" --fix-tree="$work/plain" --files="$1" --catalogue=examples/igs/receiver.ini
  "$bin/qelvan_rinex_timing" --fix-tree="$work/gzip" --files="$2" --gzip --catalogue=examples/igs/receiver.ini
  fix() { "$bin/qelvan" --dir examples/igs rinex --fix "$@" > /dev/null; }
  # What a round leaves, or its copy writes, is on the disk before the next is timed.
  fresh() { rm -rf "$work/out" "$work/copy" "$work/in-place"; sync; }
  fresh_copy() { rm -rf "$work/out" "$work/copy" "$work/in-place"; cp -r "$work/plain" "$work/in-place"; sync; }
  fix_output() { fix --output "$work/out" "$work/plain"; }
  fix_in_place() { fix --in-place "$work/in-place"; }
  fix_gzip() { fix --output "$work/out" "$work/gzip"; }
  copy() { cp -r "$work/plain" "$work/copy"; }
  regzip() {
    mkdir "$work/copy"
    for f in "$work"/gzip/*; do gzip -dc "$f" | gzip -c > "$work/copy/${f##*/}"; done
  }
  row() {  # row TITLE FILES REFERENCE GOAL ROUNDS TIMES
    awk -v title="$1" -v n="$2" -v ref="$3" -v goal="$4" -v rounds="$5" -v t="$6" 'BEGIN {
      split(t, v, " ")
      printf "| native: qelvan rinex --fix %s, %d headers each mended | %.1f us/file | %s: %.1f us/file | ratio %.2f (median of %d rounds; goal <= %s) | %s |\n",
        title, n, v[1] / n / 1e3, ref, v[2] / n / 1e3, v[3], rounds, goal, (v[3] <= goal ? "met" : "NOT met") }' | tee -a "$out/rinex-fix.md"
  }
  times=$(time_pair "$rounds" fresh fix_output copy)
  row "--output DIR, plain" "$1" "cp -r of the same files" 2 "$rounds" "$times"
  times=$(time_pair "$rounds" fresh_copy fix_in_place copy)
  row "--in-place, plain (a fresh copy each round)" "$1" "cp -r of the same files" 2 "$rounds" "$times"
  times=$(time_pair 3 fresh fix_gzip regzip)
  row "--output DIR, gzip" "$2" "gzip -dc \\\\| gzip -c of each file" 1.3 3 "$times"
  rm -rf "$work"
}
if want fix; then rm -f "$out/rinex-fix.md"; rinex_fix 3000 1000; fi

# One thread from start to end: every run starts the program, so what a run
# pays before its first file (libraries, the catalogue's load) counts as
# much as what each file costs. The headers are the project's real ones,
# each copied under names of its own into one folder; a compact header is
# named .rnx, since the peer hands a .crx to an outside converter.
rinex_startup() {  # rinex_startup FILES: a table row to rinex-startup.md
  echo "=== qelvan rinex --jobs 1 against librtklib1's header reader (native)"
  if [ ! -x "$bin/qelvan_rinex_peer" ]; then
    echo "librtklib1 is not installed (scripts/deps.sh): no peer to compare with"
    return 0
  fi
  local dir rounds=15 runs=20 times n f name src=(tests/data/rinex/*.header.txt)
  dir=$(mktemp -d)
  for ((n = 0; n < $1; n++)); do
    f=${src[n % ${#src[@]}]}; name=${f##*__}; name=${name%.header.txt}
    case $name in *.crx) name=${name%.crx}.rnx ;; esac
    cp "$f" "$dir/$(printf %04d "$n")$name"
  done
  # The peer's declarations hold if it reads a plain RINEX 3 header's type.
  mkdir "$dir/check"; cp tests/data/rinex/*sptu0150.16o.header.txt "$dir/check/sptu0150.16o"
  "$bin/qelvan_rinex_peer" "$dir/check" | grep -q "'Trimble NetR9'" ||
    { echo "the peer did not read the receiver type of a plain header"; exit 1; }
  rm -r "$dir/check"
  one_qelvan() { local i; for ((i = 0; i < runs; i++)); do
    "$bin/qelvan" --dir examples/igs rinex --jobs 1 "$dir" > /dev/null || [ $? -eq 1 ]; done; }
  one_peer() { local i; for ((i = 0; i < runs; i++)); do "$bin/qelvan_rinex_peer" "$dir" > /dev/null; done; }
  keep() { :; }
  times=$(time_pair "$rounds" keep one_qelvan one_peer)
  awk -v n="$1" -v runs="$runs" -v rounds="$rounds" -v t="$times" 'BEGIN {
    split(t, v, " ")
    printf "| native: qelvan rinex --jobs 1, %d real headers in one folder, start-up included | %.2f ms a run | librtklib1 readrnxt over the folder: %.2f ms a run | ratio %.2f (median of %d rounds of %d runs each; goal <= 1.0) | %s |\n",
      n, v[1] / runs / 1e6, v[2] / runs / 1e6, v[3], rounds, runs, (v[3] <= 1.0 ? "met" : "NOT met") }' |
    tee "$out/rinex-startup.md"
  rm -rf "$dir"
}
if want startup; then rinex_startup 460; fi
if want antex; then
  echo "=== --atx: an ANTEX of the IGS's size against reading it twice (native)"
  rm -f "$out/rinex-antex.md"
  "$bin/qelvan_antex_timing" --summary="$out/rinex-antex.md"
fi
rinex_rows() { cat "$out"/rinex-{headers,headers-win32,archive,fix,startup,antex}.md > "$out/rinex.md" 2>/dev/null || true; }
rinex_rows

if want amplification; then
  echo "=== native, files that say more than they hold"
  build/bench-builds/native/bin/qelvan32_amplification_bench > "$out/amplification.txt" 2>&1 ||
    { cat "$out/amplification.txt"; exit 1; }
  grep -E '^\||^Goals' "$out/amplification.txt"
fi

if ! want wine; then
  cat "$out"/{rounds,native,rinex}.md > "$out/results.md" 2>/dev/null || true
  echo
  echo "Tables: $out/results.md (the sections run so far)"
  exit 0
fi
wine_start
trap wine_stop EXIT

wine_timing() {  # wine_timing BUILD-DIR NAME TITLE SIZES
  # Wine's output goes to a file: its background processes would hold a pipe open.
  (cd "build/bench-builds/$1/bin" &&
    wine qelvan32_timing.exe --sizes="$4" --build="$3" \
      --figures="$root/$out/$2.tsv" --summary="$root/$out/$2.md" > "$root/$out/$2.log" 2>&1) ||
    { cat "$out/$2.log"; exit 1; }
  cat "$out/$2.md"
}
root=$PWD
echo "=== qelvan rinex: header reading (Windows build under Wine)"
rm -f "$out/rinex-headers-win32.md"
(cd build/bench-builds/win32/bin &&
  wine qelvan_rinex_timing.exe --build="Windows build under Wine" \
    --summary="$root/$out/rinex-headers-win32.md" > "$root/$out/rinex-win32.log" 2>&1) || cat "$out/rinex-win32.log"
rinex_rows
echo "=== Windows DLL under Wine, system profile functions"
wine_timing win32 win32-system "Windows DLL under Wine, system profile functions" 100,300,1000
echo "=== Windows DLL under Wine, portable reader"
wine_timing win32-portable win32-portable "Windows DLL under Wine, portable reader" 100,300,1000,1024,4096,32768

# name<TAB>ns lines to "receivers milliseconds" lines.
series() {  # series FILE PREFIX
  awk -F'\t' -v p="$2/" 'index($1, p) == 1 { n = substr($1, length(p) + 1); print n, $2 / 1e6 }' "$1" | sort -n
}
for b in native win32-system win32-portable; do series "$out/$b.tsv" load > "$out/$b.load.dat"; done
series "$out/native.tsv" read_and_count > "$out/native.reference.dat"
series "$out/native.tsv" inih > "$out/native.inih.dat"

# What a host pays at attach: the load of each size with each build.
attach() {  # attach SIZE: one table row
  local n=$1 cells=""
  for b in native win32-portable win32-system; do
    cells+=" $(awk -F'\t' -v k="load/$n" '$1 == k { v = $2 / 1e6;
      printf (v >= 1000 ? "%.2f s" : "%.2f ms"), (v >= 1000 ? v / 1000 : v); f = 1 }
      END { if (!f) printf "-" }' "$out/$b.tsv") |"
  done
  echo "| $n |$cells"
}
{
  echo
  echo "### What a host pays at attach (qel_Initialize)"
  echo
  echo "| receivers | Linux, native | Windows DLL under Wine, portable reader | Windows DLL under Wine, system profile functions |"
  echo "|---:|---:|---:|---:|"
  for n in 100 300 1000; do attach "$n"; done
} > "$out/attach.md"
cat "$out/attach.md"
gnuplot -e "dir='$out'; out='docs/load-time.png'" bench/load-time.gp

{
  echo "Machine: $(nproc) cores, $(awk '/MemTotal/ { printf "%.0f GiB", $2 / 1048576 }' /proc/meminfo);" \
       "$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//');" \
       "$(wine --version 2>/dev/null || echo 'no Wine')."
  cat "$out/attach.md" "$out/rounds.md" "$out/native.md" "$out/win32-system.md" "$out/win32-portable.md" "$out/rinex.md"
} > "$out/results.md"
echo
echo "Tables: $out/results.md; plot: docs/load-time.png"
