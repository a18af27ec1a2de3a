#!/usr/bin/env bash
# tivorel side by side with xsnow (snow only), on the same Xvfb desktops:
# openbox with xcompmgr, openbox alone, a bare server, and openbox with a
# desktop program that shows icons (pcmanfm --desktop, xfdesktop under a
# session bus of its own), started before the snow. In each run, for
# each desktop, the programs run at the same time, each on a desktop of its
# own: this machine moves between fast and slow states by up to half, and
# what falls on one program then falls on the other alike. Set ONE_AT_A_TIME=1
# to run them one after the other instead. The table gives medians of the runs.
#   bench/x11_cpu_usage.sh <tivorel binary> [runs=3] [warm-up s=25] [measure s=30] [size=1920x1080]
# Environment: DESKTOPS (default "composited openbox bare"; also "pcmanfm"
# and "xfdesktop"), PROGRAMS (default "tivorel xsnow"; "none" measures the
# desktop with no snow; "baseline" runs the tivorel binary that BASELINE
# names, an older build to hold the new one against in the same runs;
# "tivorel@2" runs tivorel on a desktop that publishes a scale of 2 as a
# HiDPI desktop does, `Xft.dpi: 192` in its resources: with size=3840x2160
# it draws at the screen's pixels, beside "tivorel" at scale 1 and xsnow),
# OVERLAY_UPDATES (the helper built as build/bench/overlay_updates),
# ONE_AT_A_TIME, DRAG (1: through the measured seconds a window goes to and
# fro across the snow, 10 pixels each 20 ms, as one a user drags over the
# desktop).
#
# CPU is in percent of one core, from /proc over the measured seconds after
# the warm-up (the snow is steady once its first row has reached the bottom,
# about 22 s at 1080 rows). RSS is the client's at the end. Updates per
# second and the share of the window sent per update are counted on the X
# side with DAMAGE, for tivorel's overlay, over 10 s after the CPU: counting
# costs the server an event per drawn rectangle.
#
# xsnow is only a yardstick: `scripts/deps --bench` installs it (as root, or
# through sudo), and it is left out when it cannot be.
set -euo pipefail
program=$(realpath "${1:?usage: $0 <tivorel binary> [runs] [warm-up seconds] [measure seconds] [size]}")
runs=${2:-3}
warmup=${3:-25}
measure=${4:-30}
size=${5:-1920x1080}
count_seconds=10  # of counting updates, after the CPU is measured
desktops=${DESKTOPS:-composited openbox bare}
programs=${PROGRAMS:-tivorel xsnow}
updates_tool=${OVERLAY_UPDATES:-$(dirname "$program")/bench/overlay_updates}
hz=$(getconf CLK_TCK)
export PATH=$PATH:/usr/games
xsnow_options=(-noconfig -nomenu -nosanta -notrees -showbirds 0 -nometeors -stars 0 -moon 0 -aurora 0)

# The tests' packages, and the yardstick when it is measured; without root,
# sudo or a mirror, with what is there.
packages=--tests
[[ " $programs " != *" xsnow "* ]] || packages=--bench
"$(dirname "$0")/../scripts/deps" "$packages" >&2 ||
    echo "could not install the benchmarks' packages: going on with what is installed" >&2
