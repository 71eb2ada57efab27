#!/bin/sh
# Runs one of the page's tests that need no browser, with node's test runner.
#   run_node_test.sh TEST.mjs
if ! command -v node >/dev/null 2>&1; then
    echo "skipped: nodejs is not installed"
    exit 77
fi
exec node --test "$@"
