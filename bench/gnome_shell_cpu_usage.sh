#!/usr/bin/env bash
# tivorel through XWayland under headless GNOME Shell 43 (Debian 12), with
# its extension (the snow shows) against without it (the rabbits alone):
# each in a shell of its own (a 1920 x 1080 virtual monitor), both at the
# same time, so that what slows the machine falls on each alike. The table
# gives medians of the runs.
#   bench/gnome_shell_cpu_usage.sh <tivorel binary> [runs=3] [warm-up s=25] [measure s=30]
#
# CPU (see bench/lib/measure.sh): the client's, GNOME Shell's (which
# composites the monitor) and XWayland's. GNOME Shell wants a system bus and quits where it finds
# logind's files but no logind: each shell gets a private bus, in a mount
# namespace whose /run/dbus and /run/systemd are its own. It runs as the
# user tivorel-e2e (made if missing), as the end-to-end tests do: run this
# as root.
set -euo pipefail
source "$(dirname "$0")/lib/measure.sh"
measure_arguments "$@"
here=$(cd "$(dirname "$0")/.." && pwd)
extension_uuid=tivorel-snow@daroz.example
columns=(client gnome-shell XWayland)
with_rss=false
program_column=tivorel
row_name() { [ "$1" = snow ] && echo "with the extension: snow and rabbits" || echo "without: the rabbits alone"; }
[ "$(id -u)" -eq 0 ] || { echo "run as root: GNOME Shell needs a mount namespace of its own" >&2; exit 1; }
id tivorel-e2e >/dev/null 2>&1 || useradd --system --no-create-home --shell /usr/sbin/nologin tivorel-e2e
as_user=(setpriv --reuid="$(id -u tivorel-e2e)" --regid="$(id -g tivorel-e2e)" --clear-groups)

# Starts a shell, in a process group of its own, and tivorel in it; `$1`:
# snow (the extension enabled) or rabbits: counted are the client, the
# shell and XWayland.
start() {
    local name=$1 dir
    session_dir shell
    local rt=$dir/runtime home=$dir/home
    mkdir -p "$home/.local/share/gnome-shell/extensions/$extension_uuid" "$home/.config/wireplumber/bluetooth.lua.d"
    cp "$here"/gnome-shell-extension/* "$home/.local/share/gnome-shell/extensions/$extension_uuid/"
    echo 'bluez_monitor.enabled = false' >"$home/.config/wireplumber/bluetooth.lua.d/80-off.lua"
    chown -R tivorel-e2e "$rt" "$home"
    local enable=""
    [ "$name" = rabbits ] || enable="gsettings set org.gnome.shell enabled-extensions \"['$extension_uuid']\";"
    local session="printf '%s\n' \"\$DBUS_SESSION_BUS_ADDRESS\" > $rt/bus; $enable
        gsettings set org.gnome.shell welcome-dialog-last-shown-version 999;
        pipewire 2>/dev/null & wireplumber 2>/dev/null &
        echo \$\$ > $rt/shell-pid; exec gnome-shell --wayland --headless --virtual-monitor 1920x1080 --wayland-display wayland-bench"
    setsid unshare --mount --propagation private sh -c '
        mkdir -p /run/dbus /run/systemd && mount -t tmpfs tmpfs /run/dbus && mount -t tmpfs tmpfs /run/systemd &&
        { dbus-daemon --system --nofork --nopidfile & for i in $(seq 100); do [ -S /run/dbus/system_bus_socket ] && break; sleep 0.1; done; exec "$@"; }' \
        sh env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME="$home" XDG_RUNTIME_DIR="$rt" "${as_user[@]}" \
        dbus-run-session -- sh -c "$session" >"$dir/shell.log" 2>&1 &
    local group=$!
    groups+=("$group")
    local display="" shell=""
    for _ in $(seq 300); do
        shell=$(cat "$rt/shell-pid" 2>/dev/null || true)
        if [ -n "$shell" ]; then
            for lock in /tmp/.X*-lock; do
                [ "$(tr -d ' \n\0' <"$lock" 2>/dev/null)" = "$shell" ] && display=${lock#/tmp/.X} && display=:${display%-lock}
            done
        fi
        [ -n "$display" ] && ls "$rt"/.mutter-Xwaylandauth.* >/dev/null 2>&1 && break
        sleep 0.1
    done
    [ -n "$display" ] || { echo "GNOME Shell did not start: $(cat "$dir/shell.log")" >&2; exit 1; }
    sleep 5  # the shell's start, and its overview closed below
    local bus
    bus=$(cat "$rt/bus")
    env -i PATH=/usr/bin:/bin DBUS_SESSION_BUS_ADDRESS="$bus" "${as_user[@]}" gdbus call --session --dest org.gnome.Shell \
        --object-path /org/gnome/Shell --method org.freedesktop.DBus.Properties.Set org.gnome.Shell OverviewActive '<false>' >/dev/null
    env -i PATH=/usr/bin:/bin HOME="$home" XDG_RUNTIME_DIR="$rt" DBUS_SESSION_BUS_ADDRESS="$bus" DISPLAY="$display" \
        XAUTHORITY="$(ls "$rt"/.mutter-Xwaylandauth.* | head -n 1)" "${as_user[@]}" "$program" >"$dir/tivorel.log" 2>&1 &
    local client=$!
    pids+=($client)
    started="$name $client $shell $(pgrep -g "$group" -x Xwayland | head -n 1)"
}

echo "tivorel: $program; $(gnome-shell --version); 1920x1080; $runs runs of ${warmup} s warm-up + ${measure} s, both at the same time; load: $(cut -d' ' -f1-3 /proc/loadavg)"
for run in $(seq "$runs"); do
    record "$run" "" "$(measure_together snow rabbits)"
done
print_medians "" - "snow rabbits"
