# What the CPU benchmarks share, sourced by each (bench/*_cpu_usage.sh):
# the arguments, the packages and the yardstick, the process accounting,
# the measuring loop and the table of medians. A script keeps only what
# starts its desktop:
#   start NAME   starts one program, NAME, on a desktop of its own; sets
#                `started` to "NAME CLIENT PID..." (the processes whose CPU
#                is counted, the client first; 0 for one that is not
#                there); adds what it started to `pids`, `groups` (process
#                groups) and `dirs`, which stop_all ends and removes
#   columns      the table's names for CLIENT PID...
# and may set
#   extra_columns     names of columns that extra_values fills, after RSS
#   extra_values NAME DISPLAY-OR-""  prints them for a program just measured
#   with_rss=false    leaves the client's RSS out
#
# CPU is in percent of one core, from /proc over the measured seconds after
# the warm-up. RSS is the client's at the end.

# The arguments every script takes: <tivorel binary> [runs=3] [warm-up
# s=25] [measure s=30], and a size where `$takes_size` is set.
measure_arguments() {
    program=$(realpath "${1:?usage: $0 <tivorel binary> [runs] [warm-up seconds] [measure seconds]${takes_size:+ [size]}}")
    runs=${2:-3}
    warmup=${3:-25}
    measure=${4:-30}
    size=${5:-1920x1080}
}

