"""Tests of the nightly library units that the Debian package ships, on the
package that package.deb_build made:

  verify DIR SOURCE   systemd-analyze verify passes on an instance of the
                      service and the timer (for a folder whose name holds
                      a space), and the service's exposure stays low
  run DIR SOURCE      the service's ExecStart, run as systemd runs it (as
                      root, with the unit's capability bounding set and
                      no new privileges, its specifiers and environment
                      filled in) on a small library, as it is and with the
                      drop-in that docs/install-debian.md shows: the
                      sheets are written by the library's owner, a failed
                      album fails the run, every system call passes the
                      unit's filter, and a library that root owns, or
                      whose owner has no account that can be looked up,
                      is refused

DIR holds the .deb; SOURCE is the source tree (its demo album).
"""

import os
import pathlib
import re
import shlex
import shutil
import sys
import tempfile

from support import check, fail, only_package, run, skip, tool

UNITS = "usr/lib/systemd/system"
SERVICE = "velumir-library@.service"
TIMER = "velumir-library@.timer"
# The PATH systemd gives a service.
SYSTEMD_PATH = "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin"
ALBUMS = ["Ann/Road Songs", "Bo"]


def extract(directory, step):
    """The package unpacked into a folder of the step's own (the steps may
    run at once)."""
    root = directory / f"units-{step}-root"
    shutil.rmtree(root, ignore_errors=True)
    run(["dpkg", "-x", only_package(directory, ".deb"), root])
    for name in (SERVICE, TIMER):
        check((root / UNITS / name).is_file(), f"the package has no /{UNITS}/{name}")
    return root


def in_package(root, text):
    """Absolute /usr paths made paths into the unpacked package."""
    return re.sub(r"(?<![\w/])/usr/", f"{root}/usr/", text)


def instance(folder):
    return run(["systemd-escape", "--path", folder]).stdout.strip()


def verify(directory):
    analyze = tool("systemd-analyze")
    root = extract(directory, "verify")
    library = pathlib.Path(tempfile.mkdtemp(prefix="velumir library "))
    try:
        name = instance(library)
        units = directory / "units-verify-instances"
        shutil.rmtree(units, ignore_errors=True)
        units.mkdir()
        paths = []
        for template in (SERVICE, TIMER):
            path = units / template.replace("@.", f"@{name}.")
            path.write_text(in_package(root, (root / UNITS / template).read_text()))
            paths.append(path)
        done = run([analyze, "verify", "--man=no", *paths], checked=False)
        check(done.returncode == 0 and not done.stderr.strip(),
              f"systemd-analyze verify exited with {done.returncode}:\n{done.stderr}")
        done = run([analyze, "security", "--offline=true", "--threshold=30", paths[0]],
                   checked=False)
        level = re.search(r"Overall exposure level for \S+: (\S+)", done.stdout + done.stderr)
        check(done.returncode == 0, f"the service's exposure is above 3.0:\n{done.stdout}")
        print(f"ok: the units verify; the service's exposure level is {level and level.group(1)}")
    finally:
        library.rmdir()


def unit_settings(text):
    """The [Service] settings of a unit: name -> list of values."""
    settings, section = {}, None
    for line in text.splitlines():
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        if line.startswith("["):
            section = line
        elif section == "[Service]":
            key, _, value = line.partition("=")
            settings.setdefault(key, []).append(value)
    return settings


def specifiers(word, name):
    folder = run(["systemd-escape", "--unescape", "--path", name]).stdout.strip()
    known = {"f": folder, "i": name, "%": "%"}
    unknown = set(re.findall(r"%(.)", word)) - set(known)
    check(not unknown, f"the test does not expand the specifiers {unknown} of {word!r}")
    return re.sub(r"%(.)", lambda m: known[m.group(1)], word)


def command(settings, name, environment):
    """ExecStart's words as systemd makes them: specifiers filled in, a word
    that is $NAME split into words at white space, ${NAME} kept one word."""
    check(len(settings.get("ExecStart", [])) == 1, "the service has not one ExecStart")
    words = []
    for word in shlex.split(settings["ExecStart"][0]):
        word = specifiers(word, name)
        whole = re.fullmatch(r"\$(\w+)", word)
        if whole:
            words += environment.get(whole.group(1), "").split()
        else:
            words.append(re.sub(r"\$\{(\w+)\}", lambda m: environment.get(m.group(1), ""), word))
    return words


