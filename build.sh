#!/usr/bin/env bash
# Builds and tests qvkylcfe. On a fresh Debian machine it first installs what is missing.
#
#   ./build.sh test    format check; native build with AddressSanitizer and
#                      UndefinedBehaviorSanitizer and its tests; the concurrency tests with
#                      ThreadSanitizer; a short run of every fuzzer; the optimised build and one
#                      iteration of every benchmark; the Windows build (MinGW-w64) and every
#                      Windows test program under Wine
#   ./build.sh run     native build, then a tour of the configuration host kylcfg against the
#                      simulated system; ./build.sh run ARGS... runs kylcfg ARGS...
set -euo pipefail
cd "$(dirname "$0")"
root=$(pwd)
# Parallel jobs for builds and test runs (QV_JOBS, default: every core).
jobs=${QV_JOBS:-$(nproc)}

packages=(cmake ninja-build g++ git clang clang-format libclang-rt-14-dev googletest
          libbenchmark-dev libboost-dev nlohmann-json3-dev libcli11-dev libb64-dev libisal-dev
          g++-mingw-w64-x86-64-posix wine wine64)

log() { printf '\n== %s\n' "$*"; }

install_missing_packages() {
    local missing=()
    for package in "${packages[@]}"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
            missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    log "installing ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

source_files() {
    if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h' '*.c'
    else
        find . -path ./build -prune -o \( -name '*.cpp' -o -name '*.h' -o -name '*.c' \) -print
    fi
}

check_format() {
    log "format check"
    source_files | xargs -r clang-format --dry-run --Werror
}

build_preset() {
    log "build: $1"
    cmake --preset "$1" >/dev/null
    cmake --build --preset "$1" --parallel "$jobs"
}

native_tests() {
    build_preset asan
    log "native tests (AddressSanitizer, UndefinedBehaviorSanitizer)"
    ctest --preset asan --parallel "$jobs"
}

concurrency_tests() {
    build_preset tsan
    log "concurrency tests (ThreadSanitizer)"
    ctest --preset tsan --parallel "$jobs" --no-tests=error
}

# Each fuzzer runs for a short while (QV_FUZZ_SECONDS, default 20) from its seed corpus in
# fuzz/corpus/<name>, if any, with the dictionary fuzz/corpus/<name>.dict, if any, and fails the
# run on the first crash or sanitizer report. At most QV_JOBS fuzzers run at a time.
fuzz_smoke() {
    build_preset fuzz
    log "fuzzers, ${QV_FUZZ_SECONDS:-20} s each"
    local pids=() names=() fuzzer name corpus failed=0 reported=0
    # Waits for the oldest fuzzer not yet reported and says how it ended.
    report_oldest() {
        local i=$reported
        reported=$((reported + 1))
        if wait "${pids[$i]}"; then
            echo "${names[$i]}: no findings"
        else
            echo "${names[$i]}: FAILED (log in build/fuzz/${names[$i]}.log)"
            tail -40 "$root/build/fuzz/${names[$i]}.log"
            failed=1
        fi
    }
    for fuzzer in "$root"/build/fuzz/bin/*_fuzz; do
        [ -x "$fuzzer" ] || continue
        [ $((${#pids[@]} - reported)) -lt "$jobs" ] || report_oldest
        name=$(basename "$fuzzer")
        corpus="$root/build/fuzz/corpus/$name"
        mkdir -p "$corpus"
        local seeds=() dictionary=()
        [ -d "$root/fuzz/corpus/$name" ] && seeds=("$root/fuzz/corpus/$name")
        [ -f "$root/fuzz/corpus/$name.dict" ] && dictionary=("-dict=$root/fuzz/corpus/$name.dict")
        "$fuzzer" -max_total_time="${QV_FUZZ_SECONDS:-20}" -print_final_stats=0 "${dictionary[@]}" \
            -artifact_prefix="$root/build/fuzz/$name-" "$corpus" "${seeds[@]}" \
            >"$root/build/fuzz/$name.log" 2>&1 &
        pids+=($!)
        names+=("$name")
    done
    while [ "$reported" -lt "${#pids[@]}" ]; do
        report_oldest
    done
    return $failed
}

# The optimised build (preset release), then each benchmark program once, one iteration of each of
# its benchmarks: nothing is measured, but a benchmark whose calls fail (it reports an error and its
# program answers non-zero) or that no longer builds optimised fails the run.
benchmark_smoke() {
    build_preset release
    log "benchmarks, one iteration each"
    local failed=0 ran=0 bench name output
    for bench in "$root"/build/release/bin/*_bench; do
        [ -x "$bench" ] || continue
        name=$(basename "$bench")
        output="$root/build/release/$name.log"
        ran=$((ran + 1))
        # Google Benchmark itself answers 0 whatever a run reported: its error line counts too, and
        # so does a call the simulated driver libraries saw break the driver contract.
        if "$bench" --benchmark_min_time=0 >"$output" 2>&1 &&
            ! grep -q -e 'ERROR OCCURRED' -e 'qvkylsim: driver contract broken' "$output"; then
            echo "$name: ran"
        else
            echo "$name: FAILED (log in build/release/$name.log)"
            tail -40 "$output"
            failed=1
        fi
    done
    if [ "$ran" -eq 0 ]; then
        echo "no benchmark programs in build/release/bin"
        return 1
    fi
    return $failed
}

# Wine keeps one persistent server for the whole run, in a prefix inside the build directory:
# without it every test program would pay for starting Wine anew.
windows_tests() {
    build_preset windows
    log "Windows tests under Wine"
    export WINEPREFIX="$root/build/windows/wineprefix" WINEDEBUG=-all
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        wineboot -i >/dev/null 2>&1
    fi
    wineserver -w
    wineserver -p
    wine cmd /c exit >/dev/null 2>&1
    local status=0
    ctest --preset windows --parallel "$jobs" || status=$?
    wineserver -k || true
    return $status
}

# Without arguments, the tour of tools/kylcfg/tour.sh against the built-in simulated system, in
# build/tour; with arguments, kylcfg with them. A build directory that is configured already is
# only built: it configures itself again when a CMake file changes, and configuring it every time
# would rewrite generated files and relink what depends on them, so that a second run with nothing
# changed does no build work.
run_host() {
    if [ -f "$root/build/debug/build.ninja" ]; then
        log "build: debug"
        cmake --build --preset debug --parallel "$jobs"
    else
        build_preset debug
    fi
    if [ $# -eq 0 ]; then
        log "kylcfg against the simulated KYL system"
        "$root/tools/kylcfg/tour.sh" "$root/build/debug/bin" "$root/build/tour"
    else
        "$root/build/debug/bin/kylcfg" "$@"
    fi
}

case "${1:-}" in
test)
    install_missing_packages
    check_format
    native_tests
    concurrency_tests
    fuzz_smoke
    benchmark_smoke
    windows_tests
    log "all tests passed"
    ;;
run)
    shift
    install_missing_packages
    run_host "$@"
    ;;
*)
    echo "usage: $0 test | run [host arguments]" >&2
    exit 2
    ;;
esac
