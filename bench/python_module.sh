#!/usr/bin/env bash
# One SNR point through the Python module beside the same point through
# pr4ber, each as a whole Python process that imports the module and then
# either runs the point or starts pr4ber for it: both pay the same
# interpreter start, so the difference is what the module costs against the
# program. The two take turns, so that a drift of the machine's speed touches
# both alike; prints each run's user + system seconds and the ratio of the
# medians.
#
#   bench/python_module.sh BUILD_DIR [RUNS] [BITS] [THREADS]
set -euo pipefail

build=$(realpath "$1")
runs=${2:-7}
bits=${3:-1e8}
threads=${4:-2}
python=${PYTHON:-/usr/bin/python3}
export PYTHONPATH=$build/python

through_module="import pr4ber; pr4ber.run(snr=[16], max_bits=$bits, errors=1e12, threads=$threads)"
through_program="import subprocess, pr4ber; subprocess.run(['$build/pr4ber/pr4ber', '--snr', '16', \
'--max-bits', '$bits', '--errors', '1e12', '--threads', '$threads', '--quiet'], check=True)"

# CPU seconds of the whole process and of what it waited for.
cpu() { /usr/bin/time -f '%U %S' "$python" -c "$1" 2>&1 >/dev/null | tail -1 | awk '{ print $1 + $2 }'; }

module=() program=()
for ((run = 1; run <= runs; run++)); do
    module+=("$(cpu "$through_module")")
    program+=("$(cpu "$through_program")")
    echo "run $run: module ${module[-1]} s, pr4ber ${program[-1]} s"
done
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
m=$(median "${module[@]}") p=$(median "${program[@]}")
echo "median: module $m s, pr4ber $p s, module / pr4ber $(awk -v m="$m" -v p="$p" 'BEGIN { printf "%.3f", m / p }')"
