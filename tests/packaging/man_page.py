"""Checks the manual page: it renders without a single warning from man or
groff, carries the program's version, has the usual sections, lists
every message of README.md's Messages table exactly as the program prints
it (and no other) and every option that README.md's Usage shows (and no
other), and shows README.md's library command as it stands there.

usage: man_page.py PAGE README VERSION
"""

import os
import re
import shlex
import shutil
import sys

from support import check, fail, run, skip

SECTIONS = ["NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "EXIT STATUS",
            "DIAGNOSTICS", "FILES", "EXAMPLES", "SEE ALSO"]


def readme_messages(readme):
    """The first cell of every row of the Messages table, placeholders such as
    <name> turned into the bare word the manual page sets in italics."""
    lines = readme.splitlines()
    try:
        start = lines.index("## Messages")
    except ValueError:
        fail("README.md has no '## Messages' section")
    messages = []
    for line in lines[start + 1:]:
        if line.startswith("## "):
            break
        row = re.match(r"\|\s*`([^`]+)`\s*\|", line)
        if row:
            messages.append(re.sub(r"<([^<>]+)>", r"\1", row.group(1)))
    check(messages, "found no message in README.md's Messages table")
    return messages


def readme_options(readme):
    """Every option word in the code blocks of README.md's Usage: those of
    the command lines and those of the usage text, in order, each once."""
    part = section(readme.splitlines(), "## Usage", lambda l: l.startswith("## "))
    code, inside = [], False
    for line in part:
        if line.startswith("```"):
            inside = not inside
        elif inside:
            code.append(line)
    words = re.findall(r"(?<![\w-])--?[a-z][a-z0-9-]*", "\n".join(code))
    check(words, "found no option in README.md's Usage code blocks")
    return list(dict.fromkeys(words))


def page_options(source):
    """The tag of every paragraph in the page's OPTIONS, unescaped."""
    roff = section(source.splitlines(), ".SH OPTIONS", lambda l: l.startswith(".SH "))
    tags = [roff[i + 1] for i, l in enumerate(roff[:-1]) if l == ".TP"]
    return [re.sub(r"^\.[BI]R? ", "", t).replace("\\-", "-") for t in tags]


def readme_library_command(readme):
    """The lines of the shell block in README.md's "A whole library"."""
    lines = readme.splitlines()
    part = section(lines, "## A whole library", lambda l: l.startswith("## "))
    check("```sh" in part, "README.md's 'A whole library' shows no sh block")
    block = part[part.index("```sh") + 1:]
    check("```" in block, "README.md's library command block is not closed")
    return block[:block.index("```")]


def check_library_command(examples, command):
    """EXAMPLES holds the command line for line, under one indent."""
    starts = [i for i, l in enumerate(examples) if l.strip() == command[0]]
    check(starts, f"EXAMPLES does not show README.md's library command: {command[0]}")
    first = examples[starts[0]]
    indent = len(first) - len(first.lstrip())
    shown = [l[indent:] for l in examples[starts[0]:starts[0] + len(command)]]
    check(shown == command,
          "EXAMPLES shows the library command otherwise than README.md:\n"
          + "\n".join(shown))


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


def main(page, readme_path, version):
    with open(page, encoding="utf-8") as f:
        source = f.read()
    with open(readme_path, encoding="utf-8") as f:
        readme = f.read()
    messages = readme_messages(readme)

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
    for message in messages:
        found = any(t == message or t.startswith(message + "  ") for t in tags)
        check(found, f"DIAGNOSTICS does not list the message: {message}")

    examples = section(lines, "EXAMPLES", rendered_heading)
    check_library_command(examples, readme_library_command(readme))

    options = page_options(source)
    wanted = readme_options(readme)
    check(sorted(options) == sorted(wanted),
          f"OPTIONS lists {options}, README.md's Usage shows {wanted}")

    roff = section(source.splitlines(), ".SH DIAGNOSTICS", lambda l: l.startswith(".SH "))
    listed = sum(1 for l in roff if l == ".TP")
    check(listed == len(messages),
          f"DIAGNOSTICS lists {listed} messages, README.md's table {len(messages)}")
    print(f"ok: {len(messages)} messages, {len(options)} options, "
          f"{len(lines)} lines rendered without warnings")


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    main(*sys.argv[1:])
