"""What the package tests share: running tools, failing and skipping, and
making a package with cpack into a fresh directory."""

import pathlib
import re
import shutil
import subprocess
import sys

SKIP = 77  # the tests' SKIP_RETURN_CODE


def fail(message):
    print(f"FAIL: {message}", flush=True)
    sys.exit(1)


def skip(message):
    print(f"SKIP: {message}", flush=True)
    sys.exit(SKIP)


def check(condition, message):
    if not condition:
        fail(message)


def run(command, *, cwd=None, env=None, text=True, checked=True):
    """Runs a command and returns the finished process (stdout and stderr
    captured); when checked, a non-zero exit fails the test."""
    printable = " ".join(str(part) for part in command)
    print(f"$ {printable}", flush=True)
    done = subprocess.run([str(part) for part in command], cwd=cwd, env=env,
                          capture_output=True, text=text)
    if checked and done.returncode != 0:
        out = done.stdout if text else done.stdout.decode(errors="replace")
        err = done.stderr if text else done.stderr.decode(errors="replace")
        fail(f"{printable} exited with {done.returncode}\n{out}{err}")
    return done


def tool(name):
    """The path of a tool on PATH, or a skip when it is missing."""
    path = shutil.which(name)
    if path is None:
        skip(f"{name} is not installed")
    return path


def make_package(cpack, config, generator, directory, suffix):
    """Runs cpack with one generator into an emptied directory and returns
    the one package file it made there."""
    directory = pathlib.Path(directory)
    shutil.rmtree(directory, ignore_errors=True)
    directory.mkdir(parents=True)
    run([cpack, "-G", generator, "--config", config, "-B", directory])
    return only_package(directory, suffix)


def only_package(directory, suffix):
    """The one file ending in suffix at the top of directory."""
    found = sorted(pathlib.Path(directory).glob(f"*{suffix}"))
    check(len(found) == 1,
          f"expected one *{suffix} in {directory}, found {[p.name for p in found]}")
    return found[0]


def help_lines(program):
    """What `program --help` prints after the usage text's first three
    lines: a line per option, and the lines that go on an option's."""
    return run([program, "--help"]).stdout.splitlines()[3:]


def help_options(program):
    """The option words of `program --help`, as a shell offers them: each
    short one, and each long one with '=' where it takes a value."""
    words = []
    for line in help_lines(program):
        head = line.split(" : ", 1)[0]
        words += [w + v if w.startswith("--") else w
                  for w, v in re.findall(r"(?<![\w-])(--?[A-Za-z][\w-]*)(=?)", head)]
    check("--recursive" in words and "-f" in words, f"velumir --help lists the options {words}")
    return words


def help_fields(program):
    """The fields of a pattern that `program --help` lists."""
    fields = [f for line in help_lines(program) if "fields:" in line
              for f in re.findall(r"\{([a-z]+)\}", line)]
    check(fields, "velumir --help lists no field of a pattern")
    return fields
