#!/usr/bin/env bash
# Builds the program and its tests twice, a plain optimised build and one with
# AddressSanitizer and UndefinedBehaviorSanitizer, and runs every test in both.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh

ensure_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"

jobs=$(nproc)
run_build() {
    local name=$1
    shift
    say "Configuring the $name build in build/$name"
    cmake -S . -B "build/$name" -G Ninja -Wno-dev "$@" >/dev/null
    say "Building ($name)"
    cmake --build "build/$name" --parallel "$jobs"
    say "Running the tests ($name)"
    # Twice as many tests as cores: many wait on processes they start (pr4ber,
    # mpirun, Python) for part of their time, and on 2 cores the sanitizer
    # build's tests took 211 s so against 257 s one to a core.
    ctest --test-dir "build/$name" --output-on-failure --parallel "$((2 * jobs))" --label-exclude windows
    # The real windows wait on the scope's pace, each on a display of its
    # own: together, and alone, since other tests' load upsets their timing.
    say "Running the window tests ($name)"
    ctest --test-dir "build/$name" --output-on-failure --parallel 8 --label-regex windows
}

run_build release -DCMAKE_BUILD_TYPE=Release

# The sanitizers stop at their first report. Leak checking stays on; the
# suppressions cover only what the system's graphics libraries and Open MPI
# keep for good.
export ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp:print_suppressions=0
# -O1 with line tables: the sanitizers' usual setting, with readable stack
# traces, at half the compile time of -O2 -g.
run_build sanitize -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g1" -DSANITIZE=ON
