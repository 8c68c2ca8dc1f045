"""What velumir says about itself is written once, in the program: its
options and the fields of a pattern, as --help prints them. Every copy must
agree with it: the man page's OPTIONS, and the fields that the bash, zsh
and fish completions offer (their options are checked by completions.py,
the README's against the man page by man_page.py).

usage: self_description.py VELUMIR PAGE COMPLETIONS_DIR
"""

import pathlib
import re
import sys

from support import check, help_fields, help_options


def page_option_words(page):
    """Every option word in the tags of the page's OPTIONS paragraphs."""
    lines = pathlib.Path(page).read_text(encoding="utf-8").splitlines()
    start = lines.index(".SH OPTIONS")
    end = next(i for i in range(start + 1, len(lines)) if lines[i].startswith(".SH "))
    tags = [lines[i + 1].replace("\\-", "-") for i in range(start, end - 1) if lines[i] == ".TP"]
    return [w + v for tag in tags for w, v in re.findall(r"(?<![\w-])(--?[A-Za-z][\w-]*)(=?)", tag)]


def completion_fields(text):
    """The fields a completion lists: the words of its one list of them."""
    found = re.findall(r"(?:for field in|fields=\()([a-z ]+)", text)
    check(len(found) == 1, f"a completion lists the fields {len(found)} times")
    return found[0].split()


def main(program, page, completions):
    # The page writes a long option's value after a space ("--jobs =N").
    options = [o.rstrip("=") for o in help_options(program)]
    listed = [o.rstrip("=") for o in page_option_words(page)]
    check(sorted(listed) == sorted(options),
          f"the man page's OPTIONS name {sorted(listed)}, velumir --help {sorted(options)}")
    fields = help_fields(program)
    for name in ("velumir.bash", "_velumir", "velumir.fish"):
        offered = completion_fields((pathlib.Path(completions) / name).read_text(encoding="utf-8"))
        check(offered == fields, f"{name} offers the fields {offered}, velumir --help lists {fields}")
    print(f"ok: {len(options)} option words and {len(fields)} fields agree with velumir --help")


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    main(*sys.argv[1:])
