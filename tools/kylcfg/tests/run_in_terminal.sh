#!/usr/bin/env bash
# Runs a program with a pseudo-terminal as its standard output (util-linux's script), so that it
# behaves as it does in a terminal; its output, carriage returns included, comes out on standard
# output, and its exit code is the script's.
#
#   run_in_terminal.sh PROGRAM ARGUMENTS...
set -euo pipefail
command=$(printf '%q ' "$@")
exec script --quiet --return --command "$command" /dev/null </dev/null
