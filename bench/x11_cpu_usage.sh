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
# Environment: DESKTOPS (default "composited openbox bare"; also "picom",
# openbox with picom's xrender backend, "pcmanfm" and "xfdesktop"), PROGRAMS (default "tivorel xsnow"; "none" measures the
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
takes_size=1
source "$(dirname "$0")/lib/measure.sh"
measure_arguments "$@"
count_seconds=10  # of counting updates, after the CPU is measured
desktops=${DESKTOPS:-composited openbox bare}
programs=${PROGRAMS:-tivorel xsnow}
updates_tool=${OVERLAY_UPDATES:-$(dirname "$program")/bench/overlay_updates}
install_packages
if [[ " $programs " == *" baseline "* ]]; then
    baseline=$(realpath "${BASELINE:?PROGRAMS names baseline: set BASELINE to the older tivorel binary}")
fi
[ -x "$updates_tool" ] || { echo "no overlay_updates helper at $updates_tool (build the overlay_updates target)" >&2; exit 1; }
columns=(client "X server" compositor "desktop program")
extra_columns=("updates/s" "% of screen damaged per update")

# Starts the desktop `$desktop` and the program `$1` on it: counted are the
# program, Xvfb, the compositor and the desktop program (0 for each one that
# is not there). Its display is display_of[$1].
declare -A display_of
start() {
    local name=$1
    local display number
    # The server takes the first free display number itself and tells it
    # (-displayfd): two benchmarks at once never pick the same. -noreset: a
    # server that no client holds would reset and lose the resources that
    # xrdb loaded (tivorel@2 on the bare desktop).
    number=$(mktemp)
    Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3>"$number" >/dev/null 2>&1 &
    local xvfb=$! cm=0 icons=0
    pids+=($xvfb)
    for _ in $(seq 50); do [ -s "$number" ] && break; sleep 0.1; done
    display=:$(head -n 1 "$number")
    rm -f "$number"
    [ "$display" != : ] || { echo "Xvfb did not start" >&2; exit 1; }
    display_of[$name]=$display
    for _ in $(seq 50); do DISPLAY=$display xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
    if [ "$desktop" != bare ]; then
        DISPLAY=$display openbox >/dev/null 2>&1 &
        pids+=($!)
    fi
    if [ "$desktop" = composited ]; then
        DISPLAY=$display xcompmgr >/dev/null 2>&1 &
        cm=$!
        pids+=($cm)
    elif [ "$desktop" = picom ]; then
        DISPLAY=$display picom --backend xrender >/dev/null 2>&1 &
        cm=$!
        pids+=($cm)
    fi
    sleep 1
    # A desktop program of icons, in a home of its own with a few files on
    # its desktop; it is given 3 s to show them.
    if [ "$desktop" = pcmanfm ] || [ "$desktop" = xfdesktop ]; then
        local home
        home=$(mktemp -d)
        dirs+=("$home")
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
    started="$name $app $xvfb $cm $icons"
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

if [ "${DRAG:-0}" = 1 ]; then
    before_counting() {
        local r
        for r in "$@"; do
            drag "${display_of[${r%% *}]}" &
            pids+=($!)
        done
        sleep 1  # the window up and moving
    }
fi

# Updates are counted after the CPU, not during it: the server sends the
# counter an event per drawn rectangle, work that would otherwise be
# charged to tivorel's X server figure.
extra_values() {
    set -- $1
    local updates=""
    if [[ "$1" == tivorel* ]] || [ "$1" = baseline ]; then
        updates=$(DISPLAY=${display_of[$1]} "$updates_tool" "$2" "$count_seconds" 2>/dev/null || true)
    fi
    echo "${updates:-- -}"
}

echo "tivorel: $program; screen $size; $runs runs of ${warmup} s warm-up + ${measure} s, $([ "${ONE_AT_A_TIME:-0}" = 1 ] && echo "one program at a time" || echo "the programs at the same time")$([ "${DRAG:-0}" = 1 ] && echo ", a window dragged across the snow"); load: $(cut -d' ' -f1-3 /proc/loadavg)"
for run in $(seq "$runs"); do
    for desktop in $desktops; do
        if [ "${ONE_AT_A_TIME:-0}" = 1 ]; then
            lines=$(for name in $programs; do measure_together "$name"; done)
        else
            lines=$(measure_together $programs)
        fi
        record "$run" "$desktop" "$lines"
    done
done
print_medians desktop "$desktops" "$programs"
