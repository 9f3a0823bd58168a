#!/usr/bin/env bash
# Installs the build into a temporary DESTDIR and checks that the manual page
# and the bash completion land where man and bash-completion look, that the
# page renders without warnings, and that the completion completes options,
# filter names, output formats and the picture subcommand with its options.
#   install_test.sh BUILD_DIR
set -euo pipefail
build="$1"
dest="$(mktemp -d)"; trap 'rm -rf "$dest"' EXIT
DESTDIR="$dest" cmake --install "$build" --prefix /usr > /dev/null
page="$dest/usr/share/man/man1/seqlens-cli.1"
completion="$dest/usr/share/bash-completion/completions/seqlens-cli"
failed=0
fail() { echo "FAILED: $*"; failed=1; }
[ -x "$dest/usr/bin/seqlens-cli" ] || fail "no usr/bin/seqlens-cli"
[ -f "$page" ] || fail "no manual page at usr/share/man/man1"
[ -f "$completion" ] || fail "no completion at usr/share/bash-completion/completions"
[ -f "$dest/usr/share/doc/seqlens/seqlens-jsonl.schema.json" ] || fail "no JSON Schema at usr/share/doc/seqlens"

if [ -f "$page" ]; then
    rendered="$(MANWIDTH=80 man --warnings -l "$page" 2> "$dest/man.err" | col -b)"
    [ -s "$dest/man.err" ] && fail "man warns: $(cat "$dest/man.err")"
    for words in "SYNOPSIS" "EXIT STATUS" "--format" "jsonl" "--masks" "pitchwheel" "timesig" "0x40000000" \
                 "EXAMPLES" "--quiet" "seqlens-cli picture" "--width PIXELS" "--from BAR" \
                 "seqlens-cli live" "--record FILE.mid" "--ignore HEX"; do
        grep -q -e "$words" <<< "$rendered" || fail "the page does not show $words"
    done
fi

if [ -f "$completion" ]; then
    # Completes the last word of a command line; prints the candidates.
    complete_line() {
        bash -c '
            compopt() { :; }  # only valid inside a completion run
            source "$1"; shift
            COMP_WORDS=("$@"); COMP_CWORD=$(( $# - 1 ))
            _seqlens_cli
            printf "%s\n" "${COMPREPLY[@]}"' _ "$completion" "$@"
    }
    check() {  # expected candidate, words...
        local expected="$1"; shift
        local offered; offered="$(complete_line "$@")"
        grep -qx -e "$expected" <<< "$offered" || fail "completing '$*' does not offer $expected"
    }
    check "--events" seqlens-cli --ev
    check "--format" seqlens-cli --fo
    check "--quiet" seqlens-cli --qu
    check "notes" seqlens-cli -e no
    check "notes,pitchwheel" seqlens-cli --events notes,pi
    check "timesig" seqlens-cli -m time
    check "jsonl" seqlens-cli --format js
    check "live" seqlens-cli li
    check "--record" seqlens-cli live --rec
    check "--ignore" seqlens-cli live --ign
    check "sysex" seqlens-cli --hex sy
    check "picture" seqlens-cli pic
    check "--width" seqlens-cli picture --wi
    check "--from" seqlens-cli picture --fr
    check "--output" seqlens-cli picture --ou
    # A picture's options are its own: the protocol's are not offered after it.
    offered="$(complete_line seqlens-cli picture --ev)"
    grep -qx -e "--events" <<< "$offered" && fail "completing 'seqlens-cli picture --ev' offers --events"
fi
[ $failed = 0 ] && echo "installed: manual page and completion found and working"
exit $failed
