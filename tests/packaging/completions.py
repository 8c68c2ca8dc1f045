"""Tests of the shells' completions of velumir.

bash: the completion function is called as bash calls it, with the words of
a command line as bash splits them (at '=' too), in a folder of sheets
(one hidden, one with a line break in its name), tracks and a subfolder;
what it offers is checked case by case. zsh and fish, where installed:
each loads its file without error; zsh registers the function for velumir
and, driven on a terminal, puts each field of a pattern into the line;
fish's own completion of command lines offers the options, the values of
--jobs=, the fields of a pattern and a name with a line break whole.

The options are those that velumir --help lists, so that a completion that
offers an option the program does not take, or misses one it takes, fails.

usage: completions.py DIR VELUMIR  (DIR holds velumir.bash, _velumir,
                                    velumir.fish; VELUMIR is the program)
"""

import contextlib
import os
import pathlib
import pty
import select
import shutil
import subprocess
import sys
import tempfile
import time

from support import check, fail, help_options, run


OPTIONS = help_options(sys.argv[2]) if len(sys.argv) == 3 else []
LONG = [o for o in OPTIONS if o.startswith("--")]
JOBS = ["1", "2", "4", "8", "16", "32", "64", "128", "256"]
FIELDS = ["album", "artist", "albumartist", "year", "genre", "disc", "folder"]

# (the words as bash splits the line, the cursor in the last or in the one
#  marked with a leading @; the word bash hands the function when it is
#  not that word as typed; what is offered; the compopt -o options the
#  function sets)
BASH_CASES = [
    (["velumir", ""], None, ["Album Two.cue", "album.cue", "Disc 1", ".hidden.cue", "new\nline.cue"],
     ["filenames"]),
    (["velumir", "ne"], None, ["new\nline.cue"], ["filenames"]),
    (["velumir", ".h"], None, [".hidden.cue"], ["filenames"]),
    (["velumir", "~/al"], None, ["~/album.cue"], ["filenames"]),
    (["velumir", "al"], None, ["album.cue"], ["filenames"]),
    (["velumir", "'Al"], "Al", ["Album Two.cue"], ["filenames"]),
    (["velumir", "Disc\\ "], None, ["Disc 1"], ["filenames"]),
    (["velumir", "-"], None, OPTIONS, []),
    (["velumir", "--"], None, LONG, []),
    (["velumir", "--", "-"], None, [], ["filenames"]),
    (["velumir", "--", "a"], None, ["album.cue"], ["filenames"]),
    (["velumir", "--jobs", "6"], None, ["64"], []),
    (["velumir", "-j", ""], None, JOBS, []),
    (["velumir", "-C", "D"], None, ["Disc 1"], ["filenames"]),
    (["velumir", "--directory=D"], None, ["--directory=Disc 1"], ["filenames"]),
    (["velumir", "--dry"], None, ["--dry-run"], []),
    (["velumir", "--re"], None, ["--recursive"], []),
    (["velumir", "album.cue", "-f"], None, ["-f"], []),
    (["velumir", "--jo"], None, ["--jobs="], ["nospace"]),
    (["velumir", "--jobs", "="], "", JOBS, []),
    (["velumir", "--recursive", "--jobs", "=", "1"], None, ["1", "16", "128"], []),
    (["velumir", "--jobs=6"], None, ["--jobs=64"], []),
    (["velumir", "--pattern", "{al"], None, ["{album}", "{albumartist}"], ["nospace"]),
    (["velumir", "@{f", "--pattern"], None, ["{folder}"], ["nospace"]),
    (["velumir", "--pattern", "'{albumartist} - {y"], "{albumartist} - {y",
     ["{albumartist} - {year}"], ["nospace"]),
    (["velumir", "--pattern", "{"], None, [f"{{{f}}}" for f in FIELDS], ["nospace"]),
    (["velumir", "--pattern", "{{al"], None, [], ["filenames"]),
    (["velumir", "--pattern", "{{{ye"], None, ["{{{year}"], ["nospace"]),
    (["velumir", "--pattern", "x{al"], None, ["x{album}", "x{albumartist}"], ["nospace"]),
    (["velumir", "--pattern", "{year}{al"], None, ["{year}{album}", "{year}{albumartist}"],
     ["nospace"]),
    (["velumir", "--pattern", "{artist}-{ye"], None, ["{artist}-{year}"], ["nospace"]),
    (["velumir", "--pattern", "{year|no"], None, [], ["filenames"]),
    (["velumir", "--pattern", "{album|{ye"], None, [], ["filenames"]),
    (["velumir", "--pattern", "{album|x}{ye"], None, ["{album|x}{year}"], ["nospace"]),
    (["velumir", "--pattern", "{album}.c"], None, [], ["filenames"]),
    (["velumir", "{al"], None, [], ["filenames"]),
]

