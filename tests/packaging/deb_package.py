"""Tests of the Debian package, in three steps that share one directory:

  build   CONFIG DIR VERSION CPACK   cpack -G DEB into DIR, emptied first
  install CONFIG DIR VERSION SOURCE  the package's metadata, files and
                                     maintainer scripts; the
                                     program it installs, run on a copy of
                                     the demo album
  lintian CONFIG DIR VERSION         lintian finds no error, and nothing of
                                     the hardening flags or the maintainer
                                     scripts (skipped when lintian is
                                     missing)
"""

import gzip
import os
import pathlib
import re
import shutil
import sys

from support import check, fail, make_package, only_package, run, tool

EXPECTED_FILES = [
    "./usr/bin/velumir",
    "./usr/share/man/man1/velumir.1.gz",
    "./usr/share/doc/velumir/README.md",
    "./usr/share/doc/velumir/changelog.gz",
    "./usr/share/doc/velumir/copyright",
    "./usr/libexec/velumir/velumir-library",
    "./usr/lib/systemd/system/velumir-library@.service",
    "./usr/lib/systemd/system/velumir-library@.timer",
    "./usr/share/bash-completion/completions/velumir",
    "./usr/share/zsh/vendor-completions/_velumir",
    "./usr/share/fish/vendor_completions.d/velumir.fish",
]
PROGRAMS = ["./usr/bin/velumir", "./usr/libexec/velumir/velumir-library"]
# Each completion as the package installs it, and its source.
COMPLETIONS = {
    "usr/share/bash-completion/completions/velumir": "packaging/completions/velumir.bash",
    "usr/share/zsh/vendor-completions/_velumir": "packaging/completions/_velumir",
    "usr/share/fish/vendor_completions.d/velumir.fish": "packaging/completions/velumir.fish",
}


def architecture():
    tool("dpkg")
    return run(["dpkg", "--print-architecture"]).stdout.strip()


def package(directory, version):
    deb = only_package(directory, ".deb")
    expected = f"velumir_{version}_{architecture()}.deb"
    check(deb.name == expected, f"the package is {deb.name}, expected {expected}")
    return deb


def control_fields(deb):
    """The control file's fields; continuation lines stay in their field."""
    fields, name = {}, None
    for line in run(["dpkg-deb", "--field", deb]).stdout.splitlines():
        if line.startswith(" ") and name:
            fields[name] += "\n" + line
        else:
            name, _, value = line.partition(":")
            fields[name] = value.strip()
    return fields


def check_control(deb, version):
    info = run(["dpkg-deb", "--info", deb]).stdout
    print(info)
    fields = control_fields(deb)
    wanted = {"Package": "velumir", "Version": version, "Architecture": architecture(),
              "Section": "sound", "Priority": "optional"}
    for name, value in wanted.items():
        check(fields.get(name) == value,
              f"control field {name} is {fields.get(name)!r}, expected {value!r}")
    check(re.fullmatch(r"[^<>]+ <[^<>@\s]+@[^<>\s]+>", fields.get("Maintainer", "")),
          f"Maintainer is not 'Name <address>': {fields.get('Maintainer')!r}")
    check(re.search(r"(^|, )libc6 ", fields.get("Depends", "")),
          f"Depends lacks the C library (shlibdeps): {fields.get('Depends')!r}")
    synopsis, *long_part = fields.get("Description", "").split("\n")
    check(synopsis and len(synopsis) <= 80 and not synopsis.endswith("."),
          f"Description's synopsis is not one short phrase: {synopsis!r}")
    check(len(long_part) >= 2, "Description has no long part")
    check(long_part[0].strip() != synopsis, "the long description repeats the synopsis")
    for line in long_part:
        check(line.startswith(" ") and len(line) <= 80 and line.strip(),
              f"malformed line in the long description: {line!r}")


