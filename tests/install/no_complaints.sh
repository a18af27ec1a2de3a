#!/usr/bin/env bash
# no_complaints.sh CHECKER ARGS...
# Runs a checker that speaks only when it finds fault (desktop-file-validate,
# groff -z), and fails when it says anything at all or exits non-zero:
# hints and warnings count as faults too.
set -uo pipefail
said=$("$@" 2>&1)
status=$?
if [ "$status" -ne 0 ] || [ -n "$said" ]; then
    printf '%s (exit status %d):\n%s\n' "$*" "$status" "$said"
    exit 1
fi
echo "$1: no complaints"
