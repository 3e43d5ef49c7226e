#!/usr/bin/env bash
# The manual page and the bash completion against the built tool: the page
# renders without warnings and names every command and option that --help
# shows; the completion script loads in bash and completes commands,
# options and receiver names.
#
# Usage: docs_test.sh QELVAN MANPAGE COMPLETION SAMPLE_FOLDER
set -uo pipefail
qelvan=$1 page=$2 completion=$3 sample=$4
failed=0
fail() { echo "FAILED: $*"; failed=$((failed + 1)); }

# ---- the manual page ----
if ! command -v man > /dev/null; then
  fail "man is not installed (scripts/deps.sh installs man-db)"
else
  warnings=$(MANWIDTH=80 man -l --warnings "$page" 2>&1 > /dev/null)
  [ -z "$warnings" ] || fail "man -l $page warns: $warnings"
  text=$(MANWIDTH=200 man -l "$page" 2> /dev/null)
  [ -n "$text" ] || fail "man -l $page renders nothing"
fi
# Every command and option of the help is in the page and the completion.
commands=$("$qelvan" --help | sed -n '/^Subcommands:/,/^$/p' | awk 'NR > 1 && /^  [a-z]/ {print $1}')
[ -n "$commands" ] || fail "no commands found in qelvan --help"
roff() { sed 's/-/\\\\-/g' <<< "$1"; }  # a word as the page writes it: '-' as '\-'
for c in $commands; do
  grep -q "^\.B[IR]* $(roff "$c")\b" "$page" || fail "the manual page has no entry for the command $c"
  grep -q "\b$c\b" "$completion" || fail "the completion does not know the command $c"
  for o in $("$qelvan" "$c" --help | grep -o -- '--[a-z][a-z0-9-]*' | sort -u); do
    grep -q -- "$(roff "$o")" "$page" || fail "the manual page does not describe $c $o"
    grep -q -- "$o" "$completion" || fail "the completion does not offer $c $o"
  done
done
grep -q 'Exit status: 0 found' < <("$qelvan" --help) || fail "--help says no exit status"
grep -q 'Found, but the receiver is disabled' <<< "$text" || fail "the page says nothing of exit status 3"

# ---- the completion ----
# shellcheck disable=SC1090
. "$completion" || fail "the completion script does not load"
complete_words() {  # complete_words WORD...: the completions of the last word
  COMP_WORDS=("$@"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); COMPREPLY=()
  _qelvan; [ ${#COMPREPLY[@]} -eq 0 ] || printf '%s\n' "${COMPREPLY[@]}"
}
expect() {  # expect "WANTED" WORD...
  local wanted=$1; shift
  local got; got=$(complete_words "$@" | tr '\n' ' ')
  [ "$got" = "$wanted" ] || fail "completing '$*': got '$got', wanted '$wanted'"
}
[ "$(complete -p qelvan 2> /dev/null)" = "complete -F _qelvan qelvan" ] || fail "qelvan has no completion"
expect "list " "$qelvan" l
expect "manufacturers " "$qelvan" --json man
expect "manufacturers maker " "$qelvan" ma
expect "add " "$qelvan" maker ""
expect "--id " "$qelvan" maker add MakerE --i
expect "--atx " "$qelvan" sitelog log --a
expect "--all --aliases " "$qelvan" list --a
expect "--name-only " "$qelvan" find --n
expect "json csv ini " "$qelvan" export --format ""
expect "name-length " "$qelvan" check --ignore name-
expect "--by-type " "$qelvan" rinex --b
expect "Model12A Model12B " "$qelvan" --dir "$sample" find model1
expect "ModelB100 " "$qelvan" show --dir "$sample" modelb1
expect "" "$qelvan" --dir "$sample" find Model12A M

if [ "$failed" -ne 0 ]; then echo "$failed failure(s)"; exit 1; fi
echo "manual page and completion: all passed"
