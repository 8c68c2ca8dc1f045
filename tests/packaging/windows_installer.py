"""The Windows installer, run under Wine in a prefix of the test's own:
  windows_installer.py INSTALLER RUNNER WINE SCRATCH SOURCE VERSION -- MAKENSIS...

INSTALLER is the installer the build made, RUNNER the program that starts a
verb's command line as Explorer does, SCRATCH an emptied folder of the
test's own (its prefix and albums), MAKENSIS the command that made the
installer, run again with a higher version for an upgrade.

It installs silently for the current user, first where the user has no
PATH of their own (also with an entry of the user's put in front since),
where PATH becomes as long as an NSIS string or longer, far longer too,
where PATH names the folder already, spelled otherwise, over a copy
deleted by hand, in the folders it takes and those it refuses
(install_folders.py), in a folder with the user's own files,
then where PATH holds a REG_EXPAND_SZ value, and checks:
PATH and the Explorer verbs read back with `reg query`, the Apps & features
entry, the files, `velumir --version` in a new console, each verb's command
line run on albums whose folder names lie outside code page 1252 (the
sheets, byte for byte those of a plain run, and what the console shows),
a second install of the same build and an upgrade that change nothing more,
an upgrade and an uninstall refused while a verb's console is open,
an install in another folder that uninstalls the first, and an uninstall
that leaves the files, keys and PATH as they were; then once more for all
users.
"""

import pathlib
import re
import sys
import time

from explorer_verbs import CLASSES, check_percent_albums, check_verbs
from install_folders import test_folder_names, test_users_files
from path_entries import (SEED, USER_KEY, check_path, set_path, test_copy_deleted,
                          test_made_path_edited, test_spellings)
from support import check, fail, run
from wine_prefix import Prefix, assert_same_state

MACHINE_KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\velumir"
SYSTEM_ENVIRONMENT = r"HKLM\System\CurrentControlSet\Control\Session Manager\Environment"
# PATHs longer than NSIS's strings hold (1023 characters): 1299 characters,
# and 19499, the length of machine-wide PATHs that have gathered much.
LONG_PATHS = [";".join(f"C:\\tools\\{n:03}" for n in range(100)),
              ";".join(f"C:\\tools\\{n:04}" for n in range(1500))]
NSIS_STRING = 1023
FILES = ["LICENSE", "README.md", "uninstall.exe", "velumir-explorer.exe", "velumir.exe"]


class Installer:
    def __init__(self, prefix, path):
        self.prefix = prefix
        self.path = path

    def install(self, *args, checked=True):
        return self.prefix.run(self.path, "/S", *args, checked=checked)[0]

    def uninstall(self, folder):
        """Uninstalls, and waits for the uninstall to end: the uninstaller
        started goes on in a copy of itself under TEMP (~nsu*.tmp), and a
        console started by that copy removes it once it has ended. Nothing
        of them is then left in TEMP."""
        temp = self.prefix.unix_path(self.prefix.variable("TEMP"))
        there = set(temp.iterdir())
        self.prefix.run(f"{folder}\\uninstall.exe", "/S")
        self.prefix.wait_until(
            lambda: not any("\\~nsu" in line for line in self.prefix.command_lines()),
            f"the uninstaller of {folder} to end")
        left = sorted(p.name for p in set(temp.iterdir()) - there)
        check(not left, f"the uninstaller of {folder} ended, leaving {left} in TEMP")


def check_entry(prefix, folder, version):
    expected = {"DisplayName": "velumir", "DisplayVersion": version,
                "Publisher": "the velumir developers", "InstallLocation": folder,
                "UninstallString": f'"{folder}\\uninstall.exe"',
                "QuietUninstallString": f'"{folder}\\uninstall.exe" /S',
                "HelpLink": f"{folder}\\README.md"}
    for name, data in expected.items():
        found = prefix.value(USER_KEY, name)
        check(found == ("REG_SZ", data), f"{name} of {USER_KEY} is {found}, expected {data}")
    print(f"ok: Apps & features: velumir {version}")


