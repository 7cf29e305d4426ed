# The checks of the end-to-end tests: each prints ok or FAIL with what it
# checks, the test goes on past a failure, and finish ends it with the count.
# Source it.

failures=0

# A command that fails outside a check ends the test (set -e): say which, so
# that the log shows more than the checks that passed before it. On stderr,
# which no command substitution of the tests captures.
set -o errtrace
trap 'echo "FAIL - ${BASH_SOURCE[0]##*/} line $LINENO: $BASH_COMMAND (exit code $?)" >&2' ERR

check() {  # check DESCRIPTION COMMAND...
    local what=$1
    shift
    if "$@"; then
        echo "ok   - $what"
    else
        echo "FAIL - $what"
        failures=$((failures + 1))
    fi
}

# is EXPRESSION: the shell arithmetic expression holds.
is() { (($1)); }

finish() {
    if [ "$failures" -ne 0 ]; then
        echo "$failures checks failed"
        exit 1
    fi
    echo "all checks passed"
}
