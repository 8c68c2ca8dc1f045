"""Checks the manual page: it renders without a single warning from man or
groff, carries the program's version, has the usual sections, lists
every message of the Messages tables of README.md and docs/manual.md
exactly as the program prints it (and no other), every option of
README.md's Options table (and no other) and every option its Usage
examples give velumir, and shows README.md's library run and the manual's
library command as they stand there.

usage: man_page.py PAGE README MANUAL VERSION
"""

import os
import re
import shlex
import shutil
import sys

from support import check, fail, run, skip

SECTIONS = ["NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "EXIT STATUS",
            "DIAGNOSTICS", "FILES", "EXAMPLES", "SEE ALSO"]


# An option word: a dash or two, then a letter, not inside a word.
OPTION_WORD = r"(?<![\w-])--?[A-Za-z][A-Za-z0-9-]*"


def table_messages(text, name):
    """The first cell of every row of a document's Messages table,
    placeholders such as <name> turned into the bare word the manual page
    sets in italics."""
    part = section(text.splitlines(), "## Messages", lambda l: l.startswith("## "))
    messages = []
    for line in part:
        row = re.match(r"\|\s*`([^`]+)`\s*\|", line)
        if row:
            messages.append(re.sub(r"<([^<>]+)>", r"\1", row.group(1)))
    check(messages, f"found no message in {name}'s Messages table")
    return messages


def readme_table_options(readme):
    """Every option word in the first cells of README.md's Options table."""
    part = section(readme.splitlines(), "## Options", lambda l: l.startswith("## "))
    cells = [row.group(1) for row in (re.match(r"\|([^|]*)\|", l) for l in part) if row]
    words = re.findall(OPTION_WORD, "\n".join(cells))
    check(words, "found no option in README.md's Options table")
    return list(dict.fromkeys(words))


def readme_usage_options(readme):
    """Every option word that the velumir command lines in the code blocks
    of README.md's Usage give, each once."""
    part = section(readme.splitlines(), "## Usage", lambda l: l.startswith("## "))
    commands, inside = [], False
    for line in part:
        if line.startswith("```"):
            inside = not inside
        elif inside and re.match(r"(\$ )?velumir ", line):
            commands.append(line)
    words = re.findall(OPTION_WORD, "\n".join(commands))
    check(words, "found no option in the velumir command lines of README.md's Usage")
    return list(dict.fromkeys(words))


def page_options(source):
    """Every option word of the tags of the page's OPTIONS paragraphs, as
    "-r" and "--recursive" of ".BR \\-r ", " \\-\\-recursive"."""
    roff = section(source.splitlines(), ".SH OPTIONS", lambda l: l.startswith(".SH "))
    tags = [roff[i + 1] for i, l in enumerate(roff[:-1]) if l == ".TP"]
    words = [w for t in tags for w in re.findall(OPTION_WORD, t.replace("\\-", "-"))]
    check(len(words) >= len(tags), f"an OPTIONS tag names no option: {tags}")
    return words


def code_block(text, heading, fence, name):
    """The lines of the first code block opened by `fence` under a heading."""
    part = section(text.splitlines(), heading,
                   lambda l: re.match(r"#{1,%d} " % heading.index(" "), l) is not None)
    check(fence in part, f"{name}'s '{heading}' shows no {fence} block")
    block = part[part.index(fence) + 1:]
    check("```" in block, f"{name}'s '{heading}' block is not closed")
    return block[:block.index("```")]


def check_shown(examples, command, name):
    """EXAMPLES holds the lines of a block line for line, under one indent."""
    starts = [i for i, l in enumerate(examples) if l.strip() == command[0]]
    check(starts, f"EXAMPLES does not show the block of {name}: {command[0]}")
    first = examples[starts[0]]
    indent = len(first) - len(first.lstrip())
    shown = [l[indent:] for l in examples[starts[0]:starts[0] + len(command)]]
    check(shown == command,
          f"EXAMPLES shows the block of {name} otherwise:\n" + "\n".join(shown))


