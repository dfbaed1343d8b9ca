#!/usr/bin/env bash
# Runs a program with a pseudo-terminal as its standard input, output and error output
# (util-linux's script), so that it behaves as it does in a terminal; what it writes, carriage
# returns included, comes out on standard output, and its exit code is the script's. The text
# of TERMINAL_INPUT, if set, is typed into the terminal (a question's answer).
#
#   [TERMINAL_INPUT=TEXT] run_in_terminal.sh PROGRAM ARGUMENTS...
set -euo pipefail
command=$(printf '%q ' "$@")
if [ -n "${TERMINAL_INPUT:-}" ]; then
    printf '%s' "$TERMINAL_INPUT" | script --quiet --return --command "$command" /dev/null
else
    exec script --quiet --return --command "$command" /dev/null </dev/null
fi