if [[ " $programs " == *" xsnow "* ]] && ! command -v xsnow >/dev/null; then
    echo "xsnow is not installed: measuring tivorel alone" >&2
    programs=${programs//xsnow/}
fi
if [[ " $programs " == *" baseline "* ]]; then
    baseline=$(realpath "${BASELINE:?PROGRAMS names baseline: set BASELINE to the older tivorel binary}")
fi
[ -x "$updates_tool" ] || { echo "no overlay_updates helper at $updates_tool (build the overlay_updates target)" >&2; exit 1; }

ticks() { awk '{print $14 + $15}' "/proc/$1/stat" 2>/dev/null || echo 0; }
rss_mib() { awk '/^VmRSS:/ {printf "%.1f", $2 / 1024}' "/proc/$1/status" 2>/dev/null || echo 0; }
percent() { awk -v t="$1" -v s="$measure" -v hz="$hz" 'BEGIN { printf "%.1f", 100 * t / (s * hz) }'; }

# The child of process $1 named $2, or 0.
child_named() {
    local stat pid comm state ppid
    for stat in /proc/[0-9]*/stat; do
        read -r pid comm state ppid _ <"$stat" 2>/dev/null || continue
        [ "$ppid" = "$1" ] && [ "$comm" = "($2)" ] && { echo "$pid"; return; }
    done
    echo 0
}

free_display() {
    local n
    for n in $(seq 90 190); do
        [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] || { echo ":$n"; return; }
    done
    echo "no free X display number" >&2
    exit 1
}

# Starts a desktop and the program `$2` on it; sets `started` to
# "name app xvfb compositor desktop-program display" (0 for each one that
# is not there) and adds its processes to `pids`.
pids=()
start() {
    local desktop=$1 name=$2
    local display
    display=$(free_display)
    # -noreset: a server that no client holds would reset and lose the
    # resources that xrdb loaded (tivorel@2 on the bare desktop).
    Xvfb "$display" -screen 0 "${size}x24" -nolisten tcp -noreset >/dev/null 2>&1 &
    local xvfb=$! cm=0 icons=0
    pids+=($xvfb)
    for _ in $(seq 50); do DISPLAY=$display xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
    if [ "$desktop" != bare ]; then
        DISPLAY=$display openbox >/dev/null 2>&1 &
        pids+=($!)
    fi
    if [ "$desktop" = composited ]; then
        DISPLAY=$display xcompmgr >/dev/null 2>&1 &
        cm=$!
        pids+=($cm)
    fi
    sleep 1
    # A desktop program of icons, in a home of its own with a few files on
    # its desktop; it is given 3 s to show them.
    if [ "$desktop" = pcmanfm ] || [ "$desktop" = xfdesktop ]; then
        local home
        home=$(mktemp -d)
        homes+=("$home")
        mkdir "$home/Desktop"
        touch "$home/Desktop/"{notes.txt,photo.png,report.pdf}
        if [ "$desktop" = pcmanfm ]; then
            DISPLAY=$display HOME=$home pcmanfm --desktop >/dev/null 2>&1 &
            icons=$!
            pids+=($icons)
        else
            DISPLAY=$display HOME=$home dbus-run-session xfdesktop >/dev/null 2>&1 &
            local session=$!
            pids+=($session)
            for _ in $(seq 50); do
                icons=$(child_named $session xfdesktop)
                [ "$icons" = 0 ] || break
                sleep 0.1
            done
        fi
        sleep 3
    fi
    local app=0
    if [[ "$name" == tivorel@* ]]; then
        echo "Xft.dpi: $(awk -v s="${name#tivorel@}" 'BEGIN { print 96 * s }')" | DISPLAY=$display xrdb -merge
        DISPLAY=$display "$program" >/dev/null 2>&1 &
        app=$!
    elif [ "$name" = tivorel ] || [ "$name" = baseline ]; then
        DISPLAY=$display "$([ "$name" = tivorel ] && echo "$program" || echo "$baseline")" >/dev/null 2>&1 &
        app=$!
    elif [ "$name" = xsnow ]; then
        DISPLAY=$display xsnow "${xsnow_options[@]}" >/dev/null 2>&1 &
        app=$!
    fi
    [ "$app" = 0 ] || pids+=($app)
    started="$name $app $xvfb $cm $icons $display"
}

# Moves a window (xmessage) to and fro across the snow on display `$1`, until killed.
drag() {
    DISPLAY=$1 xmessage -geometry 400x300+100+100 "dragged across the snow" >/dev/null 2>&1 &
    local window="" sweep=() x
    for _ in $(seq 50); do
        window=$(DISPLAY=$1 xdotool search --class Xmessage 2>/dev/null | tail -1) && [ -n "$window" ] && break
        sleep 0.1
    done
    [ -n "$window" ] || { echo "no window to drag on $1" >&2; return; }
    for x in $(seq 100 10 1400) $(seq 1400 -10 100); do sweep+=(windowmove "$window" "$x" 100 sleep 0.02); done
    while DISPLAY=$1 xdotool "${sweep[@]}" 2>/dev/null; do :; done
}

homes=()
stop_all() {
    kill "${pids[@]}" 2>/dev/null || true
    wait "${pids[@]}" 2>/dev/null || true
    pids=()
    [ ${#homes[@]} -eq 0 ] || rm -rf "${homes[@]}"
    homes=()
}

# Measures the programs `$2...` on desktops `$1`, all at once, and prints
# a line per program: name, cpu of client, X server, compositor, desktop
# program; rss; updates/s; % sent per update.
measure_together() {
    trap stop_all EXIT  # it runs in a subshell of its own
    local desktop=$1
    shift
    local runs_here=() name
    for name in "$@"; do
        start "$desktop" "$name"
        runs_here+=("$started")
    done
    sleep "$warmup"
    local before=() after=() r
    if [ "${DRAG:-0}" = 1 ]; then
        for r in "${runs_here[@]}"; do
            set -- $r
            drag "$6" &
            pids+=($!)
        done
        sleep 1  # the window up and moving
    fi
    # A process that is not there (0) counts no time.
    local counts='set -- $r; for p in $2 $3 $4 $5; do [ "$p" = 0 ] && echo -n "0 " || echo -n "$(ticks $p) "; done'
    for r in "${runs_here[@]}"; do before+=("$(eval "$counts")"); done
    sleep "$measure"
    for r in "${runs_here[@]}"; do after+=("$(eval "$counts")"); done
    local i=0
    for r in "${runs_here[@]}"; do
        set -- $r
        local name=$1 app=$2 display=$6
        local b=(${before[$i]}) a=(${after[$i]})
        local rss=-
        [ "$app" = 0 ] || rss=$(rss_mib $app)
        # Updates are counted after the CPU, not during it: the server sends
        # the counter an event per drawn rectangle, work that would otherwise
        # be charged to tivorel's X server figure.
        local updates="- -"
        if [[ "$name" == tivorel* ]] || [ "$name" = baseline ]; then
            updates=$(DISPLAY=$display "$updates_tool" "$app" "$count_seconds" 2>/dev/null || true)
            [ -n "$updates" ] || updates="- -"
        fi
        echo "$name $(percent $((a[0] - b[0]))) $(percent $((a[1] - b[1]))) $(percent $((a[2] - b[2]))) $(percent $((a[3] - b[3]))) $rss $updates"
        i=$((i + 1))
    done
    stop_all
}

echo "tivorel: $program; screen $size; $runs runs of ${warmup} s warm-up + ${measure} s, $([ "${ONE_AT_A_TIME:-0}" = 1 ] && echo "one program at a time" || echo "the programs at the same time")$([ "${DRAG:-0}" = 1 ] && echo ", a window dragged across the snow"); load: $(cut -d' ' -f1-3 /proc/loadavg)"
results=$(mktemp)
for run in $(seq "$runs"); do
    for desktop in $desktops; do
        if [ "${ONE_AT_A_TIME:-0}" = 1 ]; then
            lines=$(for name in $programs; do measure_together "$desktop" "$name"; done)
        else
            lines=$(measure_together "$desktop" $programs)
        fi
        while read -r name r; do
            set -- $r
            echo "run $run  $desktop  $name: client/X/compositor/desktop program % $1 $2 $3 $4, RSS $5 MiB, updates/s and % sent ${*:6}"
            echo "$desktop $name $r" >>"$results"
        done <<<"$lines"
    done
done
echo "load at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
echo
echo "Medians of $runs runs, CPU in % of one core:"
echo
echo "| desktop | program | client | X server | compositor | desktop program | total | RSS MiB | updates/s | % of window sent per update |"
echo "|---|---|---|---|---|---|---|---|---|---|"
for desktop in $desktops; do
    for name in $programs; do
        awk -v d="$desktop" -v p="$name" '
            function median(col,   n, i, j, t, v) {
                n = 0
                for (i = 1; i <= rows; i++) if (cell[i, col] != "-") v[++n] = cell[i, col] + 0
                if (n == 0) return "-"
                for (i = 2; i <= n; i++) for (j = i; j > 1 && v[j - 1] > v[j]; j--) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
                return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
            }
            $1 == d && $2 == p {
                ++rows
                for (c = 3; c <= 9; c++) cell[rows, c] = $c
                cell[rows, 10] = $3 + $4 + $5 + $6
            }
            END {
                printf "| %s | %s | %s | %s | %s | %s | %.1f | %s | %s | %s |\n", d, p, median(3), median(4), median(5), median(6), median(10), median(7), median(8), median(9)
            }' "$results"
    done
done
rm -f "$results"
