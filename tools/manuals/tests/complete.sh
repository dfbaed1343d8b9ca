#!/usr/bin/env bash
# Asks a bash completion what it completes a command line with: loads the completion script,
# sets the words as bash does when Tab is pressed after the last one, and prints each word it
# offers on a line of its own.
#
#   complete.sh SCRIPT FUNCTION WORD...    (a last word @empty completes a new one)
set -euo pipefail
script=$1
function=$2
shift 2
# shellcheck source=/dev/null
source "$script"
COMP_WORDS=("$@")
COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
[ "${COMP_WORDS[COMP_CWORD]}" = @empty ] && COMP_WORDS[COMP_CWORD]=''
COMPREPLY=()
"$function"
if [ ${#COMPREPLY[@]} -gt 0 ]; then
    printf '%s\n' "${COMPREPLY[@]}" | sort
fi
