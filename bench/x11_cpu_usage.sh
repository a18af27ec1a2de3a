#!/usr/bin/env bash
# CPU used by tivorel and by the X server in steady state on a 1920 x 1080
# Xvfb desktop with openbox and xcompmgr, read from /proc.
#   bench/x11_cpu_usage.sh <tivorel binary> [runs=3] [warm-up s=25] [measure s=30]
# The snow reaches steady state once the first row has fallen to the bottom
# (about 22 s). Prints each run and the median, in percent of one core.
set -euo pipefail
program=${1:?usage: $0 <tivorel binary> [runs] [warm-up seconds] [measure seconds]}
runs=${2:-3}
warmup=${3:-25}
measure=${4:-30}
hz=$(getconf CLK_TCK)

ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

one_run() {
    local display=":$((90 + RANDOM % 100))"
    Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
    local xvfb=$!
    sleep 1
    DISPLAY=$display openbox >/dev/null 2>&1 &
    local wm=$!
    DISPLAY=$display xcompmgr >/dev/null 2>&1 &
    local cm=$!
    sleep 1
    DISPLAY=$display "$program" >/dev/null 2>&1 &
    local app=$!
    sleep "$warmup"
    local a0 x0 a1 x1
    a0=$(ticks $app); x0=$(ticks $xvfb)
    sleep "$measure"
    a1=$(ticks $app); x1=$(ticks $xvfb)
    kill $app $cm $wm $xvfb 2>/dev/null || true
    wait $app $cm $wm $xvfb 2>/dev/null || true
    awk -v a=$((a1 - a0)) -v x=$((x1 - x0)) -v s="$measure" -v hz="$hz" \
        'BEGIN { printf "%.1f %.1f\n", 100 * a / (s * hz), 100 * x / (s * hz) }'
}

results=()
for i in $(seq "$runs"); do
    r=$(one_run)
    echo "run $i: tivorel ${r% *}%  Xvfb ${r#* }%"
    results+=("$r")
done
printf '%s\n' "${results[@]}" | sort -n -k1 | awk -v n="$runs" '{ a[NR] = $1 } END { printf "median tivorel: %s%%\n", a[int((n + 1) / 2)] }'
printf '%s\n' "${results[@]}" | sort -n -k2 | awk -v n="$runs" '{ x[NR] = $2 } END { printf "median Xvfb:    %s%%\n", x[int((n + 1) / 2)] }'
