#!/usr/bin/env bash
# Builds the benchmarks of two commits and prints every figure they report side by side, with the
# ratio new/old, from runs that alternate between the two builds on the same machine at the same time
# (so a loaded machine slows both alike and the ratio still means something).
#
#   scripts/bench-compare.sh [options] OLD [NEW]
#
#   OLD, NEW     commits, branches or tags; NEW defaults to HEAD (committed work only)
#   -b "CMD"     a benchmark and its arguments, as run from the build's bin/ folder; repeatable.
#                Default: -b bench_dispatch -b "bench_flood 200000"
#   -r N         rounds (default 3): each round runs every benchmark once on each side, OLD first
#   -t TYPE      CMAKE_BUILD_TYPE of both builds (default Release)
#   -d DIR       where both checkouts and builds are kept between runs (default
#                ${TMPDIR:-/tmp}/halyard-bench-compare); a second run rebuilds only what changed
#   -j N         build jobs (default: number of CPUs)
#   -k           keep going: print the figures even when a benchmark exits with an error
#
# Each checkout is a detached git worktree of this repository, built through ccache like any build.
# A figure is every number in a benchmark's output line; the table shows each one's mean over the
# rounds. For rates (lines/s, rec/s) a ratio above 1 is faster; for times (s, ms, µs) below 1 is.
set -euo pipefail

root=$(git -C "$(dirname "$0")" rev-parse --show-toplevel)
rounds=3
type=Release
dir=${TMPDIR:-/tmp}/halyard-bench-compare
jobs=$(nproc)
keepGoing=0
benches=()
while getopts "b:r:t:d:j:k" opt; do
    case $opt in
    b) benches+=("$OPTARG") ;;
    r) rounds=$OPTARG ;;
    t) type=$OPTARG ;;
    d) dir=$OPTARG ;;
    j) jobs=$OPTARG ;;
    k) keepGoing=1 ;;
    *) sed -n '2,24p' "$0" >&2; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
if [ $# -lt 1 ] || [ $# -gt 2 ]; then
    sed -n '2,24p' "$0" >&2
    exit 2
fi
[ ${#benches[@]} -gt 0 ] || benches=("bench_dispatch" "bench_flood 200000")

declare -A commit
commit[old]=$(git -C "$root" rev-parse --verify "$1^{commit}")
commit[new]=$(git -C "$root" rev-parse --verify "${2:-HEAD}^{commit}")

targets=()
for bench in "${benches[@]}"; do
    targets+=(--target "${bench%% *}")
done

# One checkout and build per side, kept for the next run.
mkdir -p "$dir"
git -C "$root" worktree prune
for side in old new; do
    tree=$dir/$side
    if git -C "$tree" rev-parse --git-dir >/dev/null 2>&1; then
        git -C "$tree" checkout --quiet --detach "${commit[$side]}"
    else
        rm -rf "$tree"
        git -C "$root" worktree add --quiet --detach "$tree" "${commit[$side]}"
    fi
    echo "== $side: $(git -C "$tree" log -1 --format='%h %s')" >&2
    cmake -S "$tree" -B "$tree/build" -G Ninja -DCMAKE_BUILD_TYPE="$type" >/dev/null
    cmake --build "$tree/build" --parallel "$jobs" "${targets[@]}" >&2
done

# Alternate the sides round by round; each run in its own empty folder (some write their data there).
runs=$dir/runs
rm -rf "$runs"
mkdir -p "$runs"
for ((round = 1; round <= rounds; ++round)); do
    for b in "${!benches[@]}"; do
        for side in old new; do
            read -r -a command <<<"${benches[$b]}"
            out=$runs/$side.$b.$round
            mkdir -p "$out.cwd"
            echo "-- round $round, $side: ${benches[$b]}" >&2
            if ! (cd "$out.cwd" && QT_QPA_PLATFORM=offscreen "$dir/$side/build/bin/${command[0]}" \
                "${command[@]:1}") >"$out" 2>&1; then
                echo "${benches[$b]} failed on $side (round $round):" >&2
                tail -5 "$out" >&2
                [ "$keepGoing" = 1 ] || exit 1
            fi
            rm -rf "$out.cwd"
        done
    done
done

# Every number of every output line is a value; numbers equal in every run (sizes, counts) stay in the
# line's text, the others are figures: the line is shown with the figure as {} and other figures as #,
# and each side's mean over the rounds.
for b in "${!benches[@]}"; do
    echo
    echo "${benches[$b]}   (old ${commit[old]:0:10}, new ${commit[new]:0:10}, $rounds rounds, $type)"
    for side in old new; do
        for ((round = 1; round <= rounds; ++round)); do
            awk -v side="$side" '
                {
                    shape = $0
                    gsub(/-?[0-9]+(\.[0-9]+)?(e[-+]?[0-9]+)?/, "#", shape)
                    seen[shape]++
                    n = 0
                    rest = $0
                    while (match(rest, /-?[0-9]+(\.[0-9]+)?(e[-+]?[0-9]+)?/)) {
                        printf "%06d\t%s\t%d\t%d\t%s\t%s\n", NR, shape, seen[shape], ++n, side,
                            substr(rest, RSTART, RLENGTH)
                        rest = substr(rest, RSTART + RLENGTH)
                    }
                }' "$runs/$side.$b.$round"
        done
    done | awk -F'\t' '
        {
            line = $2 SUBSEP $3
            if (!(line in order)) { order[line] = $1; shape[line] = $2 }
            if ($4 > width[line]) width[line] = $4
            key = line SUBSEP $4
            if (!(key in first)) first[key] = $6
            else if (first[key] != $6) varies[key] = 1
            sum[key, $5] += $6
            count[key, $5]++
        }
        function shown(value) {
            return (value >= 1000 || value <= -1000) ? sprintf("%.0f", value) : sprintf("%.4g", value)
        }
        END {
            n = 0
            for (line in order) lines[++n] = line
            for (i = 2; i <= n; ++i)
                for (j = i; j > 1 && order[lines[j - 1]] > order[lines[j]]; --j) {
                    t = lines[j]; lines[j] = lines[j - 1]; lines[j - 1] = t
                }
            printf "  %-72s %12s %12s %8s\n", "figure", "old", "new", "new/old"
            for (i = 1; i <= n; ++i) {
                line = lines[i]
                for (f = 1; f <= width[line]; ++f) {
                    key = line SUBSEP f
                    if (!(key in varies) || !count[key, "old"] || !count[key, "new"]) continue
                    text = ""
                    rest = shape[line]
                    for (k = 1; (at = index(rest, "#")) > 0; ++k) {
                        other = line SUBSEP k
                        text = text substr(rest, 1, at - 1) (k == f ? "{}" : (other in varies) ? "#" : first[other])
                        rest = substr(rest, at + 1)
                    }
                    text = text rest
                    sub(/^ +/, "", text)
                    if (length(text) > 72) text = substr(text, 1, 69) "..."
                    old = sum[key, "old"] / count[key, "old"]
                    new = sum[key, "new"] / count[key, "new"]
                    printf "  %-72s %12s %12s %8s\n", text, shown(old), shown(new),
                        old != 0 ? sprintf("%.2f", new / old) : "-"
                }
            }
        }'
done
