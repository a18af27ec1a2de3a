#!/usr/bin/env bash
# metainfo_test.sh METAINFO VERSION DESKTOP_ENTRY
# Validates the AppStream metainfo as software centres read it (warnings
# fail, notes do not), and checks that its newest release is the version the
# program carries and that it launches the desktop entry the package installs.
set -uo pipefail
metainfo=$1 version=$2 desktop=$3
failures=0

appstreamcli validate --no-net --explain "$metainfo"
[ $? -eq 0 ] || failures=$((failures + 1))

newest=$(grep -o -m1 '<release version="[^"]*"' "$metainfo" | cut -d'"' -f2)
if [ "$newest" != "$version" ]; then
    echo "FAIL: the newest release is '$newest', the program's version is $version"
    failures=$((failures + 1))
fi
launches=$(grep -o '<launchable type="desktop-id">[^<]*' "$metainfo" | cut -d'>' -f2)
if [ "$launches" != "$(basename "$desktop")" ]; then
    echo "FAIL: the metainfo launches '$launches', the desktop entry is $(basename "$desktop")"
    failures=$((failures + 1))
fi
exit $((failures > 0))
