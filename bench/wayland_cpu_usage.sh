#!/usr/bin/env bash
# tivorel native on Wayland against tivorel and xsnow through XWayland, on
# the same headless sway (wlroots' pixman renderer, the one that works
# without a GPU): each program on a sway of its own, all at the same time,
# so that what slows the machine falls on each alike. The table gives
# medians of the runs.
#   bench/wayland_cpu_usage.sh <tivorel binary> [runs=3] [warm-up s=25] [measure s=30] [size=1920x1080]
# Environment: PROGRAMS (default "native xwayland xsnow"; "native@2" is the
# native client on an output of scale 2, "native@1.5" of 1.5: with
# size=3840x2160 it draws at the output's own pixels, beside "native" at
# scale 1 and xsnow at the same size).
#
# CPU (see bench/lib/measure.sh): the client's, sway's (which composites
# and draws the output) and XWayland's (0 for the native client). As root,
# sway runs as the user tivorel-e2e (scripts/compositor-user), as the
# end-to-end tests do.
set -euo pipefail
takes_size=1
source "$(dirname "$0")/lib/measure.sh"
measure_arguments "$@"
programs=${PROGRAMS:-native xwayland xsnow}
install_packages
compositor_user
columns=(client sway XWayland)

# Starts a sway, in a process group of its own, and the program `$1` in it:
# counted are the client, sway and XWayland (0 for the native client).
start() {
    local name=$1 dir
    session_dir sway
    {
        echo "output HEADLESS-1 resolution $size position 0 0"
        [[ "$name" != native@* ]] || echo "output HEADLESS-1 scale ${name#native@}"
        echo "default_border none"
        if [[ "$name" == native* ]]; then
            echo "xwayland disable"
        else
            # XWayland admits only its own user, and the client may be root.
            echo "xwayland force"
            echo "exec xhost +si:localuser:$(id -un) >/dev/null && printf '%s\\n' \"\$DISPLAY\" > $dir/runtime/display"
        fi
    } >"$dir/config"
    chmod 644 "$dir/config"
    setsid env -i PATH="$PATH" WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
        XDG_RUNTIME_DIR="$dir/runtime" "${as_user[@]}" sway -c "$dir/config" >"$dir/sway.log" 2>&1 &
    local group=$! socket="" display="" xwayland=0 sway
    groups+=("$group")
    for _ in $(seq 150); do
        socket=$(cd "$dir/runtime" && ls wayland-? 2>/dev/null | head -n 1) || true
        [ -n "$socket" ] && { [[ "$name" == native* ]] || [ -s "$dir/runtime/display" ]; } && break
        sleep 0.1
    done
    [ -n "$socket" ] || { echo "sway did not start: $(cat "$dir/sway.log")" >&2; exit 1; }
    sway=$(pgrep -g "$group" -x sway | head -n 1)
    if [[ "$name" == native* ]]; then
        XDG_RUNTIME_DIR="$dir/runtime" WAYLAND_DISPLAY=$socket DISPLAY= "$program" >/dev/null 2>&1 &
    else
        display=$(cat "$dir/runtime/display")
        xwayland=$(pgrep -g "$group" -x Xwayland | head -n 1)
        if [ "$name" = xwayland ]; then
            DISPLAY=$display WAYLAND_DISPLAY= TIVOREL_BACKEND=x11 "$program" >/dev/null 2>&1 &
        else
            DISPLAY=$display xsnow "${xsnow_options[@]}" >/dev/null 2>&1 &
        fi
    fi
    pids+=($!)
    started="$name $! $sway ${xwayland:-0}"
}

echo "tivorel: $program; sway $(sway --version | cut -d' ' -f3); output $size; $runs runs of ${warmup} s warm-up + ${measure} s, the programs at the same time; load: $(cut -d' ' -f1-3 /proc/loadavg)"
for run in $(seq "$runs"); do
    record "$run" "" "$(measure_together $programs)"
done
print_medians "" - "$programs"
