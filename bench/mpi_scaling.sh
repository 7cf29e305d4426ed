#!/usr/bin/env bash
# One SNR point of pr4ber shared by two processes of one thread each under
# mpirun, beside its yardstick measured in the same run: the same point on one
# process of one thread. For comparison, the point on one process of two
# threads shows what two cores of this machine give without MPI. The runs take
# turns, so that a busy machine weighs on all alike. Each rate is the point's
# bits over its seconds as pr4ber's CSV gives them, which leaves out the start
# of the processes and of MPI; the time of each whole command, start
# included, is shown beside them.
#
#   bench/mpi_scaling.sh [BUILD_DIR [ROUNDS [BITS]]]
#
# BUILD_DIR defaults to build/release, ROUNDS to 5, BITS (per point) to 1e9.
# Prints a Markdown table of every round and the median, lowest and highest
# ratios of the rates to the one process of one thread.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/release}
rounds=${2:-5}
bits=${3:-1e9}
program=$build/pr4ber/pr4ber
if [ ! -x "$program" ]; then
    echo "No $program; build it first: cmake --build $build --target pr4ber" >&2
    exit 2
fi
mpirun=(mpirun -np 2)
# Open MPI refuses root unless told.
if [ "$(id -u)" -eq 0 ]; then mpirun+=(--allow-run-as-root); fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# SNR 20 dB and an error target out of reach: the point runs to the bit limit.
point=(--snr 20 --errors 1e12 --max-bits "$bits" --quiet)

# Mb/s of the point in a CSV: bits over seconds, from its first row.
rate() { awk -F, 'NR == 2 { printf "%.1f", $4 / $13 / 1e6 }' "$1"; }
# Every row's counts, without the seconds, to check that the runs agree.
counts() { awk -F, 'NR > 1 { sub(/,[^,]*$/, ""); print }' "$1"; }

now() { date +%s.%N; }

# Runs a command and prints how long it took, in seconds.
timed() {
    local start end
    start=$(now)
    "$@"
    end=$(now)
    awk -v s="$start" -v e="$end" 'BEGIN { printf "%.1f", e - s }'
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", b / a }'; }

summary() {
    sort -n | awk -v what="$1" '
        { r[NR] = $1 }
        END { printf "%s: median %.2f times the rate of one process of one thread (lowest %.2f, highest %.2f, %d rounds)\n",
                     what, r[int((NR + 1) / 2)], r[1], r[NR], NR }'
}

echo "| Round | 1 process, 1 thread (Mb/s) | 1 process, 2 threads (Mb/s) | 2 processes, 1 thread each (Mb/s) | Threads' ratio | Processes' ratio | Commands' times (s) |"
echo "|---:|---:|---:|---:|---:|---:|---|"
threads=()
processes=()
for ((round = 1; round <= rounds; round++)); do
    t1=$(timed "$program" "${point[@]}" --threads 1 --csv "$work/one.csv")
    t2=$(timed "$program" "${point[@]}" --threads 2 --csv "$work/threads.csv")
    t3=$(timed "${mpirun[@]}" "$program" "${point[@]}" --threads 1 --csv "$work/processes.csv")
    for other in threads processes; do
        if [ "$(counts "$work/one.csv")" != "$(counts "$work/$other.csv")" ]; then
            echo "The runs counted differently:" >&2
            diff <(counts "$work/one.csv") <(counts "$work/$other.csv") >&2
            exit 1
        fi
    done
    one=$(rate "$work/one.csv")
    two=$(rate "$work/threads.csv")
    shared=$(rate "$work/processes.csv")
    threads+=("$(ratio "$one" "$two")")
    processes+=("$(ratio "$one" "$shared")")
    echo "| $round | $one | $two | $shared | ${threads[-1]} | ${processes[-1]} | $t1, $t2, $t3 |"
done
echo
printf '%s\n' "${processes[@]}" | summary "Two processes under mpirun"
printf '%s\n' "${threads[@]}" | summary "One process of two threads"
