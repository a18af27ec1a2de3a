#!/usr/bin/env bash
# tivorel native on Wayland against tivorel and xsnow through XWayland, on
# the same headless sway (wlroots' pixman renderer, the one that works
# without a GPU): each program on a sway of its own, all at the same time,
# so that what slows the machine falls on each alike. The table gives
# medians of the runs.
#   bench/wayland_cpu_usage.sh <tivorel binary> [runs=3] [warm-up s=25] [measure s=30] [size=1920x1080]
# Environment: PROGRAMS (default "native xwayland xsnow").
#
# CPU is in percent of one core, from /proc over the measured seconds after
# the warm-up: the client's, sway's (which composites and draws the output)
# and XWayland's (0 for the native client). RSS is the client's at the end.
# Compositors refuse to run as root: as root, sway runs as the user
# tivorel-e2e (scripts/compositor-user), as the end-to-end tests do.
#
# xsnow is only a yardstick: `scripts/deps --bench` installs it (as root, or
# through sudo), and it is left out when it cannot be.
set -euo pipefail
program=$(realpath "${1:?usage: $0 <tivorel binary> [runs] [warm-up seconds] [measure seconds] [size]}")
runs=${2:-3}
warmup=${3:-25}
measure=${4:-30}
size=${5:-1920x1080}
programs=${PROGRAMS:-native xwayland xsnow}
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

ticks() { awk '{print $14 + $15}' "/proc/$1/stat" 2>/dev/null || echo 0; }
rss_mib() { awk '/^VmRSS:/ {printf "%.1f", $2 / 1024}' "/proc/$1/status" 2>/dev/null || echo 0; }
percent() { awk -v t="$1" -v s="$measure" -v hz="$hz" 'BEGIN { printf "%.1f", 100 * t / (s * hz) }'; }

# Starts a sway and the program `$1` in it; sets `started` to
# "name client sway xwayland" (xwayland 0 for the native client) and adds
# the directory to `dirs`.
dirs=()
start() {
    local name=$1 dir
    dir=$(mktemp -d /tmp/tivorel-bench-XXXXXX)
    dirs+=("$dir")
    chmod 755 "$dir"
    mkdir -m 700 "$dir/runtime"
    [ ${#as_user[@]} -eq 0 ] || chown tivorel-e2e "$dir/runtime"
    {
        echo "output HEADLESS-1 resolution $size position 0 0"
        echo "default_border none"
        if [ "$name" = native ]; then
            echo "xwayland disable"
        else
            # XWayland admits only its own user, and the client may be root.
            echo "xwayland force"
            echo "exec xhost +si:localuser:$(id -un) >/dev/null && printf '%s\\n' \"\$DISPLAY\" > $dir/runtime/display"
        fi
    } >"$dir/config"
    chmod 644 "$dir/config"
    env -i PATH="$PATH" WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
        XDG_RUNTIME_DIR="$dir/runtime" "${as_user[@]}" sway -c "$dir/config" >"$dir/sway.log" 2>&1 &
    local sway=$! socket="" display="" xwayland=0
    for _ in $(seq 150); do
        socket=$(cd "$dir/runtime" && ls wayland-? 2>/dev/null | head -n 1) || true
        [ -n "$socket" ] && { [ "$name" = native ] || [ -s "$dir/runtime/display" ]; } && break
        sleep 0.1
    done
    [ -n "$socket" ] || { echo "sway did not start: $(cat "$dir/sway.log")" >&2; exit 1; }
    if [ "$name" = native ]; then
        XDG_RUNTIME_DIR="$dir/runtime" WAYLAND_DISPLAY=$socket DISPLAY= "$program" >/dev/null 2>&1 &
    else
        display=$(cat "$dir/runtime/display")
        xwayland=$(pgrep -P "$sway" Xwayland || pgrep -f "Xwayland $display" | head -n 1)
        if [ "$name" = xwayland ]; then
            DISPLAY=$display WAYLAND_DISPLAY= TIVOREL_BACKEND=x11 "$program" >/dev/null 2>&1 &
        else
            DISPLAY=$display xsnow "${xsnow_options[@]}" >/dev/null 2>&1 &
        fi
    fi
    started="$name $! $sway ${xwayland:-0}"
}

stop_all() {
    local dir
    pkill -f "sway -c /tmp/tivorel-bench-" 2>/dev/null || true
    jobs -p | xargs -r kill 2>/dev/null || true
    wait 2>/dev/null || true
    for dir in "${dirs[@]}"; do rm -rf "$dir"; done
    dirs=()
}

# Measures the programs, all at once, and prints a line per program: name,
# cpu of client, sway, XWayland; rss.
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
        before+=("$(ticks $2) $(ticks $3) $([ "$4" = 0 ] && echo 0 || ticks $4)")
    done
    sleep "$measure"
    for r in "${runs_here[@]}"; do
        set -- $r
        after+=("$(ticks $2) $(ticks $3) $([ "$4" = 0 ] && echo 0 || ticks $4)")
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

echo "tivorel: $program; sway $(sway --version | cut -d' ' -f3); output $size; $runs runs of ${warmup} s warm-up + ${measure} s, the programs at the same time; load: $(cut -d' ' -f1-3 /proc/loadavg)"
results=$(mktemp)
for run in $(seq "$runs"); do
    while read -r name r; do
        set -- $r
        echo "run $run  $name: client/sway/XWayland % $1 $2 $3, RSS $4 MiB"
        echo "$name $r" >>"$results"
    done <<<"$(measure_together $programs)"
done
echo "load at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
echo
echo "Medians of $runs runs, CPU in % of one core:"
echo
echo "| program | client | sway | XWayland | total | RSS MiB |"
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
