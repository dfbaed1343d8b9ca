#!/usr/bin/env bash
# Runs a 'kylcfg watch' command against a copy of topology.json and, once it says that it
# watches (its first line, on either stream), changes the text of chassis 1 in the copy: a
# chassis change. Then shows everything the command wrote. The exit code is the command's.
#
#   watch_while_editing.sh COPY PROGRAM... watch --count 1 --timeout 60 [OPTIONS]
#
# PROGRAM may be several words (an emulator and the program). Every wait is bounded.
set -euo pipefail
copy=$1
shift
cp topology.json "$copy"
export QVKYL_SIM_TOPOLOGY=$copy
pipe=$(mktemp -u)
mkfifo "$pipe"
trap 'rm -f "$pipe"' EXIT
"$@" >"$pipe" 2>&1 &
watcher=$!
exec 3<"$pipe"
if ! IFS= read -r -t 60 -u 3 line; then
    echo "watch_while_editing: the watch did not start within 60 s" >&2
    exit 1
fi
printf '%s\n' "${line%$'\r'}"
sed -i 's/"Chassis 1: QV PXIe-C18, 18 slots"/"Chassis 1: QV PXIe-C18, 18 slots, slot 7 taken"/' "$copy"
while IFS= read -r -t 60 -u 3 line; do
    printf '%s\n' "${line%$'\r'}"
done
status=0
wait "$watcher" || status=$?
exit $status
