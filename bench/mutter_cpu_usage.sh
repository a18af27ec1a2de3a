#!/usr/bin/env bash
# tivorel through XWayland in GNOME's compositor, beside xsnow: each program
# in a headless mutter of its own (a 1920 x 1080 virtual monitor), all at
# the same time, so that what slows the machine falls on each alike. The
# table gives medians of the runs.
#   bench/mutter_cpu_usage.sh <tivorel binary> [runs=3] [warm-up s=25] [measure s=30]
# Environment:
#   OTHER=<name>=<binary>  one more tivorel build, measured beside the first
#                          (say, one without the mutter 43 path)
#   ROOT=<dir>             run mutter from that Debian root (scripts/trixie-root:
#                          mutter 48); the programs run here, sharing /tmp
#   PROGRAMS               default "tivorel xsnow", and OTHER's name when set;
#                          "none" measures mutter with no program
#
# CPU (see bench/lib/measure.sh): the client's, mutter's (which composites
# the monitor) and XWayland's. As root, mutter runs as the user tivorel-e2e
# (scripts/compositor-user), as the end-to-end tests do.
set -euo pipefail
source "$(dirname "$0")/lib/measure.sh"
measure_arguments "$@"
root=${ROOT:-}
other_name=${OTHER:-}; other_name=${other_name%%=*}
other=${OTHER:-}; other=${other#*=}
[ -z "${OTHER:-}" ] || other=$(realpath "$other")
programs=${PROGRAMS:-tivorel ${OTHER:+$other_name }xsnow}
install_packages
compositor_user
in_root=()
[ -z "$root" ] || in_root=(chroot "$root")
columns=(client mutter XWayland)

# Starts a mutter, in a process group of its own, and the program `$1` in
# it: counted are the client, mutter and XWayland.
start() {
    local name=$1 dir
    session_dir mutter
    local rt=$dir/runtime
    setsid env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME="$dir/home" XDG_RUNTIME_DIR="$rt" "${in_root[@]}" "${as_user[@]}" \
        dbus-run-session -- mutter --wayland --headless --virtual-monitor 1920x1080 --wayland-display wayland-bench \
        -- sh -c "env | grep -E '^(DISPLAY|XAUTHORITY)=' > $rt/x.part && mv $rt/x.part $rt/x && exec sleep infinity" \
        >"$dir/mutter.log" 2>&1 &
    local group=$!
    groups+=("$group")
    for _ in $(seq 300); do
        [ -s "$rt/x" ] && break
        sleep 0.1
    done
    [ -s "$rt/x" ] || { echo "mutter did not start: $(cat "$dir/mutter.log")" >&2; exit 1; }
    local mutter xwayland
    mutter=$(pgrep -g "$group" -x mutter | head -n 1)
    xwayland=$(pgrep -g "$group" -x Xwayland | head -n 1)
    local env=($(cat "$rt/x"))
    case $name in
        none) sleep infinity & ;;
        xsnow) env "${env[@]}" WAYLAND_DISPLAY= xsnow "${xsnow_options[@]}" >/dev/null 2>&1 & ;;
        tivorel) env "${env[@]}" WAYLAND_DISPLAY= "$program" >/dev/null 2>&1 & ;;
        *) env "${env[@]}" WAYLAND_DISPLAY= "$other" >/dev/null 2>&1 & ;;
    esac
    pids+=($!)
    started="$name $! $mutter $xwayland"
}

echo "tivorel: $program${OTHER:+; $other_name: $other}; $("${in_root[@]}" mutter --version | head -n 1); 1920x1080; $runs runs of ${warmup} s warm-up + ${measure} s, the programs at the same time; load: $(cut -d' ' -f1-3 /proc/loadavg)"
for run in $(seq "$runs"); do
    record "$run" "" "$(measure_together $programs)"
done
print_medians "" - "$programs"
