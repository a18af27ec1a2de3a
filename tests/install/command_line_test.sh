#!/usr/bin/env bash
# command_line_test.sh PROGRAM VERSION
# Runs the program with each command line, without a display, and checks the
# exit status and where its words go. VERSION is the one CMake set.
set -uo pipefail
program=$1 version=$2
unset DISPLAY WAYLAND_DISPLAY
out=$(mktemp) err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
failures=0

# check ARGS STATUS STDOUT_PATTERN STDERR_PATTERN
# The patterns are extended regular expressions over the whole output; an
# empty pattern means that stream must be empty.
check() {
    local args=$1 want_status=$2 want_out=$3 want_err=$4 status
    # shellcheck disable=SC2086 # ARGS is split into words on purpose
    timeout 10 "$program" $args >"$out" 2>"$err"
    status=$?
    local problems=()
    [ "$status" -eq "$want_status" ] || problems+=("exit status $status, expected $want_status")
    matches "$out" "$want_out" || problems+=("stdout does not match /$want_out/")
    matches "$err" "$want_err" || problems+=("stderr does not match /$want_err/")
    if [ ${#problems[@]} -gt 0 ]; then
        failures=$((failures + 1))
        printf 'FAIL: tivorel %s\n' "$args"
        printf '  %s\n' "${problems[@]}"
        printf -- '--- stdout\n%s\n--- stderr\n%s\n' "$(cat "$out")" "$(cat "$err")"
    fi
}

matches() {
    local file=$1 pattern=$2
    if [ -z "$pattern" ]; then [ ! -s "$file" ]; else tr '\n' '\f' <"$file" | grep -Eq -- "$pattern"; fi
}

# Newlines are form feeds (\f) in the patterns, so a pattern can span lines.
usage='Usage: tivorel \[--help \| --version\]'
help="^$usage"$'\f'".*quits.*Options:.*--help.*--version"
rejected() { echo "^tivorel: $1 '$2'"$'\f'"$usage"$'\f'"Try 'tivorel --help' for more information."$'\f''$'; }

check "--help"              0 "$help" ""
check "-h"                  0 "$help" ""
check "--version"           0 "^tivorel ${version//./\\.}"$'\f''$' ""
check "--version --bogus"   0 "^tivorel " ""
check "--bogus"             2 "" "$(rejected "unrecognized option" --bogus)"
check "-x"                  2 "" "$(rejected "unrecognized option" -x)"
check "--bogus --version"   2 "" "^tivorel: unrecognized option '--bogus'"
check "snow"                2 "" "$(rejected "extra operand" snow)"
check "-- --help"           2 "" "^tivorel: extra operand '--help'"
# Without options the program starts, and with no display it says so and fails.
check ""                    1 "" '^tivorel: cannot open display'
check "--"                  1 "" '^tivorel: cannot open display'

# Output that cannot be written is an error, not a success.
for args in --help --version; do
    timeout 10 "$program" $args >/dev/full 2>"$err"
    status=$?
    if [ "$status" -ne 1 ] || ! grep -q '^tivorel: write error' "$err"; then
        failures=$((failures + 1))
        echo "FAIL: tivorel $args >/dev/full: exit status $status, stderr: $(cat "$err")"
    fi
done

[ "$failures" -eq 0 ] && echo "command line: all cases pass"
exit $((failures > 0))