# Calls the function as bash does: $1 the command, $2 the word, $3 the word
# before it. compopt works only inside a completion bash started itself, so
# here it records its options instead.
BASH_CALL = r"""
source "$1"
compopt() { [[ $1 == -o ]] && options+=("$2"); }
cword=$2 cur=$3
shift 3
COMP_WORDS=("$@")
COMP_CWORD=$cword
COMP_LINE="${COMP_WORDS[*]}"
COMP_POINT=${#COMP_LINE}
options=()
_velumir velumir "$cur" "${COMP_WORDS[cword - 1]}"
printf 'reply:%s\0' "${COMPREPLY[@]}"
printf 'option:%s\0' "${options[@]}"
complete -p velumir
"""


def make_folder(folder):
    for name in ("album.cue", "Album Two.cue", ".hidden.cue", "new\nline.cue", "01 Intro.mpc",
                 "notes.txt"):
        (folder / name).write_bytes(b"")
    (folder / "Disc 1").mkdir()


def check_bash(directory, folder, scratch):
    script = directory / "velumir.bash"
    harness = scratch / "call_velumir_completion.sh"
    harness.write_text(BASH_CALL)
    for words, given, wanted, options in BASH_CASES:
        marked = [i for i, w in enumerate(words) if w.startswith("@")]
        cword = marked[0] if marked else len(words) - 1
        words = [w.removeprefix("@") for w in words]
        cur = words[cword] if given is None else given
        done = run(["bash", "--norc", "--noprofile", harness, script, cword, cur, *words],
                   cwd=folder, env={**os.environ, "HOME": str(folder)})
        check(done.stderr == "", f"{words}: bash printed on standard error:\n{done.stderr}")
        lines = done.stdout.split("\0")
        replies = [l[len("reply:"):] for l in lines if l.startswith("reply:") and l != "reply:"]
        set_options = [l[len("option:"):] for l in lines if l.startswith("option:") and l != "option:"]
        check(sorted(replies) == sorted(wanted), f"{words}: offered {replies}, expected {wanted}")
        check(sorted(set_options) == sorted(options),
              f"{words}: set the options {set_options}, expected {options}")
        check(lines[-1] == "complete -F _velumir velumir\n",
              f"velumir's completion is registered as {lines[-1]!r}")
    print(f"ok: bash completes {len(BASH_CASES)} command lines as expected")


# (the words before the last, the last as typed, what menu completion puts
#  in its place one match at a time)
ZSH_CASES = [
    ("--pattern", "{al", ["{album}", "{albumartist}"]),
    ("--pattern", "x{al", ["x{album}", "x{albumartist}"]),
    ("--pattern", "{year}{al", ["{year}{album}", "{year}{albumartist}"]),
    ("--pattern", "{artist}-{ye", ["{artist}-{year}"]),
    ("--pattern", "{{{ye", ["{{{year}"]),
    ("--pattern", "x{{{ye", ["x{{{year}"]),
    ("--pattern", "'{albumartist} - {y", ["'{albumartist} - {year}"]),
    ("--pattern", "{", [f"{{{f}}}" for f in FIELDS]),
    ("--pattern", "{{al", []),
    ("--pattern", "{album}.c", []),
    ("--pattern", "al", ["album.cue "]),
    ("", "al", ["album.cue "]),
    ("", "--re", ["--recursive "]),
]

# An interactive zsh on a terminal, set to menu completion: ^Xc completes,
# writing how many matches there are, and ^Xd writes the line, each ended
# by a NUL in the log.
ZSH_SETUP = r"""
fpath=({functions} $fpath)
autoload -Uz compinit; compinit -u -D
setopt menucomplete
counted() {{ _main_complete; print -rn -- "$compstate[nmatches]"$'\0' >> {log} }}
dump() {{ print -rn -- "$BUFFER"$'\0' >> {log} }}
zle -C counted menu-complete counted
zle -N dump
bindkey '^Xc' counted; bindkey '^Xd' dump
dump
"""


@contextlib.contextmanager
def zsh_terminal(zsh, functions, folder, scratch):
    """Gives a function that sends keys to zsh and returns the next n entries of the log."""
    log = scratch / "zsh.log"
    log.write_bytes(b"")
    setup = scratch / "setup.zsh"
    setup.write_text(ZSH_SETUP.format(functions=functions, log=log))
    terminal, side = pty.openpty()
    shell = subprocess.Popen([zsh, "-f", "-i"], stdin=side, stdout=side, stderr=side, cwd=folder,
                             env={**os.environ, "TERM": "dumb"})
    os.close(side)
    read = 0

    def send(keys, count):
        nonlocal read
        os.write(terminal, keys.encode())
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            while select.select([terminal], [], [], 0.05)[0] and os.read(terminal, 65536):
                pass
            entries = log.read_bytes().split(b"\0")[:-1]
            if len(entries) >= read + count:
                read += count
                return [e.decode() for e in entries[read - count:read]]
        fail(f"zsh did not answer {keys!r} on its terminal")

    try:
        send(f"source {setup}\n", 1)
        yield send
    finally:
        shell.kill()
        shell.wait()
        os.close(terminal)