def as_systemd(settings, words, environment, trace=None):
    """A command line that runs the words with what the unit gives them:
    the bounding set of capabilities, no new privileges, a clean
    environment; with a trace, under strace, which writes its calls there."""
    capabilities = ",".join("+" + c.lower().removeprefix("cap_")
                            for c in " ".join(settings["CapabilityBoundingSet"]).split())
    check(settings.get("NoNewPrivileges") == ["yes"], "the service may gain privileges")
    env = ["env", "-i", f"PATH={SYSTEMD_PATH}", *(f"{k}={v}" for k, v in environment.items())]
    tracer = ["strace", "-f", "-qq", "-o", trace] if trace else []
    return ["setpriv", "--no-new-privs", "--inh-caps=-all", f"--bounding-set=-all,{capabilities}",
            "--", *tracer, *env, *words]


def make_library(library, source, owner, group):
    for album in ALBUMS + ["Broken"]:
        (library / album).mkdir(parents=True)
    for album in ALBUMS:
        for track in (source / "examples/demo").iterdir():
            shutil.copy(track, library / album / track.name)
    (library / "Broken" / "x.mpc").write_bytes(b"no tags here" * 40)
    for path in [library, *library.rglob("*")]:
        os.chown(path, owner, group)


def status_fields(text):
    return {k: v.split() for k, _, v in (l.partition(":") for l in text.splitlines())}


def check_probe(root, settings, library, owner, group, groups):
    """The wrapper's command runs in the library as its owner, with the
    owner's groups and no capability left."""
    wrapper = in_package(root, settings["ExecStart"][0].split()[0])
    probe = as_systemd(settings, [wrapper, library, "sh", "-c", "pwd; cat /proc/self/status"], {})
    lines = run(probe).stdout.split("\n", 1)
    check(lines[0] == str(library), f"the command ran in {lines[0]}, not in {library}")
    status = status_fields(lines[1])
    check(status["Uid"] == [str(owner)] * 4, f"the command ran as uid {status['Uid']}")
    check(status["Gid"] == [str(group)] * 4, f"the command ran as gid {status['Gid']}")
    check(sorted(status["Groups"]) == sorted(groups), f"the command has groups {status['Groups']}")
    for field in ("CapInh", "CapPrm", "CapEff", "CapAmb"):
        check(int(status[field][0], 16) == 0, f"the command kept capabilities: {field} {status[field]}")
    check(status["NoNewPrivs"] == ["1"], "the command may gain privileges")


def run_service(root, settings, library, drop_in, trace=None):
    name = instance(library)
    environment = {}
    for line in settings["Environment"] + drop_in:
        environment.update(w.split("=", 1) for w in shlex.split(specifiers(line, name)))
    words = [in_package(root, w) for w in command(settings, name, environment)]
    done = run(as_systemd(settings, words, environment, trace), checked=False)
    return done.returncode, (done.stdout + done.stderr).splitlines()


def filter_calls(names):
    """The system calls that SystemCallFilter= names allow, groups opened."""
    calls = set()
    for name in names:
        if not name.startswith("@"):
            calls.add(name)
            continue
        listed = run(["systemd-analyze", "syscall-filter", name]).stdout.splitlines()[1:]
        calls |= filter_calls(l.strip() for l in listed if l.strip() and not l.strip().startswith("#"))
    return calls


def check_system_calls(settings, trace):
    """Every system call of the run is one that the service's filter lets
    through: another would fail with EPERM under systemd."""
    if not shutil.which("systemd-analyze"):
        print("systemd-analyze is not installed: the run's system calls are not checked")
        return
    names = " ".join(settings["SystemCallFilter"]).split()
    check(not any(n.startswith("~") for n in names), "the test reads allow lists only")
    calls = set(re.findall(r"^\d+\s+(\w+)\(", trace.read_text(), re.M))
    check(calls, f"strace recorded no call in {trace}")
    outside = calls - filter_calls(names)
    check(not outside, f"the run makes system calls that the service's filter refuses: {outside}")


def check_sheets(library, sheet_names, reference, owner, group):
    for album in ALBUMS:
        sheet = library / album / sheet_names(album)
        check(sheet.is_file(), f"the run wrote no {sheet}")
        info = sheet.stat()
        check((info.st_uid, info.st_gid) == (owner, group),
              f"{sheet} belongs to {info.st_uid}:{info.st_gid}, not {owner}:{group}")
        check(sheet.read_bytes() == reference, f"{sheet} is not the sheet velumir writes there")