def check_contents(deb):
    listing = run(["dpkg-deb", "--contents", deb]).stdout.splitlines()
    entries = {}
    for line in listing:
        mode, owner, _size, _date, _time, path = line.split(None, 5)
        check(owner == "root/root", f"{path} is owned by {owner}")
        check(path.startswith("./usr/"), f"{path} is outside /usr")
        entries[path] = mode
    for path in EXPECTED_FILES:
        check(path in entries, f"the package does not install {path}")
    for path in EXPECTED_FILES:
        mode = "-rwxr-xr-x" if path in PROGRAMS else "-rw-r--r--"
        check(entries[path] == mode, f"{path} has mode {entries[path]}, not {mode}")


def check_shell_and_units(root, source):
    """The completions are the sources', and the service starts programs
    that the package installs."""
    for installed, original in COMPLETIONS.items():
        check((root / installed).read_bytes() == (source / original).read_bytes(),
              f"/{installed} is not {original}")
    service = (root / "usr/lib/systemd/system/velumir-library@.service").read_text()
    starts = re.findall(r"^ExecStart=(.*)$", service, re.M)
    check(len(starts) == 1, f"the service has {len(starts)} ExecStart lines")
    programs = [w for w in starts[0].split() if w.startswith("/")]
    check(sorted(programs) == sorted(p[1:] for p in PROGRAMS), f"the service starts {programs}")


def check_gzip(path, original):
    """Compressed as Debian wants (no name, no time stamp) and whole."""
    data = path.read_bytes()
    check(data[:2] == b"\x1f\x8b", f"{path} is not gzip data")
    check(not data[3] & 0x08, f"{path} records a file name (use gzip -n)")
    check(data[4:8] == b"\0\0\0\0", f"{path} records a time stamp (use gzip -n)")
    check(gzip.decompress(data) == original.read_bytes(), f"{path} differs from {original}")


def album_files(directory):
    """The demo's Musepack files as the program lists them: *.mpc, else *.mp+,
    regular and not hidden."""
    for suffix in (".mpc", ".mp+"):
        names = [p.name for p in directory.iterdir()
                 if p.name.lower().endswith(suffix) and p.is_file()
                 and not p.name.startswith(".")]
        if names:
            return sorted(names)
    return []


def check_demo(program, source, scratch):
    demo = source / "examples" / "demo"
    check(demo.is_dir(), f"there is no demo album in {demo}")
    album = scratch / "demo"
    shutil.copytree(demo, album, symlinks=True)
    files = album_files(album)
    check(files, f"the demo album in {demo} holds no Musepack file")

    done = run([program, "demo.cue"], cwd=album, text=False)
    check(done.stdout == b"Done.\n", f"the installed program printed {done.stdout!r}")
    sheet = (album / "demo.cue").read_bytes()
    print(sheet.decode(errors="replace"))
    tracks = re.findall(rb"^  TRACK (\d+) AUDIO$", sheet, re.M)
    check(len(tracks) == len(files),
          f"the sheet has {len(tracks)} TRACK lines for {len(files)} files")
    check([int(t) for t in tracks] == list(range(1, len(files) + 1)),
          f"the sheet's tracks are numbered {tracks}")
    named = sorted(n.decode() for n in re.findall(rb'^FILE "(.*)" WAVE$', sheet, re.M))
    check(named == files, f"the sheet names {named}, the album holds {files}")


# Links in /etc/systemd/system: the timers of libraries that were turned
# on, which removing the package turns off, and others', which it leaves.
TIMER_LINKS = ["timers.target.wants/velumir-library@srv-music.timer",
               "timers.target.wants/velumir-library@srv-my\\x20music.timer"]
OTHER_LINKS = ["timers.target.wants/apt-daily.timer",
               "timers.target.wants/other-library@srv-music.timer"]


