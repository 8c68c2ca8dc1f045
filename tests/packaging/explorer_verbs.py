"""The Explorer verbs of an installation, run under Wine as Explorer runs
them: each verb's command read from the registry, the folder put in for
%V, started by the test's RUNNER, with what the console shows and the
sheets written checked."""

import os
import pathlib
import shutil
import sys
import time

from support import check

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "e2e"))
os.environ.setdefault("VELUMIR_BIN", "velumir.exe")  # the harness asks for one
from harness import populate, track_file  # noqa: E402

CLASSES = r"HKCU\Software\Classes"
PATTERN = "{folder|album}.cue"
SUCCEEDED = "velumir succeeded. Press any key to close."
FAILED = "velumir failed (exit status -1). Press any key to close."
# The library: folder -> tracks (name, title); names beyond code page 1252.
LIBRARY = "Библиотека"
ALBUMS = {"Ωμέγα": [("01 Alpha.mpc", "Alpha"), ("02 Beta.mpc", "Beta")],
          "東京/Live": [("01 日本.mpc", "日本")]}
# Albums beside the library whose names a command interpreter would expand.
PERCENT_ALBUMS = ["Hits 100%OS%", "50% off"]


def album_files():
    files = {}
    for folder, tracks in ALBUMS.items():
        for number, (name, title) in enumerate(tracks, 1):
            files[f"{LIBRARY}/{folder}/{name}"] = track_file(
                title=title, artist="Ann", album=folder, track=str(number))
    return files


def windows_path(path):
    return "Z:" + str(path).replace("/", "\\")


def verb_commands(prefix):
    """The command of each verb, by key, as Explorer reads it."""
    commands = {}
    for where in ("Directory", r"Directory\Background", "Drive"):
        for verb, title in (("sheet", "Write CUE sheet"),
                            ("library", "Write CUE sheets for all albums below")):
            key = rf"{CLASSES}\{where}\shell\velumir.{verb}"
            found = prefix.value(key)
            check(found == ("REG_SZ", title), f"{key} is {found}")
            kind, command = prefix.value(key + r"\command")
            check(kind == "REG_SZ" and "%V" in command, f"{key}\\command is {command}")
            commands[(where, verb)] = command
    return commands


def run_verb(prefix, runner, command, folder, key=b"\r\n"):
    """A verb's command line run as Explorer runs it on `folder` (a path,
    or a Windows name as it is); returns its status and the console's
    lines."""
    line = command.replace("%V", folder if isinstance(folder, str) else windows_path(folder))
    status, out = prefix.run(runner, env={"VELUMIR_COMMAND_LINE": line}, stdin=key,
                             checked=False)
    return status, out.decode("cp1252").replace("\r\n", "\n").split("\n")[:-1]


def check_verbs(prefix, runner, program, scratch):
    commands = verb_commands(prefix)
    library = scratch / "verbs" / LIBRARY
    reference = scratch / "plain" / LIBRARY
    shutil.rmtree(scratch / "verbs", ignore_errors=True)
    shutil.rmtree(scratch / "plain", ignore_errors=True)
    populate(scratch / "verbs", album_files())
    populate(scratch / "plain", album_files())
    # (verb, where, folder, status, console lines, the sheets it writes)
    one = library / "Ωμέγα"
    done_one = ["Done.", "", SUCCEEDED]
    done_all = ["?????: Done.", "??\\Live: Done.", "", SUCCEEDED]
    sheets_all = ["Ωμέγα/Ωμέγα.cue", "東京/Live/Live.cue"]
    cases = [
        ("sheet", "Directory", one, 0, done_one, ["Ωμέγα/Ωμέγα.cue"]),
        ("sheet", r"Directory\Background", one, 0, done_one, ["Ωμέγα/Ωμέγα.cue"]),
        ("sheet", "Directory", library, 255, ["No Musepack files.", "", FAILED], []),
        ("library", "Directory", library, 0, done_all, sheets_all),
        ("library", r"Directory\Background", library, 0, done_all, sheets_all),
    ]
    for verb, where, folder, status, lines, sheets in cases:
        for sheet in library.rglob("*.cue"):
            sheet.unlink()
        found = run_verb(prefix, runner, commands[(where, verb)], folder)
        check(found == (status, lines),
              f"{where} {verb} on {folder.name}: {found}, expected {(status, lines)}")
        made = sorted(p.relative_to(library).as_posix() for p in library.rglob("*.cue"))
        check(made == sheets, f"{where} {verb}: sheets {made}, expected {sheets}")
        print(f"ok: {where}\\shell\\velumir.{verb} on {folder.name}: {lines}")
    check_sheets(prefix, program, reference, library)
    check_drive_roots(prefix, runner, commands, library, done_all, sheets_all)
    check_waits(prefix, runner, commands[("Directory", "sheet")], one)
    check_percent_albums(prefix, runner, scratch)


