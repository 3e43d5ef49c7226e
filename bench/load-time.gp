# Load time against receivers, log-log, from the figure files of one run.
# Call: gnuplot -e "dir='build/bench'; out='docs/load-time.png'" bench/load-time.gp
# The data files are made by scripts/bench.sh: <dir>/<build>.load.dat, each
# line "receivers milliseconds".
set terminal pngcairo size 900,680 font "sans,11"
set output out
set logscale xy
set xlabel "receivers in receiver.ini"
set ylabel "milliseconds"
set title "Catalogue load time, one run on the development machine"
set key above box maxcols 2
set grid xtics ytics mxtics mytics lc rgb "#dddddd"
set xrange [80:40000]
set format y "%g"
set yrange [0.01:10000]
set xtics (100, 300, 1000, 4096, 32768)
plot dir."/win32-system.load.dat"   using 1:2 with linespoints lw 2 pt 7 title "Windows DLL under Wine, system profile functions", \
     dir."/win32-portable.load.dat" using 1:2 with linespoints lw 2 pt 5 title "Windows DLL under Wine, portable reader", \
     dir."/native.load.dat"         using 1:2 with linespoints lw 2 pt 9 title "Linux, native build", \
     dir."/native.inih.dat"         using 1:2 with linespoints lw 1 dt 4 pt 2 lc rgb "#aa5500" title "Linux: inih's ini\\_parse, handler that does nothing", \
     dir."/native.reference.dat"    using 1:2 with linespoints lw 1 dt 2 pt 1 lc rgb "#777777" title "Linux: read the file, count its lines"