def check_maintainer_scripts(deb, directory):
    """postinst and postrm reload systemd; prerm, on removal, turns off the
    timers that were turned on, in the root that dpkg names, and leaves
    every other link, and all of them on an upgrade."""
    control = directory / "control"
    shutil.rmtree(control, ignore_errors=True)
    run(["dpkg-deb", "--control", deb, control])
    for name in ("postinst", "postrm"):
        check("daemon-reload" in (control / name).read_text(), f"{name} does not reload systemd")
    fake = directory / "dpkg-root"
    units = fake / "etc/systemd/system"
    for action, left in (("upgrade", TIMER_LINKS + OTHER_LINKS), ("remove", OTHER_LINKS)):
        shutil.rmtree(fake, ignore_errors=True)
        for link in TIMER_LINKS + OTHER_LINKS:
            (units / link).parent.mkdir(parents=True, exist_ok=True)
            (units / link).symlink_to("/usr/lib/systemd/system/" + link.split("/")[-1])
        run(["sh", control / "prerm", action], env={**os.environ, "DPKG_ROOT": str(fake)})
        found = sorted(p.relative_to(units).as_posix() for p in units.rglob("*") if p.is_symlink())
        check(found == sorted(left), f"after prerm {action} the links are {found}")
    print("ok: the maintainer scripts reload systemd and turn off the timers on removal")


def install(directory, version, source):
    source = pathlib.Path(source)
    tool("dpkg-deb")
    deb = package(directory, version)
    check_control(deb, version)
    check_contents(deb)
    check_maintainer_scripts(deb, directory)

    root = directory / "root"
    shutil.rmtree(root, ignore_errors=True)
    run(["dpkg", "-x", deb, root])
    docs = root / "usr/share/doc/velumir"
    check_gzip(root / "usr/share/man/man1/velumir.1.gz", source / "docs/velumir.1")
    check_shell_and_units(root, source)
    check((docs / "copyright").read_bytes() == (source / "LICENSE").read_bytes(),
          "the copyright file is not the licence")
    changelog = gzip.decompress((docs / "changelog.gz").read_bytes()).decode()
    check(changelog.startswith(f"velumir ({version}) "),
          f"the change log's latest entry is not version {version}")

    program = root / "usr/bin/velumir"
    usage = run([program]).stdout.splitlines()
    check(usage[:1] == [f"velumir v{version}"], f"the installed program's usage: {usage}")
    scratch = directory / "scratch"
    shutil.rmtree(scratch, ignore_errors=True)
    scratch.mkdir()
    check_demo(program, source, scratch)
    print("ok: the package installs a working velumir")


# Tags that lintian shows as information, and that the package must not
# get: the program built without Debian's hardening flags.
HARDENING_TAGS = ["hardening-no-bindnow", "hardening-no-fortify-functions",
                  "hardening-no-relro", "hardening-no-pie"]


def lintian(directory, version):
    lintian_path = tool("lintian")
    deb = package(directory, version)
    done = run([lintian_path, "--display-info", "--tag-display-limit", "0", deb], checked=False)
    print(done.stdout + done.stderr)
    errors = [l for l in done.stdout.splitlines() if l.startswith("E:")]
    check(not errors, f"lintian reports {len(errors)} error(s)")
    check(done.returncode == 0, f"lintian exited with {done.returncode}")
    tagged = [l for l in done.stdout.splitlines()
              if any(t in l.split() for t in HARDENING_TAGS)
              or re.search(r"maintainer-script|\b(postinst|prerm|postrm)\b", l)]
    check(not tagged, "lintian tags the hardening or the maintainer scripts:\n" + "\n".join(tagged))
    warnings = [l for l in done.stdout.splitlines() if l.startswith("W:")]
    print(f"ok: lintian reports no error, {len(warnings)} warning(s)")


def main(argv):
    if len(argv) < 4:
        sys.exit(__doc__)
    step, _config, directory, version, *rest = argv
    directory = pathlib.Path(directory)
    if step == "build" and len(rest) == 1:
        tool("dpkg-deb")
        tool("dpkg-shlibdeps")  # cpack reads the dependencies with it
        deb = make_package(rest[0], _config, "DEB", directory, ".deb")
        package(directory, version)
        print(f"ok: made {deb.name}")
    elif step == "install" and len(rest) == 1:
        install(directory, version, rest[0])
    elif step == "lintian" and not rest:
        lintian(directory, version)
    else:
        fail(f"unknown step or arguments: {argv}")


if __name__ == "__main__":
    main(sys.argv[1:])
