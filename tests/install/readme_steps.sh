#!/usr/bin/env bash
# readme_steps.sh SOURCE_DIR EXPECTED_VERSION_LINE [SUITE=bookworm]
# Runs the README's install steps exactly as written, on a clean Debian
# (12, bookworm, unless SUITE names another) as a newcomer has it: a minimal
# root (debootstrap minbase, made once and kept in
# /var/cache/tivorel/clean-SUITE, each run on a fresh copy of it), a user
# with sudo, and a copy of the source tree in their home. The steps are
# the README's sh blocks that follow an "<!-- install steps -->" line: the
# Debian package first, then CMake alone. After each, the installed program
# must answer --version with EXPECTED_VERSION_LINE.
# Needs root. Exits 77 when it cannot make the root (no debootstrap, no
# mirror, no mounts), so that the caller can skip it loudly; any step of the
# README's that stops fails it.
set -uo pipefail
source_dir=$(realpath "$1") expected=$2 suite=${3:-bookworm}
scripts=$source_dir/scripts
cache=/var/cache/tivorel
pristine=$cache/clean-$suite
# Downloaded packages are kept between runs, so a run downloads only what
# changed since the last one.
archives=$cache/clean-$suite-apt
user=newcomer

skip() {
  echo "readme_steps: $*" >&2
  exit 77
}
[ "$(id -u)" -eq 0 ] || skip "needs root (debootstrap, chroot, mount)"
"$scripts/debian-root" make "$suite" "$pristine" || skip "cannot make a Debian $suite root in $pristine"

steps=$(awk '
  /^<!-- install steps -->$/ { marked = 1; next }
  marked && /^```sh$/ { inside = 1; marked = 0; blocks++; printf "# block %d\n", blocks; next }
  inside && /^```$/ { inside = 0; next }
  inside { print }
' "$source_dir/README.md")
blocks=$(grep -c '^# block ' <<<"$steps")
[ "$blocks" -eq 2 ] || { echo "FAIL: the README has $blocks marked install blocks, expected 2"; exit 1; }

root=$(mktemp -d "$cache/clean-$suite-run.XXXXXX")
log=$root.log
cleanup() {
  "$scripts/debian-root" unmount "$root" &&
    rm -rf --one-file-system "$root"
  rm -f "$log"
}
trap cleanup EXIT
cp -a "$pristine/." "$root/" || skip "cannot copy $pristine"
mkdir -p "$archives" "$root/var/cache/apt/archives"
"$scripts/debian-root" mount "$root" || skip "cannot mount the $suite root's file systems"
mount --bind "$archives" "$root/var/cache/apt/archives" || skip "cannot mount $archives"

in_root() { chroot "$root" env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin "$@"; }
as_user() {
  chroot --userspec="$user:$user" "$root" env -i HOME="/home/$user" USER="$user" \
    PATH=/usr/local/bin:/usr/bin:/bin:/usr/local/games:/usr/games DEBIAN_FRONTEND=noninteractive "$@"
}
failed() {
  echo "FAIL: $*"
  tail -n 40 "$log"
  exit 1
}

# A newcomer's machine: sudo, and a user allowed to use it. Where the mirror
# cannot be reached, the root cannot be made either.
{
  in_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq &&
    in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends sudo &&
    in_root useradd --create-home --shell /bin/bash "$user" &&
    echo "$user ALL=(ALL) NOPASSWD: ALL" >"$root/etc/sudoers.d/$user"
} >"$log" 2>&1 || { tail -n 20 "$log" >&2; skip "cannot set up the $suite root"; }
tar -C "$source_dir" --exclude='./build*' --exclude=./.git --exclude=./Testing -cf - . |
  as_user tar -C "/home/$user" --one-top-level=tivorel -xf - || failed "cannot copy the source tree"

# check_version PROGRAM: the installed program answers as the built one does.
check_version() {
  local said
  said=$(as_user "$1" --version 2>&1)
  [ "$said" = "$expected" ] || failed "$1 --version says '$said', expected '$expected'"
}

run_block() {  # NUMBER WHAT
  local block
  block=$(awk -v n="$1" '/^# block / { on = ($3 == n); next } on' <<<"$steps")
  echo "--- $2:"
  echo "$block"
  # apt-get asks before it installs: the newcomer answers yes.
  as_user bash -euo pipefail -c "cd ~/tivorel && $block" < <(yes) >>"$log" 2>&1 ||
    failed "the README's steps for $2 stop"
}

run_block 1 "the Debian package"
check_version /usr/games/tivorel
run_block 2 "CMake alone"
check_version /usr/local/games/tivorel
echo "readme_steps: the README's install steps build, package and install tivorel on Debian $suite"
