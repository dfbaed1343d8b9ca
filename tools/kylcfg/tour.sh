#!/usr/bin/env bash
# A short tour of kylcfg against the simulated KYL system: what './build.sh run' shows.
#
#   tools/kylcfg/tour.sh BIN_DIR WORK_DIR
#
# BIN_DIR holds kylcfg, kylpkg, the expert and the simulated libraries; WORK_DIR receives the
# topology file (a copy of the built-in one), the firmware state, the package and the update
# history. With
# QV_TOUR_EMULATOR set (for instance to wine), the programs are BIN_DIR/kylcfg.exe and
# BIN_DIR/kylpkg.exe run through it. Every wait is bounded: a step that does not come within
# 60 seconds ends the tour with an error.
set -euo pipefail

bin=$(cd "$1" && pwd)
mkdir -p "$2"
cd "$2"
emulator=()
suffix=""
if [ -n "${QV_TOUR_EMULATOR:-}" ]; then
    read -r -a emulator <<<"$QV_TOUR_EMULATOR"
    suffix=".exe"
fi
deadline=60

# The programs' own output, their notes on standard error included, with the line ends Windows
# programs write made plain.
kylcfg() { "${emulator[@]}" "$bin/kylcfg$suffix" "$@" 2>&1 | tr -d '\r'; }
kylpkg() { "${emulator[@]}" "$bin/kylpkg$suffix" "$@" 2>&1 | tr -d '\r'; }
step() { printf '\n$ %s\n' "$*"; }

# The built-in system, as a file that the tour may edit; the card keeps its firmware in
# firmware.json from one kylcfg to the next. Relative names serve Windows programs as well.
cp "$bin/qvkylsim_default_topology.json" topology.json
rm -f firmware.json firmware.json.new
export QVKYL_SIM_TOPOLOGY=topology.json QVKYL_SIM_FIRMWARE_STATE=firmware.json
# The tour's update goes to a history of its own, not to the user's.
export XDG_STATE_HOME="$PWD/state"

step kylcfg info
kylcfg info
step kylcfg list --tree
kylcfg list --tree
step kylcfg show KX16-0
kylcfg show KX16-0

# watch in the background, read through a pipe: its first line (a note on standard error) says it
# is watching, and only then is the chassis's text changed in the topology file, which is a
# chassis change; watch then shows the notice and the tag that changed.
step "kylcfg watch --count 1 &   # then the chassis text changes in topology.json"
rm -f watch.pipe
mkfifo watch.pipe
"${emulator[@]}" "$bin/kylcfg$suffix" watch --count 1 --timeout "$deadline" >watch.pipe 2>&1 &
watcher=$!
exec 3<watch.pipe
if ! IFS= read -r -t "$deadline" -u 3 line; then
    echo "tour: kylcfg watch did not start within $deadline s" >&2
    exit 1
fi
printf '%s\n' "${line%$'\r'}"
sed -i 's/18 slots, system controller in slot 1/18 slots, two cards added in slots 5 and 6/' \
    topology.json
if ! IFS= read -r -t "$deadline" -u 3 line; then
    echo "tour: no chassis-change notice within $deadline s" >&2
    exit 1
fi
printf '%s\n' "${line%$'\r'}"
while IFS= read -r -t "$deadline" -u 3 line; do
    printf '%s\n' "${line%$'\r'}"
done
exec 3<&-
wait "$watcher"
rm -f watch.pipe
step kylcfg list --tree
kylcfg list --tree

step "kylpkg build -o update.pkg --version 26.4.0f12 --image 0:26.4.0f12:fpga.bin"
# An image of 48 KiB that is the same in every tour.
for ((i = 0; i < 3072; ++i)); do printf 'KYL-FPGA-%06d\n' "$i"; done >fpga.bin
kylpkg build -o update.pkg --version 26.4.0f12 --image 0:26.4.0f12:fpga.bin
step kylcfg update --yes KX16-0 update.pkg
kylcfg update --yes KX16-0 update.pkg
step kylcfg list
kylcfg list