def check_files(prefix, folder, source, version):
    unix = prefix.unix_path(folder)
    names = sorted(p.name for p in unix.iterdir())
    check(names == FILES, f"{folder} holds {names}, expected {FILES}")
    for name in ("README.md", "LICENSE"):
        check((unix / name).read_bytes() == (source / name).read_bytes(),
              f"the installed {name} differs from the repository's")
    for program in ("velumir.exe", "velumir-explorer.exe"):
        exe = (unix / program).read_bytes()
        # Each string of the resource: its key, padded to 32 bits, its value.
        for key, value in (("FileVersion", version), ("ProductVersion", version),
                           ("ProductName", "velumir"), ("OriginalFilename", program)):
            entry = re.escape(f"{key}\0".encode("utf-16-le")) + b"(?:\0\0)?" + re.escape(
                f"{value}\0".encode("utf-16-le"))
            check(re.search(entry, exe), f"{program} has no {key} {value} in its version resource")
        check(re.search(rb"longPathAware>\s*true<", exe), f"{program}'s manifest is not long-path aware")
    print(f"ok: {folder} holds {', '.join(names)}")


def higher_version(version):
    major, minor, patch = version.split(".")
    return f"{major}.{minor}.{int(patch) + 1}"


def make_upgrade(makensis, scratch, version):
    """The installer again, with a higher version."""
    newer = higher_version(version)
    output = scratch / f"velumir-{newer}-win64-setup.exe"
    replaced = {"VERSION": newer, "VERSION4": f"{newer}.0", "OUTFILE": str(output)}
    command = [re.sub(r"^-D(VERSION4?|OUTFILE)=.*$",
                      lambda m: f"-D{m[1]}={replaced[m[1]]}", part) for part in makensis]
    run(command)
    return output, newer


def main(argv):
    if len(argv) < 8 or argv[6] != "--":
        fail(f"unknown arguments: {argv}\n{__doc__}")
    installer, runner, wine, scratch, source, version = argv[:6]
    makensis = argv[7:]
    scratch, source = pathlib.Path(scratch), pathlib.Path(source)
    prefix = Prefix(wine, scratch / "prefix")
    prefix.make()
    try:
        test_install(prefix, Installer(prefix, installer), runner, scratch, source, version,
                     makensis)
    finally:
        prefix.stop()


