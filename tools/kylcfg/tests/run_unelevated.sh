#!/usr/bin/env bash
# Runs kylcfg in a process that is not elevated: as the unprivileged user nobody when this runs
# as root (the program, the libraries beside it and the files of the working directory are
# copied to a directory nobody may read), as it is otherwise.
#
#   run_unelevated.sh KYLCFG KYLCFG_ARGUMENTS...
set -euo pipefail
kylcfg=$1
bin=$(dirname "$kylcfg")
shift
if [ "$(id -u)" -ne 0 ]; then
    exec "$kylcfg" "$@"
fi
copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT
cp "$kylcfg" "$bin"/*.so "$copy"/
cp ./*.json ./*.pkg "$copy"/
chmod -R a+rX "$copy"
cd "$copy"
status=0
setpriv --reuid=65534 --regid=65534 --clear-groups "$copy/$(basename "$kylcfg")" "$@" || status=$?
exit $status