def check_drive_roots(prefix, runner, commands, library, done_all, sheets_all):
    """Each verb at the root of a drive, which Explorer gives as "R:\\": on
    an album (R:), whose sheet has no folder to be named after, and on a
    library (S:)."""
    drives = {"r:": library / "Ωμέγα", "s:": library}
    for name, target in drives.items():
        link = prefix.directory / "dosdevices" / name
        link.unlink(missing_ok=True)
        link.symlink_to(target)
    cases = {"sheet": ("R:\\", ["Done.", "", SUCCEEDED], ["Ωμέγα/album.cue"]),
             "library": ("S:\\", done_all, sheets_all)}
    try:
        for (where, verb), command in sorted(commands.items()):
            root, lines, sheets = cases[verb]
            for sheet in library.rglob("*.cue"):
                sheet.unlink()
            found = run_verb(prefix, runner, command, root)
            made = sorted(p.relative_to(library).as_posix() for p in library.rglob("*.cue"))
            check(found == (0, lines) and made == sheets,
                  f"{where} {verb} on {root}: {found}, sheets {made}, expected {lines}, {sheets}")
            print(f"ok: {where}\\shell\\velumir.{verb} on {root}: {lines}")
    finally:
        for name in drives:
            (prefix.directory / "dosdevices" / name).unlink()


def check_percent_albums(prefix, runner, scratch):
    """Each verb on folders with "%" in their names writes the sheet named
    after the folder; run from where the verbs are installed now."""
    albums = scratch / "percent"
    shutil.rmtree(albums, ignore_errors=True)
    populate(albums, {f"{name}/01 A.mpc": track_file(title="A", artist="Ann", album="Hits",
                                                      track="1") for name in PERCENT_ALBUMS})
    targets = {"sheet": [(albums / n, [f"{n}/{n}.cue"]) for n in PERCENT_ALBUMS],
               "library": [(albums, sorted(f"{n}/{n}.cue" for n in PERCENT_ALBUMS))]}
    for (where, verb), command in sorted(verb_commands(prefix).items()):
        for folder, expected in targets[verb]:
            for sheet in albums.rglob("*.cue"):
                sheet.unlink()
            found = run_verb(prefix, runner, command, folder)
            made = sorted(p.relative_to(albums).as_posix() for p in albums.rglob("*.cue"))
            check(found[0] == 0 and found[1][-1] == SUCCEEDED and made == expected,
                  f"{where} {verb} on {folder.name}: {found}, sheets {made}")
    print(f"ok: the verbs on {', '.join(PERCENT_ALBUMS)}")


def check_sheets(prefix, program, reference, library):
    """The verbs' sheets are byte for byte those of plain runs of velumir."""
    for folder in ALBUMS:
        prefix.run(program, "--pattern", PATTERN, cwd=reference / folder)
    for sheet in sorted(library.rglob("*.cue")):
        plain = reference / sheet.relative_to(library)
        check(plain.is_file() and plain.read_bytes() == sheet.read_bytes(),
              f"{sheet} differs from the plain run's {plain}")
    print("ok: the verbs' sheets are those of plain runs")


def check_waits(prefix, runner, command, folder):
    """The console stays until a key is pressed."""
    line = command.replace("%V", windows_path(folder))
    process = prefix.start(runner, env={"VELUMIR_COMMAND_LINE": line})
    time.sleep(3)
    check(process.poll() is None, "the verb's console closed without a key pressed")
    out, _ = process.communicate(b"x\r\n", timeout=60)
    check(process.returncode == 0 and SUCCEEDED.encode() in out,
          f"after a key the verb ended with {process.returncode}: {out}")
    print("ok: the verb's console waits for a key")