def test_install(prefix, installer, runner, scratch, source, version, makensis):
    folder = prefix.variable("LOCALAPPDATA") + r"\Programs\velumir"
    # Windows always has the user's classes key (UsrClass.dat); a new Wine
    # prefix makes it when first written.
    prefix.run("reg", "add", CLASSES, "/f")
    # Where the user has no PATH of their own, the entry is the whole value,
    # and uninstalling removes the value; a PATH of any length gets the
    # entry, such as one that becomes just what an NSIS string holds, or
    # one character more.
    fits = "C:\\" + "t" * (NSIS_STRING - len(folder) - 4)
    for seed in (None, fits, fits + "t", *LONG_PATHS):
        if seed:
            set_path(prefix, seed)
        before = prefix.state()
        installer.install()
        check_path(prefix, ("REG_EXPAND_SZ", f"{seed};{folder}" if seed else folder))
        installer.uninstall(folder)
        assert_same_state(before, prefix.state(), f"uninstalled where PATH was {seed}")
        print(f"ok: uninstalled, PATH of {len(seed or '')} characters as it was")
    test_made_path_edited(prefix, installer, folder)
    test_spellings(prefix, installer, folder)
    test_copy_deleted(prefix, installer, folder)
    test_folder_names(prefix, installer)
    test_users_files(prefix, installer)

    set_path(prefix, SEED)
    before = prefix.state()
    installer.install()
    check_path(prefix, ("REG_EXPAND_SZ", f"{SEED};{folder}"))
    check_entry(prefix, folder, version)
    check_files(prefix, folder, source, version)
    shown = prefix.run("cmd", "/c", "velumir", "--version")[1].decode().splitlines()
    check(shown == [f"velumir v{version}"], f"velumir --version in a new console: {shown}")
    print(f"ok: a new console runs {shown[0]}")
    check_verbs(prefix, runner, f"{folder}\\velumir.exe", scratch)

    installed = prefix.state()
    installer.install()
    assert_same_state(installed, prefix.state(), "installed the same version again")
    print("ok: installing the same version again changes nothing")
    newer, newer_version = make_upgrade(makensis, scratch, version)
    test_in_use(prefix, runner, Installer(prefix, str(newer)), folder)
    Installer(prefix, str(newer)).install()
    check_path(prefix, ("REG_EXPAND_SZ", f"{SEED};{folder}"))
    check_entry(prefix, folder, newer_version)
    # Again in another folder: the first installation is uninstalled.
    other = r"C:\else%where\velumir"
    Installer(prefix, str(newer)).install(f"/D={other}")
    check(not prefix.unix_path(folder).exists(), f"{folder} is left after installing in {other}")
    check_path(prefix, ("REG_EXPAND_SZ", f"{SEED};{other}"))
    check_entry(prefix, other, newer_version)
    print(f"ok: installed again in {other}, the installation in {folder} removed")
    check_percent_albums(prefix, runner, scratch)
    installer.uninstall(other)
    assert_same_state(before, prefix.state(), "uninstalled")
    print("ok: uninstalled, files, keys and PATH as before")
    test_all_users(prefix, installer, version)


def test_in_use(prefix, runner, newer, folder):
    """With a verb's console open, its program runs, and can be neither
    replaced nor removed: an upgrade is refused with exit status 32, and
    an uninstall is refused too, both changing nothing."""
    line = f'"{folder}\\velumir-explorer.exe" one "C:\\nowhere"'
    console = prefix.start(runner, env={"VELUMIR_COMMAND_LINE": line})
    try:
        time.sleep(3)
        check(console.poll() is None, "the verb's console closed by itself")
        before = prefix.state()
        status = newer.install(checked=False)
        check(status == 32, f"upgrading with a verb's console open: exit status {status}")
        assert_same_state(before, prefix.state(), "upgraded with a verb's console open")
        Installer(prefix, None).uninstall(folder)
        assert_same_state(before, prefix.state(), "uninstalled with a verb's console open")
    finally:
        console.communicate(b"x\r\n", timeout=60)
    print("ok: with a verb's console open, an upgrade and an uninstall change nothing")


def test_all_users(prefix, installer, version):
    """For all users (Wine's user is an administrator): Program Files, the
    system's PATH and the keys of HKLM, and nothing of them left after."""
    folder = prefix.variable("ProgramFiles") + r"\velumir"
    system_path = prefix.value(SYSTEM_ENVIRONMENT, "Path")
    before = prefix.state()
    installer.install("/ALLUSERS")
    found = prefix.value(SYSTEM_ENVIRONMENT, "Path")
    check(found == (system_path[0], f"{system_path[1]};{folder}"),
          f"the system's PATH is {found}, was {system_path}")
    check(prefix.value(MACHINE_KEY, "DisplayVersion") == ("REG_SZ", version),
          f"{MACHINE_KEY} holds no DisplayVersion {version}")
    verb = r"HKLM\Software\Classes\Directory\shell\velumir.sheet\command"
    found = prefix.value(verb)
    check(f'"{folder}\\velumir-explorer.exe" one' in found[1], f"{verb} is {found}")
    installer.uninstall(folder)
    assert_same_state(before, prefix.state(), "uninstalled for all users")
    print(f"ok: installed for all users in {folder} and uninstalled")


if __name__ == "__main__":
    main(sys.argv[1:])