# (extra Environment= of a drop-in, the name each album's sheet gets): as
# docs/install-debian.md writes them, '%' as "%%", a value with spaces in
# quotes.
DROP_INS = [
    ([], lambda album: "album.cue"),
    (['VELUMIR_SHEET={folder}.cue "VELUMIR_OPTIONS=--pattern --utf8"'],
     lambda album: pathlib.PurePath(album).name + ".cue"),
    (["VELUMIR_SHEET=100%%.cue"], lambda album: "100%.cue"),
    (['"VELUMIR_SHEET={folder} live.cue" VELUMIR_OPTIONS=--pattern'],
     lambda album: pathlib.PurePath(album).name + " live.cue"),
]


def check_failed_runs(root, settings, library, reference, owner, group):
    """With a broken album the run fails, and the others get their sheets."""
    for drop_in, sheet_names in DROP_INS:
        status, lines = run_service(root, settings, library, drop_in)
        print("\n".join(lines))
        check(status == 255, f"a run with a broken album exited with {status}, not 255")
        # Quiet, with a summary: the journal gets the failure and one line.
        summary = re.compile(rf"\d+ folders, {len(ALBUMS) + 1} albums: {len(ALBUMS)} written, "
                             r"0 unchanged, 1 failed, in \d+\.\d s")
        check(len(lines) == 2 and lines[0] == "Broken: Failed to read tags from 'x.mpc'"
              and summary.fullmatch(lines[1]), f"the run printed {lines}")
        check_sheets(library, sheet_names, reference, owner, group)


# A uid that has no account here (checked in run_units).
UNKNOWN = 4242
# Libraries refused: (owner, group, what the refusal says). Root's, and
# those of an owner whose groups cannot be known, which would be run with
# the library's group, root's among them.
REFUSED = [
    (0, 0, "root owns it"),
    (UNKNOWN, 0, "has no account that can be looked up"),
    (UNKNOWN, 4343, "has no account that can be looked up"),
]


def check_refused(root, settings, library):
    for sheet in library.rglob("*.cue"):
        sheet.unlink()
    for owner, group, message in REFUSED:
        os.chown(library, owner, group)
        status, lines = run_service(root, settings, library, [])
        check(status != 0 and any(message in l for l in lines),
              f"a library of {owner}:{group} was not refused: {status} {lines}")
        check(not list(library.rglob("*.cue")), "a refused run wrote sheets")


def check_runs(root, source, settings, reference, owner, library_group, group, groups):
    library = pathlib.Path(tempfile.mkdtemp(prefix="velumir library "))
    trace = library.with_name(library.name + ".strace")
    try:
        library.chmod(0o755)
        make_library(library, source, owner, library_group)
        check_probe(root, settings, library, owner, group, groups)
        check_failed_runs(root, settings, library, reference, owner, group)
        shutil.rmtree(library / "Broken")
        traced = trace if shutil.which("strace") else None
        status, lines = run_service(root, settings, library, [], traced)
        check(status == 0, f"a run over good albums exited with {status}: {lines}")
        if traced:
            check_system_calls(settings, trace)
        check_refused(root, settings, library)
    finally:
        shutil.rmtree(library)
        trace.unlink(missing_ok=True)


def reference_sheet(root, source, directory):
    album = directory / "units-reference"
    shutil.rmtree(album, ignore_errors=True)
    shutil.copytree(source / "examples/demo", album)
    run([root / "usr/bin/velumir", "album.cue"], cwd=album, env={"PATH": SYSTEMD_PATH})
    return (album / "album.cue").read_bytes()


def run_units(directory, source):
    if os.geteuid() != 0:
        skip("the service's run is tested as root, which systemd starts it as")
    tool("setpriv")
    tool("systemd-escape")
    root = extract(directory, "run")
    settings = unit_settings((root / UNITS / SERVICE).read_text())
    reference = reference_sheet(root, source, directory)
    nobody = run(["getent", "passwd", "nobody"]).stdout.split(":")
    check(run(["getent", "passwd", str(UNKNOWN)], checked=False).returncode != 0,
          f"uid {UNKNOWN} is a user here; the test needs one the system does not know")
    # The owner's own groups, whatever the library's group.
    check_runs(root, source, settings, reference, int(nobody[2]), 0, int(nobody[3]), [nobody[3]])
    print("ok: the service writes the library's sheets as its owner, and refuses root's and "
          "an owner's with no account")


def main(argv):
    if len(argv) != 3:
        sys.exit(__doc__)
    step, directory, source = argv
    directory, source = pathlib.Path(directory), pathlib.Path(source)
    if step == "verify":
        verify(directory)
    elif step == "run":
        run_units(directory, source)
    else:
        fail(f"unknown step: {step}")


if __name__ == "__main__":
    main(sys.argv[1:])
