#!/usr/bin/env bash
# Runs 'kylcfg update' and, once the update has started (its start is in the update history),
# sends kylcfg the signals of SIGNALS one after another; then shows what kylcfg wrote (both
# streams) and the update history. The exit code is the update's. With QV_EMULATOR set (for
# instance to wine), kylcfg runs through it; with KEEP_TERMINAL=1 kylcfg writes to the script's
# own standard output and error (a terminal, under run_in_terminal.sh) as it goes.
#
#   SIGNALS="HUP QUIT" XDG_STATE_HOME=DIR [QV_EMULATOR=...] update_interrupted.sh KYLCFG ARGUMENTS...
#
# Every wait is bounded: an update whose start does not show within 60 seconds fails the script.
set -uo pipefail
read -r -a emulator <<<"${QV_EMULATOR:-}"
kylcfg=("${emulator[@]}" "$1")
shift
history="$XDG_STATE_HOME/kylcfg/history.jsonl"
rm -f "$history"
output=$(mktemp)
trap 'rm -f "$output"' EXIT
if [ "${KEEP_TERMINAL:-}" = 1 ]; then
    "${kylcfg[@]}" "$@" &
else
    "${kylcfg[@]}" "$@" >"$output" 2>&1 &
fi
pid=$!
for ((waited = 0; waited < 1200; ++waited)); do
    grep -q '"event":"started"' "$history" 2>/dev/null && break
    sleep 0.05
done
if ! grep -q '"event":"started"' "$history" 2>/dev/null; then
    echo "update_interrupted: the update did not start within 60 s" >&2
    kill -KILL "$pid" 2>/dev/null
    exit 1
fi
for signal in $SIGNALS; do
    kill -s "$signal" "$pid"
done
{ wait "$pid"; } 2>/dev/null
status=$?
tr -d '\r' <"$output"
echo "--- history"
"${kylcfg[@]}" history | tr -d '\r'
exit $status
