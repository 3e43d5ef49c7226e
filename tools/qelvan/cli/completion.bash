# bash completion for qelvan: commands, options, and for the commands that
# take a receiver the names of the catalogue the command would read (the
# --dir folder's, else the one the library loads).
_qelvan() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
    local commands="list find show aliases manufacturers bluebook oldid export check rinex sitelog import-igs alias maker add enable disable"
    local global="--dir --json --help --version"
    local command="" sub="" dir="" positional=0 i word
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        case $word in
            --dir) dir=${COMP_WORDS[i + 1]}; ((i++)) ;;
            --format | --igs | --atx | --output | --into | --sitelogs | --maker | --manufacturer | --id | --old-id | --alias | --ignore | --jobs) ((i++)) ;;
            -*) ;;
            *) if [[ -z $command ]]; then command=$word
               elif [[ ($command == alias || $command == maker) && -z $sub ]]; then sub=$word
               else ((positional++)); fi ;;
        esac
    done
    COMPREPLY=()
    case $prev in
        --dir | --sitelogs) mapfile -t COMPREPLY < <(compgen -d -- "$cur"); return ;;
        --format) mapfile -t COMPREPLY < <(compgen -W "json csv ini" -- "$cur"); return ;;
        --manufacturer | --id | --old-id | --alias | --maker) return ;;
        --output) [[ $command == rinex ]] && mapfile -t COMPREPLY < <(compgen -d -- "$cur") ||
                      mapfile -t COMPREPLY < <(compgen -f -- "$cur"); return ;;
        --igs | --into | --atx) mapfile -t COMPREPLY < <(compgen -f -- "$cur"); return ;;
        --ignore)
            mapfile -t COMPREPLY < <(compgen -W "$("${COMP_WORDS[0]}" check --help 2> /dev/null |
                sed -n 's/.*--ignore .*kinds: //p')" -- "$cur")
            return ;;
    esac
    local options=$global
    case $command in
        "") [[ $cur != -* ]] && options=$commands ;;
        list) options+=" --all --home --aliases --names" ;;
        find) options+=" --name-only" ;;
        oldid) options+=" --l2" ;;
        export) options+=" --format" ;;
        rinex) options+=" --igs --fix --output --in-place --sitelogs --atx --by-type --add-aliases --dry-run --jobs" ;;
        sitelog) options+=" --igs --atx --strict" ;;
        check) options+=" --ignore" ;;
        import-igs) options+=" --output --into --force --maker --dry-run" ;;
        alias) [[ -n $sub ]] && options+=" --dry-run" ;;
        maker) [[ -n $sub ]] && options+=" --id --dry-run" ;;
        add) options+=" --manufacturer --id --old-id --alias --l2 --disabled --dry-run" ;;
        enable | disable) options+=" --dry-run" ;;
    esac
    if [[ $cur == -* || -z $command ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
        return
    fi
    case $command in
        maker) [[ -z $sub ]] && mapfile -t COMPREPLY < <(compgen -W "add" -- "$cur"); return ;;
        alias)
            if [[ -z $sub ]]; then
                mapfile -t COMPREPLY < <(compgen -W "add remove" -- "$cur")
                return
            fi
            ;&
        find | show | aliases | bluebook | enable | disable)
            ((positional == 0)) || return
            local name names
            mapfile -t names < <("${COMP_WORDS[0]}" ${dir:+--dir "$dir"} list --all --names 2> /dev/null)
            for name in "${names[@]}"; do
                [[ ${name,,} == "${cur,,}"* ]] && COMPREPLY+=("$(printf '%q' "$name")")
            done
            ;;
        check | rinex | sitelog | import-igs) mapfile -t COMPREPLY < <(compgen -f -- "$cur") ;;
    esac
}
complete -F _qelvan qelvan
