# SPDX-License-Identifier: MIT
# Copyright 2026 The tessera Authors.

# Hash throughput by key length and address offset, from the data file that
# bench/report.py writes. Call with -e "data='...'; out='...'".
set terminal pngcairo size 1400,560 font ",10"
set output out
set multiplot layout 1,2
set logscale x 2
set xlabel "key length (bytes)"
set ylabel "bytes per core cycle"
set key right bottom
set grid
set xtics ("4" 4, "16" 16, "64" 64, "256" 256, "1K" 1024, "4K" 4096, "16K" 16384, "64K" 65536, "256K" 262144, "1M" 1048576)
set title "lookup3 at address offsets 0-3"
set yrange [0:1.1]
set key right bottom maxrows 7
limit = 12.0/13
plot limit with lines dt 2 lc rgb "gray" title "mixing-chain limit (12/13)", \
  for [off=0:3] data using 1:(column(2+off)) with linespoints lc 1 pt (off+4) title sprintf("hashlittle +%d", off), \
  for [off=0:3] data using 1:(column(6+off)) with linespoints lc 2 pt (off+4) title sprintf("hashlittle2 +%d", off), \
  for [off=0:3] data using 1:(column(10+off)) with linespoints lc 3 pt (off+4) title sprintf("hashbig +%d", off), \
  data using 1:14 with linespoints lc 4 pt 7 title "hashword"
set title "lookup3 (offset 0) and xxHash for scale"
set logscale y 2
set yrange [*:*]
set key left top maxrows 5
plot data using 1:2 with linespoints lc 1 pt 4 title "hashlittle", \
  data using 1:10 with linespoints lc 3 pt 4 title "hashbig", \
  data using 1:14 with linespoints lc 4 pt 7 title "hashword", \
  data using 1:15 with linespoints lc 6 pt 9 title "XXH32", \
  data using 1:16 with linespoints lc 7 pt 11 title "XXH3\\_64bits"
unset multiplot
