# What a test under tools/ does with its command line, which holds nothing:
# --help says so, anything else is refused with the usage line and status 2.
# Sourced, not run, with the test's name and its arguments:
#     source "$(dirname "$0")/no_arguments.sh" tools/NAME "$@"
if [ "$#" -gt 1 ]; then
    if [ "$#" -eq 2 ] && { [ "$2" = --help ] || [ "$2" = -h ]; }; then
        echo "usage: $1"
        echo
        echo "A test of ./run-tests; it takes no arguments and ends with 0 when it passes."
        exit 0
    fi
    echo "${1##*/}: takes no arguments, not '${*:2}'" >&2
    echo "usage: $1" >&2
    exit 2
fi
