# What every dosdeck command shares: finding the Debian packages it needs and
# installing those that are missing, configuring and building, and saying
# which tests did not run. Sourced, not run. A command that needs packages
# says so in one line:
#     dosdeck_require cmake g++ --optional imagemagick || exit 1

DOSDECK_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# Whether what a Debian package gives is here, judged by what dosdeck uses
# of it: the same tool from elsewhere counts, another program of its name
# does not.
dosdeck_present() {
    case "$1" in
        cmake | pkg-config | xdotool | npm | openbox) command -v "$1" ;;
        g++) command -v g++ ;;
        ninja-build) command -v ninja ;;
        clang) command -v clang++ ;;
        libclang-rt-*-dev) [ -f "$(clang++ -print-runtime-dir)/libclang_rt.fuzzer-$(uname -m).a" ] ;;
        emscripten) command -v emcc && command -v emcmake ;;
        nodejs) command -v node ;;
        chromium) command -v chromium || command -v chromium-browser ;;
        xvfb) command -v Xvfb ;;
        # The window tests run Debian's python3, which sees Debian's python3-xlib.
        python3) [ -x /usr/bin/python3 ] ;;
        python3-xlib) /usr/bin/python3 -c 'import Xlib.display' ;;
        imagemagick) "$DOSDECK_ROOT/tools/imagemagick" ;;
        libsdl2-dev) [ -f /usr/include/SDL2/SDL.h ] ;;
        libssl-dev) [ -f /usr/include/openssl/evp.h ] ;;
        libgtest-dev) [ -f /usr/include/gtest/gtest.h ] ;;
        libbenchmark-dev) [ -f /usr/include/benchmark/benchmark.h ] ;;
        *) [ "$(dpkg-query -W -f='${Status}' "$1")" = "install ok installed" ] ;;
    esac >/dev/null 2>&1
}

# The packages of those named that are missing, one a line.
dosdeck_missing() {
    local package
    for package in "$@"; do
        dosdeck_present "$package" || printf '%s\n' "$package"
    done
}

# Installs Debian packages as root or through sudo. Waits for another
# apt-get to finish rather than failing on its lock, and reads the package
# lists again only when the ones it has do not do.
dosdeck_apt_install() {
    local as=(env)
    if [ "$(id -u)" -ne 0 ]; then
        command -v sudo >/dev/null || return 1
        as=(sudo)
    fi
    local apt=("${as[@]}" DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 -y -qq)
    echo "installing with apt-get: $*"
    "${apt[@]}" install --no-install-recommends "$@" >/dev/null 2>&1 && return 0
    "${apt[@]}" update >/dev/null && "${apt[@]}" install --no-install-recommends "$@" >/dev/null
}