def check_zsh(directory, folder, scratch):
    zsh = shutil.which("zsh")
    if not zsh:
        print("zsh is not installed: its completion is not tested")
        return
    run([zsh, "-n", directory / "_velumir"])
    functions = scratch / "zsh"
    functions.mkdir()
    shutil.copy(directory / "_velumir", functions)
    done = run([zsh, "-f", "-c", f"fpath=({functions} $fpath); autoload -Uz compinit; "
                f"compinit -u -d {scratch}/zcompdump; print -r -- $_comps[velumir]"])
    check(done.stdout.strip() == "_velumir" and not done.stderr,
          f"zsh does not complete velumir with _velumir: {done.stdout!r} {done.stderr!r}")
    with zsh_terminal(zsh, functions, folder, scratch) as send:
        for before, word, wanted in ZSH_CASES:
            head = " ".join(filter(None, ["velumir", before])) + " "
            count, line = send(head + word + "\x18c\x18d", 2)
            count = int(count)
            lines = [line, *send("\x18c\x18d" * (count - 1), count - 1)] if count else []
            offered = sorted({l.removeprefix(head) for l in lines})
            check(offered == sorted(wanted), f"zsh puts {offered} for {head + word!r}, "
                  f"expected {sorted(wanted)}")
            send("\x15\x18d", 1)
    print(f"ok: zsh loads _velumir for velumir and completes {len(ZSH_CASES)} command lines")


# (the command line, the completions fish must offer among its own)
FISH_CASES = [
    ("velumir --", [o.rstrip("=") for o in LONG]),
    ("velumir -", [o for o in OPTIONS if not o.startswith("--")]),
    ("velumir --jobs=", [f"--jobs={n}" for n in JOBS]),
    ("velumir -j ", JOBS),
    ("velumir --pattern {al", ["{album}", "{albumartist}"]),
    ("velumir --pattern '{albumartist} - {y", ["'{albumartist} - {year}"]),
    ("velumir al", ["album.cue"]),
    ("velumir --pattern {album|x}{ye", ["{album|x}{year}"]),
]
# (the command line, what fish must not offer): a field after a doubled
# brace or in a fallback, which holds no brace; a track as a sheet's name.
FISH_REFUSED = [
    ("velumir --pattern {{al", ["{{album}"]),
    ("velumir --pattern {album|{ye", ["{album|{year}"]),
    ("velumir ", ["01 Intro.mpc", "notes.txt"]),
]


def check_fish(directory, folder):
    fish = shutil.which("fish")
    if not fish:
        print("fish is not installed: its completion is not tested")
        return
    script = directory / "velumir.fish"
    run([fish, "--no-execute", script])
    for line, wanted in FISH_CASES:
        done = run([fish, "--no-config", "-c", 'source $argv[1]; complete -C $argv[2]',
                    script, line], cwd=folder)
        offered = [l.split("\t")[0] for l in done.stdout.splitlines()]
        missing = [w for w in wanted if w not in offered]
        check(not missing and not done.stderr, f"fish offers {offered} for {line!r}, "
              f"not {missing} {done.stderr}")
    for line, refused in FISH_REFUSED:
        done = run([fish, "--no-config", "-c", 'source $argv[1]; complete -C $argv[2]',
                    script, line], cwd=folder)
        offered = [l.split("\t")[0] for l in done.stdout.splitlines()]
        wrong = [w for w in refused if w in offered]
        check(not wrong, f"fish offers {wrong} for {line!r}")
    offered = run([fish, "--no-config", "-c", 'source $argv[1]; complete -C --escape $argv[2]',
                   script, "velumir ne"], cwd=folder).stdout
    check(offered == "new\\nline.cue\n", f"fish offers {offered!r} for a name with a line break")
    print(f"ok: fish completes {len(FISH_CASES) + len(FISH_REFUSED) + 1} command lines as expected")


def main(directory):
    directory = pathlib.Path(directory).resolve()
    with tempfile.TemporaryDirectory() as scratch:
        scratch = pathlib.Path(scratch)
        folder = scratch / "album"
        folder.mkdir()
        make_folder(folder)
        check_bash(directory, folder, scratch)
        check_zsh(directory, folder, scratch)
        check_fish(directory, folder)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1])
