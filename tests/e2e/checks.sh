# The checks of the end-to-end tests: each prints ok or FAIL with what it
# checks, the test goes on past a failure, and finish ends it with the count.
# Source it.

failures=0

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
