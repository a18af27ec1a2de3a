#!/usr/bin/env bash
# environment_test.sh PROGRAM
# Runs the program in sessions whose desktop cannot be reached, and checks
# that it fails with one line on stderr that says why: with WAYLAND_DISPLAY
# set, why the compositor could not be reached as well as why X11 could not.
set -uo pipefail
program=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
err=$scratch/stderr
failures=0

# A runtime directory whose compositor has gone and left its socket behind.
mkdir "$scratch/stale"
python3 -c 'import socket, sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])' "$scratch/stale/wayland-0"
touch "$scratch/file"
long=$(printf 'w%.0s' $(seq 200))

# check ENVIRONMENT STDERR_PATTERN
# The program runs with only ENVIRONMENT (words NAME=VALUE); the pattern is
# an extended regular expression that the whole of stderr, one line, must match.
check() {
    local environment=$1 want=$2 status
    # shellcheck disable=SC2086 # the environment is split into words on purpose
    timeout 10 env -i $environment "$program" >/dev/null 2>"$err"
    status=$?
    if [ "$status" -ne 1 ] || [ "$(wc -l <"$err")" -ne 1 ] || ! grep -Eqx -- "$want" "$err"; then
        failures=$((failures + 1))
        printf 'FAIL: %s\n  exit status %d, expected 1; stderr, expected one line /%s/:\n%s\n' \
            "$environment" "$status" "$want" "$(cat "$err")"
    fi
}

wayland='tivorel: cannot connect to the Wayland compositor'
no_x='cannot open display "\(unset\)"'
check "WAYLAND_DISPLAY=wayland-0" \
      "$wayland \"wayland-0\": XDG_RUNTIME_DIR is not set; $no_x"
check "WAYLAND_DISPLAY=wayland-0 XDG_RUNTIME_DIR=$scratch/missing" \
      "$wayland \"wayland-0\": $scratch/missing/wayland-0: No such file or directory; $no_x"
check "WAYLAND_DISPLAY=wayland-0 XDG_RUNTIME_DIR=$scratch/file" \
      "$wayland \"wayland-0\": $scratch/file/wayland-0: Not a directory; $no_x"
check "WAYLAND_DISPLAY=wayland-1 XDG_RUNTIME_DIR=$scratch/stale" \
      "$wayland \"wayland-1\": $scratch/stale/wayland-1: No such file or directory; $no_x"
check "WAYLAND_DISPLAY=wayland-0 XDG_RUNTIME_DIR=$scratch/stale" \
      "$wayland \"wayland-0\": $scratch/stale/wayland-0: Connection refused; $no_x"
check "WAYLAND_DISPLAY=$long XDG_RUNTIME_DIR=$scratch" \
      "$wayland \"$long\": the socket's path is longer than 107 bytes; $no_x"
check "WAYLAND_DISPLAY=/$long" \
      "$wayland \"/$long\": the socket's path is longer than 107 bytes; $no_x"
# An X display named but not there is told as such: a number no X server
# of this machine has taken (tests start servers of their own meanwhile).
absent=9997
while [ -e "/tmp/.X11-unix/X$absent" ] || [ -e "/tmp/.X$absent-lock" ]; do absent=$((absent + 1)); done
check "WAYLAND_DISPLAY=wayland-0 XDG_RUNTIME_DIR=$scratch/stale DISPLAY=:$absent" \
      "$wayland \"wayland-0\": $scratch/stale/wayland-0: Connection refused; cannot open display \":$absent\""
# Neither desktop named: only X11 is tried (libwayland's default socket may
# be a stray one in an X session).
check "" "tivorel: $no_x"
check "XDG_RUNTIME_DIR=$scratch/stale" "tivorel: $no_x"
# Forced, only the backend asked for is tried.
check "TIVOREL_BACKEND=wayland WAYLAND_DISPLAY=$long XDG_RUNTIME_DIR=$scratch" \
      "$wayland \"$long\": the socket's path is longer than 107 bytes"

[ "$failures" -eq 0 ] && echo "environments: all cases pass"
exit $((failures > 0))
