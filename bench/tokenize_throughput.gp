# SPDX-License-Identifier: MIT
# Copyright 2026 The tessera Authors.

# Tokenizer throughput against the mean field length, one line per delimiter
# set size, from the data file that bench/report.py writes. Call with
# -e "data='...'; out='...'".
set terminal pngcairo size 1400,560 font ",10"
set output out
set multiplot layout 1,2
set logscale x 2
set logscale y 2
set xlabel "mean field length (bytes)"
set ylabel "GB/s of text"
set grid
set key left top
sizes = "1 2 4 6 16 64 64s"
set title "tessera (solid) and the floor (dashed): the plain cost of the result"
plot for [k=1:7] data using 1:(column(3*k-1)) with linespoints lc k pt 7 \
       title sprintf("tessera, set %s", word(sizes, k)), \
     for [k=1:7] data using 1:(column(3*k)) with linespoints lc k dt 2 pt 6 \
       title sprintf("floor, set %s", word(sizes, k))
set title "tessera (solid) and absl::StrSplit (dotted)"
plot for [k=1:7] data using 1:(column(3*k-1)) with linespoints lc k pt 7 \
       title sprintf("tessera, set %s", word(sizes, k)), \
     for [k=1:7] data using 1:(column(3*k+1)) with linespoints lc k dt 3 pt 4 \
       title sprintf("absl, set %s", word(sizes, k))
unset multiplot
