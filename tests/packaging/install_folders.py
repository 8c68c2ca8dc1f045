"""The folders the Windows installer takes with /D=, and those it refuses
before anything is written, under Wine."""

from support import check
from wine_prefix import assert_same_state

# The longest install folder: the longest name of an installed file,
# ...\velumir-explorer.exe, fits in MAX_PATH (260) with its closing NUL.
FOLDER_LIMIT = 260 - 1 - len("\\velumir-explorer.exe")
# Refused: (folder, the exit status of a silent install).
REFUSED = [
    (r"C:\Hits%OS%\velumir", 123),  # a REG_EXPAND_SZ PATH would expand %OS%
    (r"C:\a;b\velumir", 123),  # PATH would hold "C:\a" and "b\velumir"
    (r"b\velumir", 161),  # relative to whatever folder is current
    (r"\\server\share\velumir", 161),
    ("C:\\", 161),
]


def installs(prefix, installer, folder):
    """Installs in folder: velumir runs from a new console."""
    installer.install(f"/D={folder}")
    shown = prefix.run("cmd", "/c", "velumir", "--version")[1].decode().splitlines()
    check(len(shown) == 1 and shown[0].startswith("velumir v"),
          f"velumir --version, installed in {folder}: {shown}")


def test_folder_names(prefix, installer):
    """An install folder is taken up to the longest in which Windows starts
    the installed files, also several levels below what is there (all of
    them removed at uninstall), and refused beyond it, or where PATH would
    read it otherwise, or where it is not a drive's folder named in full,
    with nothing written."""
    before = prefix.state()
    longest = "C:\\" + "f" * (FOLDER_LIMIT - 3)
    for folder in (longest, r"C:\L1\L2\L3\velumir"):
        installs(prefix, installer, folder)
        installer.uninstall(folder)
        assert_same_state(before, prefix.state(), f"uninstalled from {folder}")
    # One '%' is taken, as the install in another folder shows.
    for refused, expected in ((longest + "f", 206), *REFUSED):
        status = installer.install(f"/D={refused}", checked=False)
        check(status == expected, f"installing in {refused}: exit status {status}")
        assert_same_state(before, prefix.state(), f"refused {refused}")
    print(f"ok: a folder of {len(longest)} characters installs, and C:\\L1\\L2\\L3\\velumir; "
          f"refused: one more character, {', '.join(f for f, _ in REFUSED)}")


def test_users_files(prefix, installer):
    """A folder that holds the user's own README.md and LICENSE: they stay
    as they are, also at uninstall. One that holds a program of the
    user's of the same name as velumir's is refused."""
    folder = r"C:\mine"
    unix = prefix.unix_path(folder)
    unix.mkdir()
    mine = {"README.md": b"my notes\n", "LICENSE": b"mine\n"}
    for name, data in mine.items():
        (unix / name).write_bytes(data)
    before = prefix.state()
    installs(prefix, installer, folder)
    installer.install(f"/D={folder}")
    for name, data in mine.items():
        check((unix / name).read_bytes() == data, f"the user's {name} was replaced")
    installer.uninstall(folder)
    assert_same_state(before, prefix.state(), f"uninstalled from {folder} with the user's files")
    (unix / "velumir.exe").write_bytes(b"mine\n")
    before = prefix.state()
    status = installer.install(f"/D={folder}", checked=False)
    check(status == 80, f"installing over the user's velumir.exe: exit status {status}")
    assert_same_state(before, prefix.state(), "refused a folder with the user's velumir.exe")
    for path in unix.iterdir():
        path.unlink()
    unix.rmdir()
    print(f"ok: the user's files in {folder} stay; a velumir.exe of the user's is refused")
