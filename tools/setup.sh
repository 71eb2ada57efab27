# Shared by ./run and ./run-tests: finds or installs what the build needs and
# builds the project. Sourced, not run.

DOSDECK_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# Debian package for each thing the build looks for.
dosdeck_missing_packages() {
    local missing=()
    command -v cmake >/dev/null || missing+=(cmake)
    command -v g++ >/dev/null || missing+=(g++)
    command -v pkg-config >/dev/null || missing+=(pkg-config)
    [ -f /usr/include/SDL2/SDL.h ] || missing+=(libsdl2-dev)
    if [ "${1:-}" = tests ]; then
        [ -f /usr/include/gtest/gtest.h ] || missing+=(libgtest-dev)
    fi
    # Nothing at all when nothing is missing: an empty line would read as one package.
    if [ ${#missing[@]} -gt 0 ]; then
        printf '%s\n' "${missing[@]}"
    fi
}

dosdeck_install() {
    local packages=("$@")
    [ ${#packages[@]} -eq 0 ] && return 0
    echo "dosdeck needs these Debian packages: ${packages[*]}"
    local apt=(apt-get install -y --no-install-recommends "${packages[@]}")
    if [ "$(id -u)" -eq 0 ]; then
        apt-get update -qq && DEBIAN_FRONTEND=noninteractive "${apt[@]}" && return 0
    elif command -v sudo >/dev/null; then
        sudo apt-get update -qq && sudo DEBIAN_FRONTEND=noninteractive "${apt[@]}" && return 0
    fi
    echo "Could not install them. Please run:" >&2
    echo "    sudo apt-get install ${packages[*]}" >&2
    return 1
}

# dosdeck_build DIR [cmake options for the first configuration...]
dosdeck_build() {
    local dir="$1"
    shift
    local generator=()
    command -v ninja >/dev/null && generator=(-G Ninja)
    if [ ! -f "$dir/CMakeCache.txt" ]; then
        cmake -S "$DOSDECK_ROOT" -B "$dir" "${generator[@]}" "$@" >/dev/null || return 1
    fi
    cmake --build "$dir" --parallel "$(nproc)" >"$dir/build.log" 2>&1 || {
        tail -n 60 "$dir/build.log" >&2
        echo "the build failed; the whole log is $dir/build.log" >&2
        return 1
    }
}
