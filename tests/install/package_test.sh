#!/usr/bin/env bash
# package_test.sh BUILD_DIR VERSION
# Makes the Debian package from the built tree with cpack, into a scratch
# folder, and checks it as a packager would: lintian finds no error nor
# warning; its fields, the exact list of files with their owners and modes;
# then unpacks it with dpkg -x and checks that the program is stripped and
# runs, the icons are of their size, and the copyright and changelog files
# are in the formats Debian reads.
set -uo pipefail
build=$1 version=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

if ! (cd "$build" && cpack -G DEB -B "$scratch" >"$scratch/cpack.log" 2>&1); then
    cat "$scratch/cpack.log"
    fail "cpack could not make the package"
    exit 1
fi
deb=$scratch/tivorel_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || { fail "no $(basename "$deb") among: $(ls "$scratch")"; exit 1; }

# --- What Debian's own checker says. Its notes (I:) are printed, not held
# against the package.
said=$(lintian --display-info "$deb" 2>&1 | grep -v "^running with root privileges")
status=$?
[ -z "$said" ] || echo "$said"
[ "$status" -eq 0 ] || fail "lintian exited with status $status"
grep -Eq '^[EW]: ' <<<"$said" && fail "lintian reports errors or warnings"

# --- The control fields.
field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = tivorel ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version), expected $version"
[ "$(field Section)" = games ] || fail "Section: $(field Section)"
for word in Wayland X11; do
    grep -qw "$word" <<<"$(field Description)" || fail "the description does not name $word"
done
[ "$(field Recommends)" = "xdg-utils, fonts-wqy-microhei | fonts-noto-cjk" ] ||
    fail "Recommends: $(field Recommends)"
# Depends is worked out from what the program links; these it must name.
depends=$(field Depends)
depended=$(tr ',' '\n' <<<"$depends" | awk '{ print $1 }')
for library in libc6 libstdc++6 libcairo2 libpangocairo-1.0-0 libx11-6 libxext6 libxrandr2; do
    grep -qx -- "$library" <<<"$depended" || fail "Depends lacks $library: $depends"
done

# --- The files: exactly these, owned by root, with the usual modes.
expected=(
    ./usr/games/tivorel
    ./usr/share/applications/tivorel.desktop
    ./usr/share/doc/tivorel/changelog.gz
    ./usr/share/doc/tivorel/copyright
    ./usr/share/icons/hicolor/{16x16,32x32,48x48,64x64,128x128,256x256}/apps/tivorel.png
    ./usr/share/icons/hicolor/scalable/apps/tivorel.svg
    ./usr/share/man/man6/tivorel.6.gz
    ./usr/share/metainfo/example.daroz.tivorel.metainfo.xml
)
listing=$(dpkg-deb --contents "$deb")
actual=$(awk '$1 !~ /^d/ { print $6 }' <<<"$listing" | sort)
want=$(printf '%s\n' "${expected[@]}" | sort)
[ "$actual" = "$want" ] || fail "the files differ from the expected list:
$(diff <(echo "$want") <(echo "$actual"))"
while read -r mode owner _ _ _ path _; do
    case $mode in
        d*) want_mode=drwxr-xr-x ;;
        *) [ "$path" = ./usr/games/tivorel ] && want_mode=-rwxr-xr-x || want_mode=-rw-r--r-- ;;
    esac
    [ "$mode" = "$want_mode" ] || fail "$path has mode $mode, expected $want_mode"
    [ "$owner" = root/root ] || fail "$path is owned by $owner"
done <<<"$listing"

# --- Unpacked, as dpkg would install it.
root=$scratch/root
dpkg -x "$deb" "$root" || { fail "dpkg -x could not unpack the package"; exit 1; }
program=$root/usr/games/tivorel
case $(file -b "$program") in
    *", stripped"*) ;;
    *) fail "the program is not stripped: $(file -b "$program")" ;;
esac
[ "$(env -u DISPLAY "$program" --version)" = "tivorel $version" ] || fail "the packaged program says: $("$program" --version)"
for size in 16 32 48 64 128 256; do
    icon=$root/usr/share/icons/hicolor/${size}x${size}/apps/tivorel.png
    [[ $(file -b "$icon") == "PNG image data, $size x $size,"* ]] || fail "$icon is $(file -b "$icon")"
done
gzip -t "$root/usr/share/man/man6/tivorel.6.gz" || fail "the man page is not a gzip file"
doc=$root/usr/share/doc/tivorel
format=$(head -1 "$doc/copyright")
[ "$format" = "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ] ||
    fail "the copyright file is not in the machine-readable format: $format"
newest=$(dpkg-parsechangelog -l "$doc/changelog.gz" -S Version 2>&1)
[ "$newest" = "$version" ] || fail "the changelog's newest entry is '$newest', the package's version $version"

if [ "$failures" -eq 0 ]; then
    echo "package: $(basename "$deb") holds"
    awk '$1 !~ /^d/ { print "  " $6 }' <<<"$listing"
    echo "Depends: $depends"
fi
exit $((failures > 0))
