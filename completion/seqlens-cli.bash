# SPDX-License-Identifier: MIT
# bash completion of seqlens-cli: options, the filter and format names, and
# files of the kinds each option takes. A subcommand is offered as the first
# word and completes its own options in a function of its own.

# The names a list option takes, comma-separated.
_seqlens_cli_list() {  # current word, names...
    local cur="$1"; shift
    local done="" last="$cur"
    if [[ $cur == *,* ]]; then done="${cur%,*},"; last="${cur##*,}"; fi
    local name
    COMPREPLY=()
    for name in "$@"; do
        [[ $name == "$last"* ]] && COMPREPLY+=("$done$name")
    done
    compopt -o nospace 2>/dev/null
}

# seqlens-cli picture [-o OUT] [--width PIXELS] [--from BAR] [--to BAR] SOURCE
_seqlens_cli_picture() {  # current word, previous word
    local cur="$1" prev="$2"
    case "$prev" in
        -o|--output)
            COMPREPLY=($(compgen -f -X '!*.[pP][nN][gG]' -- "$cur") $(compgen -f -X '!*.[sS][vV][gG]' -- "$cur")
                $(compgen -f -X '!*.[pP][dD][fF]' -- "$cur") $(compgen -d -- "$cur"))
            return ;;
        -i|--ins)
            COMPREPLY=($(compgen -f -X '!*.[iI][nN][sS]' -- "$cur") $(compgen -d -- "$cur"))
            return ;;
        --width|--from|--to|-d|--definition)
            return ;;
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "-o --output --width --from --to -i --ins -d --definition -h --help" -- "$cur"))
        return
    fi
    COMPREPLY=($(compgen -f -- "$cur"))
}

# seqlens-cli live [OPTIONS] [PATH]: raw MIDI devices and FIFOs, its own options.
_seqlens_cli_live() {  # current word, previous word
    local cur="$1" prev="$2"
    case "$prev" in
        -e|--events)
            _seqlens_cli_list "$cur" notes aftertouch control program pressure pitchwheel pitch sysex system meta all none
            return ;;
        -c|--channels)
            _seqlens_cli_list "$cur" all 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16
            return ;;
        --hex)
            _seqlens_cli_list "$cur" midi meta sysex all
            return ;;
        --format) COMPREPLY=($(compgen -W "text jsonl" -- "$cur")); return ;;
        --record) COMPREPLY=($(compgen -f -X '!*.[mM][iI][dD]' -- "$cur") $(compgen -d -- "$cur")); return ;;
        --syx) COMPREPLY=($(compgen -f -X '!*.[sS][yY][xX]' -- "$cur") $(compgen -d -- "$cur")); return ;;
        -o|--output) COMPREPLY=($(compgen -f -- "$cur")); return ;;
        -i|--ins) COMPREPLY=($(compgen -f -X '!*.[iI][nN][sS]' -- "$cur") $(compgen -d -- "$cur")); return ;;
        -x|--effects) COMPREPLY=($(compgen -f -X '!*.4[xX][gG]' -- "$cur") $(compgen -d -- "$cur")); return ;;
        --port|--ignore|-m|--meta|-d|--definition|--model) return ;;
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "--list --port -o --output --append --clear --format --no-summary -e --events
            -c --channels -m --meta --hex --ignore --record --syx -i --ins -d --definition -x --effects --model
            -q --quiet -h --help" -- "$cur"))
        return
    fi
    COMPREPLY=($(compgen -f -X '!*midiC*' -- "${cur:-/dev/snd/}") $(compgen -f -- "$cur"))
}

_seqlens_cli() {
    local cur prev
    cur="${COMP_WORDS[COMP_CWORD]}"
    prev="${COMP_WORDS[COMP_CWORD-1]}"
    if [[ $COMP_CWORD -gt 1 && ${COMP_WORDS[1]} == live ]]; then
        _seqlens_cli_live "$cur" "$prev"
        return
    fi
    if [[ $COMP_CWORD -gt 1 && ${COMP_WORDS[1]} == picture ]]; then
        _seqlens_cli_picture "$cur" "$prev"
        return
    fi
    # seqlens-cli catalog [OPTIONS] PATH...: folders and files, its own options.
    if [[ ${COMP_WORDS[1]} == catalog && $COMP_CWORD -gt 1 ]]; then
        case "$prev" in
            --format) COMPREPLY=($(compgen -W "csv jsonl" -- "$cur")); return ;;
            --protocols) COMPREPLY=($(compgen -d -- "$cur")); return ;;
            -j|--jobs|--masks) return ;;
        esac
        if [[ $cur == -* ]]; then
            COMPREPLY=($(compgen -W "--format -j --jobs --protocols -o --output -e --events -c --channels -m --meta
                --hex --no-sysex --no-system --no-summary --masks -h --help" -- "$cur"))
            return
        fi
    fi
    if [[ $COMP_CWORD -eq 1 && $cur != -* ]]; then
        COMPREPLY=($(compgen -W "catalog picture live" -- "$cur") $(compgen -f -- "$cur"))
        return
    fi
    case "$prev" in
        -e|--events)
            _seqlens_cli_list "$cur" notes aftertouch control program pressure pitchwheel pitch sysex system meta all none
            return ;;
        -m|--meta)
            _seqlens_cli_list "$cur" sequence seqnum text copyright name instrument lyric marker cue prefix port \
                chunks tempo smpte timesig keysig xf all none
            return ;;
        -c|--channels)
            _seqlens_cli_list "$cur" all 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16
            return ;;
        --hex)
            _seqlens_cli_list "$cur" midi meta sysex all
            return ;;
        --format)
            COMPREPLY=($(compgen -W "text jsonl" -- "$cur"))
            return ;;
        -o|--output)
            COMPREPLY=($(compgen -f -- "$cur"))
            return ;;
        -i|--ins)
            COMPREPLY=($(compgen -f -X '!*.[iI][nN][sS]' -- "$cur") $(compgen -d -- "$cur"))
            return ;;
        -x|--effects)
            COMPREPLY=($(compgen -f -X '!*.4[xX][gG]' -- "$cur") $(compgen -d -- "$cur"))
            return ;;
        -d|--definition|--model|--masks|-j|--jobs)
            return ;;
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "-o --output --append --clear --crlf --no-summary --hex --format -q --quiet -j --jobs
            -e --events -c --channels -m --meta --no-sysex --no-system --masks -i --ins -d --definition
            --list-definitions --gm-names -x --effects --model --list-models -h --help --version -" -- "$cur"))
        return
    fi
    COMPREPLY=($(compgen -f -- "$cur"))
    if [[ $COMP_CWORD -eq 1 ]]; then
        COMPREPLY+=($(compgen -W "picture" -- "$cur"))
    fi
}

complete -o filenames -F _seqlens_cli seqlens-cli
