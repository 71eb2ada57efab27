#!/bin/sh
# Runs a window test with the system's python3, the one that sees Debian's
# python3-xlib, else the first on PATH; looked up when the test runs, so a
# python3 installed after the build counts.
#   run_window_test.sh SCRIPT ARGS...
for python in /usr/bin/python3 "$(command -v python3)"; do
    if [ -n "$python" ] && [ -x "$python" ]; then
        exec "$python" "$@"
    fi
done
echo "skipped: python3 is not installed"
exit 77
