# bash completion for velumir(1): its options, the values of --jobs and -j,
# folders for -C and --directory, the fields of a --pattern name after an
# open brace, and sheet names (*.cue files, and folders to reach them in);
# after "--", sheet names alone.

# The word with its backslash escapes taken away, in REPLY.
_velumir_unescape()
{
    local rest=$1
    REPLY=
    while [[ $rest == *\\* ]]; do
        REPLY+=${rest%%\\*}
        rest=${rest#*\\}
        REPLY+=${rest:0:1}
        rest=${rest:1}
    done
    REPLY+=$rest
}

# The fields of a pattern, when the word ends in an open field: a brace
# that is not one of a doubled pair ({{ is a brace of the name), then
# letters, not in another field's fallback, which holds no brace.
_velumir_fields()
{
    local word=$1 name=${1##*\{}
    [[ $word == *\{* && $name != *[!a-z]* ]] || return 1
    local head=${word%\{*} braces=1
    while [[ $head == *\{ ]]; do
        head=${head%\{}
        braces=$((braces + 1))
    done
    ((braces % 2 == 1)) || return 1
    head=${head//\{\{/}
    head=${head//\}\}/}
    [[ $head != *\{*([!\}]) ]] || return 1
    local field
    for field in album artist albumartist year genre disc folder; do
        [[ $field == "$name"* ]] && COMPREPLY+=("${word%"$name"}$field}")
    done
    compopt -o nospace
}

# The sheet names (*.cue) and folders that begin with the word, added to
# COMPREPLY one each, whatever a name holds (a line break too, which
# compgen's lines would split); hidden ones too, as compgen -f gives them.
# A leading ~ or ~user is looked up to search and kept in what is offered.
_velumir_names()
{
    local word=$1 tilde= home=
    if [[ $word =~ ^~([a-z_][a-z0-9_.-]*)?(/|$) ]]; then
        tilde=\~${BASH_REMATCH[1]}
        eval "home=$tilde"
        word=$home${word#"$tilde"}
    fi
    local restore name
    restore=$(shopt -p dotglob nullglob failglob nocaseglob)
    shopt -s dotglob nullglob
    shopt -u failglob nocaseglob
    for name in "$word"*; do
        [[ $name == *.[cC][uU][eE] || -d $name ]] || continue
        [[ -n $tilde ]] && name=$tilde${name#"$home"}
        COMPREPLY+=("$name")
    done
    eval "$restore"
}

_velumir()
{
    local cur=$2 cword=$COMP_CWORD
    local -a words=("${COMP_WORDS[@]}")
    COMPREPLY=()

    # After "--" every word is a sheet name.
    local i ended=
    for ((i = 1; i < cword; i++)); do
        [[ ${words[i]} == -- ]] && ended=1 && break
    done

    # A value: --jobs=N (bash splits the word at '=' unless COMP_WORDBREAKS
    # lacks it), --jobs N, -j N; a folder for -C and --directory.
    local values="1 2 4 8 16 32 64 128 256" option=
    if [[ -z $ended ]]; then
        if [[ ${words[cword]} == = ]]; then
            option=${words[cword - 1]}
        elif [[ ${words[cword - 1]} == = ]]; then
            option=${words[cword - 2]}
        elif [[ $cur == --jobs=* || $cur == --directory=* ]]; then
            option=${cur%%=*}
            cur=${cur#*=}
            local prefix=$option=
        else
            option=${words[cword - 1]}
        fi
    fi
    case $option in
    --jobs | -j)
        COMPREPLY=($(compgen ${prefix:+-P "$prefix"} -W "$values" -- "$cur"))
        return
        ;;
    --directory | -C)
        compopt -o filenames
        mapfile -t COMPREPLY < <(compgen -d ${prefix:+-P "$prefix"} -- "$cur")
        return
        ;;
    esac

    if [[ -z $ended && $cur == -* ]]; then
        COMPREPLY=($(compgen -W "-f -r -j -n -q -C -h --utf8 --extended --recursive --jobs= --pattern
                                 --dry-run --quiet --summary --directory= --help --version" -- "$cur"))
        [[ ${#COMPREPLY[@]} -eq 1 && ${COMPREPLY[0]} == *= ]] && compopt -o nospace
        return
    fi

    for i in "${!words[@]}"; do
        if ((i != cword)) && [[ ${words[i]} == --pattern ]]; then
            _velumir_fields "$cur" && return
            break
        fi
    done

    _velumir_unescape "$cur"
    compopt -o filenames
    _velumir_names "$REPLY"
}

complete -F _velumir velumir
