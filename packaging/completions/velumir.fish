# fish completion for velumir(1): its options, the values of --jobs and -j,
# folders for -C and --directory, the fields of a --pattern name after an
# open brace, and sheet names (*.cue files, and folders to reach them in).

# True when the token under the cursor ends in an open field of a pattern:
# a brace that is not one of a doubled pair ({{ is a brace of the name),
# then letters, not in another field's fallback, which holds no brace.
function __velumir_open_field
    set -l token (commandline -ct)
    string match -qr '(^|[^{])(\{\{)*\{[a-z]*$' -- $token; or return 1
    set -l head (string replace -r '(\{\{)*\{[a-z]*$' '' -- $token |
        string replace -a '{{' '' | string replace -a '}}' '')
    not string match -qr '\{[^}]*$' -- $head
end

# The fields, each written after what the token holds up to its last brace.
function __velumir_fields
    set -l head (string replace -r '[a-z]*$' '' -- (commandline -ct))
    for field in album artist albumartist year genre disc folder
        echo "$head$field}"
    end
end

# The sheets (*.cue) that complete the token, then the folders to reach
# them in (for complete -k), each ended by a NUL, and no other file, such as
# a track: fish's own file completion, read escaped so that a name holding a
# line break stays one.
function __velumir_sheets
    set -l files
    for file in (complete -C --escape "__fish_command_without_completions "(commandline -ct))
        set -a files (string unescape -- (string split -f1 \t -- $file) | string collect)
    end
    set -l sheets
    set -l folders
    for file in $files
        string match -qr '\.cue$' -- $file; and set -a sheets $file
        string match -q '*/' -- $file; and set -a folders $file
    end
    printf '%s\0' $sheets $folders
end

complete -c velumir -f
complete -c velumir -s f -d 'Write full paths of the files into the sheets'
complete -c velumir -l utf8 -d 'Write the sheets in UTF-8'
complete -c velumir -l extended -d 'Add album artist, discs, date, genre, composer, ISRC, catalog, ReplayGain'
complete -c velumir -s r -l recursive -d 'Write the sheets in every album folder below too'
complete -c velumir -s j -l jobs -x -a '1 2 4 8 16 32 64 128 256' -d 'With --recursive, albums at once'
complete -c velumir -l pattern -d "Name each sheet from its album's tags"
complete -c velumir -s n -l dry-run -d 'Change nothing: say what a run would write'
complete -c velumir -s q -l quiet -d 'Print only what went wrong'
complete -c velumir -l summary -d 'End with a summary line on standard error'
complete -c velumir -s C -l directory -x -a '(__fish_complete_directories)' -d 'Run as if started in DIR'
complete -c velumir -s h -l help -d 'Print the usage text'
complete -c velumir -l version -d 'Print the version'
complete -c velumir -k -n 'not __fish_seen_argument -l pattern; or not __velumir_open_field' \
    -a '(__velumir_sheets | string split0)'
complete -c velumir -n '__fish_seen_argument -l pattern; and __velumir_open_field' \
    -a '(__velumir_fields)'