hz=$(getconf CLK_TCK)
export PATH=$PATH:/usr/games
xsnow_options=(-noconfig -nomenu -nosanta -notrees -showbirds 0 -nometeors -stars 0 -moon 0 -aurora 0)
bench_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# The tests' packages, and the yardstick when `programs` names it; without
# root, sudo or a mirror, with what is there. xsnow is only a yardstick:
# `scripts/deps --bench` installs it (as root, or through sudo), and it is
# left out when it cannot be.
install_packages() {
    local packages=--tests
    [[ " $programs " != *" xsnow "* ]] || packages=--bench
    "$bench_dir/../scripts/deps" "$packages" >&2 ||
        echo "could not install the benchmarks' packages: going on with what is installed" >&2
    if [[ " $programs " == *" xsnow "* ]] && ! command -v xsnow >/dev/null; then
        echo "xsnow is not installed: leaving it out" >&2
        programs=${programs//xsnow/}
    fi
}

# Compositors refuse to run as root: as root, they run as the user the
# end-to-end tests run them as (scripts/compositor-user).
as_user=()
compositor_user() {
    [ "$(id -u)" -eq 0 ] || return 0
    local user
    user=$("$bench_dir/../scripts/compositor-user")
    as_user=(setpriv --reuid="$(id -u "$user")" --regid="$(id -g "$user")" --clear-groups)
}

ticks() { awk '{print $14 + $15}' "/proc/$1/stat" 2>/dev/null || echo 0; }
rss_mib() { awk '/^VmRSS:/ {printf "%.1f", $2 / 1024}' "/proc/$1/status" 2>/dev/null || echo 0; }
percent() { awk -v t="$1" -v s="$measure" -v hz="$hz" 'BEGIN { printf "%.1f", 100 * t / (s * hz) }'; }
# The CPU ticks of each process named (0: not there, no time).
ticks_of() {
    local p
    for p in "$@"; do [ "$p" = 0 ] && echo -n "0 " || echo -n "$(ticks "$p") "; done
}

# The child of process $1 named $2, or 0.
child_named() {
    local stat pid comm state ppid
    for stat in /proc/[0-9]*/stat; do
        read -r pid comm state ppid _ <"$stat" 2>/dev/null || continue
        [ "$ppid" = "$1" ] && [ "$comm" = "($2)" ] && { echo "$pid"; return; }
    done
    echo 0
}

pids=()
groups=()
dirs=()
# Makes `dir`, a new directory for one desktop (/tmp/tivorel-bench-$1-…)
# that stop_all removes, with a runtime directory and a home in it for the
# compositor's user.
session_dir() {
    dir=$(mktemp -d "/tmp/tivorel-bench-$1-XXXXXX")
    dirs+=("$dir")
    chmod 755 "$dir"
    mkdir -m 700 "$dir/runtime" "$dir/home"
    [ ${#as_user[@]} -eq 0 ] || chown tivorel-e2e "$dir/runtime" "$dir/home"
}
# Ends what start() started, by its ids: the processes, the process groups,
# then the directories.
stop_all() {
    local group
    [ ${#pids[@]} -eq 0 ] || kill "${pids[@]}" 2>/dev/null || true
    for group in "${groups[@]}"; do kill -- "-$group" 2>/dev/null || true; done
    wait 2>/dev/null || true
    # A compositor ending on SIGTERM may start XWayland once more first;
    # what is left of its group then waits for it for ever.
    for group in "${groups[@]}"; do kill -KILL -- "-$group" 2>/dev/null || true; done
    [ ${#dirs[@]} -eq 0 ] || rm -rf "${dirs[@]}"
    pids=() groups=() dirs=()
}

extra_columns=()
with_rss=true
# Hooks a script may set: run before the CPU is counted (after the
# warm-up), with the runs' `started` lines.
before_counting() { :; }

# Measures the programs `$@`, all at once, each on a desktop of its own,
# and prints a line per program: name, the CPU of each counted process,
# the client's RSS, then extra_values.
measure_together() {
    trap stop_all EXIT  # it runs in a subshell of its own
    local runs_here=() name r before=() after=()
    for name in "$@"; do
        start "$name"
        runs_here+=("$started")
    done
    sleep "$warmup"
    before_counting "${runs_here[@]}"
    for r in "${runs_here[@]}"; do before+=("$(ticks_of ${r#* })"); done
    sleep "$measure"
    for r in "${runs_here[@]}"; do after+=("$(ticks_of ${r#* })"); done
    local i=0 line b a j
    for r in "${runs_here[@]}"; do
        set -- $r
        b=(${before[$i]}) a=(${after[$i]})
        line=$1
        for j in "${!a[@]}"; do line+=" $(percent $((a[j] - b[j])))"; done
        ! $with_rss || line+=" $([ "$2" = 0 ] && echo - || rss_mib "$2")"
        [ ${#extra_columns[@]} -eq 0 ] || line+=" $(extra_values "$r")"
        echo "$line"
        i=$((i + 1))
    done
    stop_all
}

# For each run, what measure_together prints for `$@`, each line prefixed
# with `$label` (a desktop, or "-"): kept in `results`, told as it comes
# in the words of `$describe`.
results=$(mktemp)
trap 'rm -f "$results"' EXIT
record() {
    local run=$1 label=$2 lines=$3 name r
    while read -r name r; do
        [ -n "$name" ] || continue
        echo "run $run  ${label:+$label  }$name: $(describe_line $r)"
        echo "${label:--} $name $r" >>"$results"
    done <<<"$lines"
}
# One measured line in words: "client/sway/XWayland % 1 2 3, RSS 4 MiB".
describe_line() {
    local values=("$@") n=${#columns[@]} text
    text="$(IFS=/; echo "${columns[*]}") % ${values[*]:0:n}"
    ! $with_rss || text+=", RSS ${values[n]} MiB"
    [ ${#extra_columns[@]} -eq 0 ] || text+=", $(IFS=/; echo "${extra_columns[*]}") ${values[*]:n+1}"
    echo "$text"
}

# The table of medians: a row for each label and program, in the order
# given; `$1`: the first column's name, "" for none; `$2`: the labels;
# `$3`: the programs; row_name NAME may give a program another name.
row_name() { echo "$1"; }
print_medians() {
    local first=$1 labels=$2 names=$3 label name header rule
    local n=${#columns[@]}
    echo "load at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
    echo
    echo "Medians of $runs runs, CPU in % of one core:"
    echo
    header="| ${first:+$first | }${program_column:-program} | $(printf '%s | ' "${columns[@]}")total |"
    ! $with_rss || header+=" RSS MiB |"
    [ ${#extra_columns[@]} -eq 0 ] || header+=" $(printf '%s | ' "${extra_columns[@]}")"
    echo "${header% }"
    rule=$(echo "${header% }" | sed 's/[^|]//g; s/|/|---/g; s/---$//')
    echo "$rule"
    for label in $labels; do
        for name in $names; do
            awk -v l="$label" -v p="$name" -v shown="$(row_name "$name")" -v first="$first" -v n="$n" \
                -v rss="$with_rss" -v extra="${#extra_columns[@]}" '
                function median(col,   k, i, j, t, v) {
                    k = 0
                    for (i = 1; i <= rows; i++) if (cell[i, col] != "-") v[++k] = cell[i, col] + 0
                    if (k == 0) return "-"
                    for (i = 2; i <= k; i++) for (j = i; j > 1 && v[j - 1] > v[j]; j--) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
                    return k % 2 ? v[(k + 1) / 2] : (v[k / 2] + v[k / 2 + 1]) / 2
                }
                $1 == l && $2 == p {
                    ++rows
                    for (c = 3; c <= NF; c++) cell[rows, c] = $c
                    for (c = 3; c < 3 + n; c++) total[rows] += $c
                    cell[rows, "total"] = total[rows]
                }
                END {
                    row = "| " (first != "" ? l " | " : "") shown " |"
                    for (c = 3; c < 3 + n; c++) row = row " " median(c) " |"
                    row = row sprintf(" %.1f |", median("total"))
                    last = 3 + n + (rss == "true" ? 1 : 0) + extra
                    for (c = 3 + n; c < last; c++) row = row " " median(c) " |"
                    print row
                }' "$results"
        done
    done
}
