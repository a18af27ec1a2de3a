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
# CPU is in percent of one core, from /proc over the measured seconds after
# the warm-up: the client's, mutter's (which composites the monitor) and
# XWayland's. RSS is the client's at the end. Compositors refuse to run as
# root: as root, mutter runs as the user tivorel-e2e (scripts/compositor-user), as
# the end-to-end tests do. xsnow is only a yardstick:
# `scripts/deps --bench` installs it (as root, or through sudo), and it is
# left out when it cannot be.
set -euo pipefail
program=$(realpath "${1:?usage: $0 <tivorel binary> [runs] [warm-up seconds] [measure seconds]}")
runs=${2:-3}
warmup=${3:-25}
measure=${4:-30}
root=${ROOT:-}
other_name=${OTHER:-}; other_name=${other_name%%=*}
other=${OTHER:-}; other=${other#*=}
[ -z "${OTHER:-}" ] || other=$(realpath "$other")
programs=${PROGRAMS:-tivorel ${OTHER:+$other_name }xsnow}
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
    echo "xsnow is not installed: leaving it out" >&2
    programs=${programs//xsnow/}
fi

as_user=()
if [ "$(id -u)" -eq 0 ]; then
    user=$("$(dirname "$0")/../scripts/compositor-user")
    as_user=(setpriv --reuid="$(id -u "$user")" --regid="$(id -g "$user")" --clear-groups)
fi
in_root=()
[ -z "$root" ] || in_root=(chroot "$root")

ticks() { awk '{print $14 + $15}' "/proc/$1/stat" 2>/dev/null || echo 0; }
rss_mib() { awk '/^VmRSS:/ {printf "%.1f", $2 / 1024}' "/proc/$1/status" 2>/dev/null || echo 0; }
percent() { awk -v t="$1" -v s="$measure" -v hz="$hz" 'BEGIN { printf "%.1f", 100 * t / (s * hz) }'; }

# Starts a mutter, in a process group of its own, and the program `$1` in
# it; sets `started` to "name client mutter xwayland".
dirs=()
groups=()
start() {
    local name=$1 dir
    dir=$(mktemp -d /tmp/tivorel-bench-mutter-XXXXXX)
    dirs+=("$dir")
    chmod 755 "$dir"
    mkdir -m 700 "$dir/runtime" "$dir/home"
    [ ${#as_user[@]} -eq 0 ] || chown tivorel-e2e "$dir/runtime" "$dir/home"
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
    started="$name $! $mutter $xwayland"
}

stop_all() {
    local group dir
    jobs -p | xargs -r kill 2>/dev/null || true
    for group in "${groups[@]}"; do kill -- "-$group" 2>/dev/null || true; done
    wait 2>/dev/null || true
    for dir in "${dirs[@]}"; do rm -rf "$dir"; done
    dirs=()
    groups=()
}

# Measures the programs, all at once, and prints a line per program: name,
# cpu of client, mutter, XWayland; rss.
measure_together() {
    trap stop_all EXIT  # it runs in a subshell of its own
    local runs_here=() name r
    for name in "$@"; do
        start "$name"
        runs_here+=("$started")
    done
    sleep "$warmup"
    local before=() after=()
    for r in "${runs_here[@]}"; do
        set -- $r
        before+=("$(ticks $2) $(ticks $3) $(ticks $4)")
    done
    sleep "$measure"
    for r in "${runs_here[@]}"; do
        set -- $r
        after+=("$(ticks $2) $(ticks $3) $(ticks $4)")
    done
    local i=0
    for r in "${runs_here[@]}"; do
        set -- $r
        local b=(${before[$i]}) a=(${after[$i]})
        echo "$1 $(percent $((a[0] - b[0]))) $(percent $((a[1] - b[1]))) $(percent $((a[2] - b[2]))) $(rss_mib $2)"
        i=$((i + 1))
    done
    stop_all
}

echo "tivorel: $program${OTHER:+; $other_name: $other}; $("${in_root[@]}" mutter --version | head -n 1); 1920x1080; $runs runs of ${warmup} s warm-up + ${measure} s, the programs at the same time; load: $(cut -d' ' -f1-3 /proc/loadavg)"
results=$(mktemp)
for run in $(seq "$runs"); do
    while read -r name r; do
        set -- $r
        echo "run $run  $name: client/mutter/XWayland % $1 $2 $3, RSS $4 MiB"
        echo "$name $r" >>"$results"
    done <<<"$(measure_together $programs)"
done
echo "load at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
echo
echo "Medians of $runs runs, CPU in % of one core:"
echo
echo "| program | client | mutter | XWayland | total | RSS MiB |"
echo "|---|---|---|---|---|---|"
for name in $programs; do
    awk -v p="$name" '
        function median(col,   n, i, j, t, v) {
            n = 0
            for (i = 1; i <= rows; i++) v[++n] = cell[i, col] + 0
            for (i = 2; i <= n; i++) for (j = i; j > 1 && v[j - 1] > v[j]; j--) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
            return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
        }
        $1 == p { ++rows; for (c = 2; c <= 5; c++) cell[rows, c] = $c; cell[rows, 6] = $2 + $3 + $4 }
        END { printf "| %s | %s | %s | %s | %.1f | %s |\n", p, median(2), median(3), median(4), median(6), median(5) }' "$results"
done
rm -f "$results"