# dosdeck_require PACKAGE... [--optional PACKAGE...]
# Installs what is missing of both lists in one go. Prints the apt-get line
# for whatever could not be installed, and fails when that includes a
# package of the first list.
dosdeck_require() {
    local needed=() optional=() into=needed package
    for package in "$@"; do
        if [ "$package" = --optional ]; then
            into=optional
        elif [ "$into" = needed ]; then
            needed+=("$package")
        else
            optional+=("$package")
        fi
    done
    local missing
    mapfile -t missing < <(dosdeck_missing "${needed[@]}" "${optional[@]}")
    [ ${#missing[@]} -eq 0 ] && return 0
    dosdeck_apt_install "${missing[@]}"
    mapfile -t missing < <(dosdeck_missing "${needed[@]}" "${optional[@]}")
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo="sudo "
    [ "$(id -u)" -eq 0 ] && sudo=""
    echo "dosdeck could not install ${missing[*]}; to install them, run:" >&2
    echo "    ${sudo}apt-get install ${missing[*]}" >&2
    if [ -n "$(dosdeck_missing "${needed[@]}")" ]; then
        return 1
    fi
    echo "going on without them" >&2
}

# dosdeck_lock DIR: holds DIR for this command until it ends (or calls
# dosdeck_unlock), waiting while another command holds it: two commands
# building one folder at once would write the same files and break each
# other's build. A command started by one that holds DIR (web/check starts
# web/build) holds it already, through the descriptor it inherited, which
# DOSDECK_HELD names ("FD<tab>DIR" lines).
declare -gA DOSDECK_LOCKED=()
dosdeck_lock() {
    local dir="$1"
    mkdir -p "$dir"
    [ -n "${DOSDECK_LOCKED[$dir]:-}" ] && return 0
    local fd
    fd="$(printf '%s\n' "${DOSDECK_HELD:-}" | awk -F'\t' -v dir="$dir" '$2 == dir { print $1; exit }')"
    if [ -n "$fd" ] && [ "$(readlink "/proc/$$/fd/$fd")" = "$dir/dosdeck.lock" ]; then
        DOSDECK_LOCKED[$dir]=$fd
        return 0
    fi
    exec {fd}>>"$dir/dosdeck.lock"
    if ! flock -n "$fd"; then
        echo "waiting for another command building in $dir..." >&2
        flock "$fd"
    fi
    DOSDECK_LOCKED[$dir]=$fd
    export DOSDECK_HELD="${DOSDECK_HELD:+$DOSDECK_HELD$'\n'}$fd"$'\t'"$dir"
}

# Lets go of every folder held, before the command becomes a program that
# would otherwise hold them for as long as it runs.
dosdeck_unlock() {
    local dir
    for dir in "${!DOSDECK_LOCKED[@]}"; do
        exec {DOSDECK_LOCKED[$dir]}>&-
    done
    DOSDECK_LOCKED=()
    unset DOSDECK_HELD
}

# dosdeck_configure DIR CMAKE_OPTION...
# Configures the build folder DIR the first time, and again whenever the
# options differ from those it was last configured with.
dosdeck_configure() {
    local dir="$1"
    shift
    dosdeck_lock "$dir"
    local stamp="$dir/dosdeck-options"
    if [ -f "$dir/CMakeCache.txt" ] && [ "$(cat "$stamp" 2>/dev/null)" = "$(printf '%s\n' "$@")" ]; then
        return 0
    fi
    local generator=()
    if [ ! -f "$dir/CMakeCache.txt" ] && command -v ninja >/dev/null; then
        generator=(-G Ninja)
    fi
    cmake -S "$DOSDECK_ROOT" -B "$dir" "${generator[@]}" "$@" >"$dir/configure.log" 2>&1 || {
        tail -n 40 "$dir/configure.log" >&2
        echo "configuring failed; the whole log is $dir/configure.log" >&2
        return 1
    }
    printf '%s\n' "$@" >"$stamp"
}

# dosdeck_build DIR [TARGET...]
# Builds the targets in DIR, every one when none is named, into a log of
# this command's own (build-run.log for ./run).
dosdeck_build() {
    local dir="$1"
    shift
    dosdeck_lock "$dir"
    local targets=()
    [ $# -gt 0 ] && targets=(--target "$@")
    local log="$dir/build-${0##*/}.log"
    cmake --build "$dir" --parallel "$(nproc)" "${targets[@]}" >"$log" 2>&1 || {
        tail -n 60 "$log" >&2
        echo "the build failed; the whole log is $log" >&2
        return 1
    }
}

# dosdeck_not_run DIR
# One line naming every test of the last ctest run in DIR that did not run,
# by why: ctest's tests that said "skipped: WHY", GoogleTest's skipped cases
# with their messages. Nothing when every test ran.
dosdeck_not_run() {
    local log="$1/Testing/Temporary/LastTest.log"
    [ -f "$log" ] || return 0
    awk '
        function add(name, why) {
            if (!(why in names)) { order[++reasons] = why; names[why] = name }
            else names[why] = names[why] ", " name
            ++count
        }
        /^[0-9]+\/[0-9]+ Test: / { test = $0; sub(/^[^:]*: /, "", test) }
        /^skipped: / { why = $0; sub(/^skipped: /, "", why); add(test, why) }
        /: Skipped$/ { message = "no reason given"; want = 1; next }
        want && NF && !/^\[  SKIPPED \]/ { message = $0; want = 0 }
        /^\[  SKIPPED \] [^ ]+ \([0-9]+ ms\)$/ { want = 0; add($4, message) }
        END {
            if (!count) exit
            line = count (count == 1 ? " test did not run" : " tests did not run")
            for (i = 1; i <= reasons; ++i) line = line (i == 1 ? ": " : "; ") order[i] ": " names[order[i]]
            print line
        }' "$log"
}
