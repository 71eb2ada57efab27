# What the fuzz scripts share: their one argument, and replaying the corpus
# before fuzzing a scratch copy of it. Sourced, not run:
#     fuzz_arguments NAME "WHAT IT FUZZES" "$@"
#     ...build FUZZER...
#     fuzz_run FUZZER CORPUS
# New inputs go to a scratch folder, never into the committed corpus; a crash
# is written as crash-* into the current folder.

readonly kFuzzMaxSeconds=86400

# Sets fuzz_seconds from the arguments; --help prints the usage and ends
# with 0, anything else that is not SECONDS ends with the usage and 2.
fuzz_arguments() {
    local name="$1" what="$2"
    shift 2
    local usage="usage: tools/fuzz/$name [SECONDS]"
    if [ "$#" -eq 1 ] && { [ "$1" = --help ] || [ "$1" = -h ]; }; then
        echo "$usage"
        echo "Builds the fuzz target of $what with clang (libFuzzer, AddressSanitizer and"
        echo "UndefinedBehaviorSanitizer) in build-fuzz/ (or \$DOSDECK_FUZZ_BUILD), replays its"
        echo "corpus, then fuzzes for SECONDS: a whole number from 0 (only replay) to $kFuzzMaxSeconds"
        echo "(a day), default 60. A crash is written as crash-* into the current folder."
        exit 0
    fi
    fuzz_seconds=60
    [ "$#" -eq 0 ] || fuzz_seconds="$1"
    if [ "$#" -gt 1 ] || ! [[ "$fuzz_seconds" =~ ^[0-9]{1,5}$ ]] || [ "$fuzz_seconds" -gt "$kFuzzMaxSeconds" ]; then
        echo "$usage" >&2
        echo "$name: SECONDS is a whole number from 0 to $kFuzzMaxSeconds, not '$*'" >&2
        exit 2
    fi
}

fuzz_run() {
    local fuzzer="$1" corpus="$2"
    "$fuzzer" -runs=0 "$corpus"
    if [ "$fuzz_seconds" -gt 0 ]; then
        local scratch
        scratch="$(mktemp -d)"
        # Expanded now: the trap runs at exit, after this function's locals are gone.
        trap "rm -rf '$scratch'" EXIT
        cp "$corpus"/* "$scratch"/
        "$fuzzer" -max_total_time="$fuzz_seconds" -timeout=10 -rss_limit_mb=1024 "$scratch"
    fi
}
