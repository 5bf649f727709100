# Hash throughput by key length and address offset, from the data file that
# bench/report.py writes. Call with -e "data='...'; out='...'".
set terminal pngcairo size 1400,560 font ",10"
set output out
set multiplot layout 1,2
set logscale x 2
set xlabel "key length (bytes)"
set ylabel "bytes per core cycle"
set key left top
set grid
set format x "%.0s%cB"
set title "lookup3 at address offsets 0-3"
set yrange [0:1.1]
limit = 12.0/13
plot limit with lines dt 2 lc rgb "gray" title "mixing-chain limit (12/13)", \
  for [off=0:3] data using 1:(column(2+off)) with linespoints lc 1 pt (off+4) title sprintf("hashlittle +%d", off), \
  for [off=0:3] data using 1:(column(6+off)) with linespoints lc 2 pt (off+4) title sprintf("hashlittle2 +%d", off), \
  for [off=0:3] data using 1:(column(10+off)) with linespoints lc 3 pt (off+4) title sprintf("hashbig +%d", off), \
  data using 1:14 with linespoints lc 4 pt 7 title "hashword"
set title "lookup3 (offset 0) and xxHash for scale"
set logscale y 2
set yrange [*:*]
plot data using 1:2 with linespoints lc 1 pt 4 title "hashlittle", \
  data using 1:10 with linespoints lc 3 pt 4 title "hashbig", \
  data using 1:14 with linespoints lc 4 pt 7 title "hashword", \
  data using 1:15 with linespoints lc 6 pt 9 title "XXH32", \
  data using 1:16 with linespoints lc 7 pt 11 title "XXH3\\_64bits"
unset multiplot