def render(page):
    """The page as man shows it at 80 columns, failing on any warning; groff
    with every warning enabled must be silent too. Without man, groff's own
    plain-text rendering stands in."""
    env = dict(os.environ, LC_ALL="C.UTF-8", MANWIDTH="80")
    env.pop("MAN_KEEP_FORMATTING", None)
    commands = []
    if shutil.which("man"):
        commands.append(["man", "--warnings", "-l", "-E", "UTF-8", page])
    if shutil.which("groff"):
        commands.append(["groff", "-man", "-ww", "-Tutf8", "-P", "-cbou", "-rLL=80n", page])
    if not commands:
        skip("neither man nor groff is installed")
    outputs = []
    for command in commands:
        done = run(command, env=env)
        check(done.stderr == "", f"{command[0]} warns:\n{done.stderr}")
        check(done.stdout.strip(), f"{command[0]} rendered nothing")
        outputs.append(done.stdout)
    return outputs[0]


def rendered_heading(line):
    return re.fullmatch(r"[A-Z][A-Z ]*", line)


def section(lines, heading, is_heading):
    """The lines under one heading, up to the next heading."""
    check(heading in lines, f"no section {heading}")
    start = lines.index(heading) + 1
    end = next((i for i in range(start, len(lines)) if is_heading(lines[i])), len(lines))
    return lines[start:end]


def main(page, readme_path, manual_path, version):
    with open(page, encoding="utf-8") as f:
        source = f.read()
    with open(readme_path, encoding="utf-8") as f:
        readme = f.read()
    with open(manual_path, encoding="utf-8") as f:
        manual = f.read()
    tables = {"README.md": table_messages(readme, "README.md"),
              "docs/manual.md": table_messages(manual, "docs/manual.md")}

    title = next((l for l in source.splitlines() if l.startswith(".TH ")), None)
    check(title, "the page has no .TH line")
    fields = shlex.split(title)
    check(len(fields) >= 5 and fields[1] == "VELUMIR" and fields[2] == "1",
          f"the .TH line does not name velumir(1): {title}")
    check(fields[4] == f"velumir {version}",
          f"the .TH line names '{fields[4]}', the program is velumir {version}")

    lines = render(page).splitlines()
    for heading in SECTIONS:
        check(heading in lines, f"the rendered page has no section {heading}")

    # Each message is the tag of a paragraph: alone on its line, or followed
    # by the gap before the paragraph's text when it fits the indent.
    diagnostics = section(lines, "DIAGNOSTICS", rendered_heading)
    tags = [l.lstrip() for l in diagnostics]
    roff = section(source.splitlines(), ".SH DIAGNOSTICS", lambda l: l.startswith(".SH "))
    listed = sum(1 for l in roff if l == ".TP")
    for name, messages in tables.items():
        for message in messages:
            found = any(t == message or t.startswith(message + "  ") for t in tags)
            check(found, f"DIAGNOSTICS does not list the message of {name}: {message}")
        check(listed == len(messages),
              f"DIAGNOSTICS lists {listed} messages, {name}'s table {len(messages)}")

    examples = section(lines, "EXAMPLES", rendered_heading)
    check_shown(examples, code_block(readme, "### A whole library", "```", "README.md"),
                "README.md's 'A whole library'")
    check_shown(examples, code_block(manual, "## A whole library", "```sh", "docs/manual.md"),
                "docs/manual.md's 'A whole library'")

    options = page_options(source)
    wanted = readme_table_options(readme)
    check(sorted(options) == sorted(wanted),
          f"OPTIONS lists {options}, README.md's Options table {wanted}")
    unknown = [w for w in readme_usage_options(readme) if w not in options]
    check(not unknown, f"README.md's Usage gives velumir options that OPTIONS lacks: {unknown}")
    print(f"ok: {listed} messages, {len(options)} option words, "
          f"{len(lines)} lines rendered without warnings")


if __name__ == "__main__":
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    main(*sys.argv[1:])
