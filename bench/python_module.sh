#!/usr/bin/env bash
# One 1e8-bit point through the Python module beside the same point through
# pr4ber, whole processes (start-up and import included), in turn, so that
# a drift of the machine's speed touches both alike; prints each run's wall
# seconds and the medians' ratio.
#
#   bench/python_module.sh BUILD_DIR [RUNS] [THREADS]
set -euo pipefail

build=$(realpath "$1")
runs=${2:-5}
threads=${3:-2}
python=${PYTHON:-/usr/bin/python3}
point=(--snr 16 --max-bits 1e8 --errors 1e12 --threads "$threads")

seconds() { /usr/bin/time -f %e "$@" 2>&1 >/dev/null | tail -1; }

module=() program=()
for ((run = 0; run < runs; run++)); do
    module+=("$(PYTHONPATH="$build/python" seconds "$python" -c \
        "import pr4ber; pr4ber.run(snr=[16], max_bits=1e8, errors=1e12, threads=$threads)")")
    program+=("$(seconds "$build/pr4ber/pr4ber" "${point[@]}" --quiet)")
    echo "run $((run + 1)): module ${module[-1]} s, pr4ber ${program[-1]} s"
done
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
m=$(median "${module[@]}") p=$(median "${program[@]}")
echo "median: module $m s, pr4ber $p s, ratio $(awk -v m="$m" -v p="$p" 'BEGIN { printf "%.3f", m / p }')"
