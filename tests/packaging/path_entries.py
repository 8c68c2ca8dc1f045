"""The installation's entry on PATH, under Wine: where the user edited
PATH, named the folder already, or deleted a copy by hand."""

import shutil

from support import check
from wine_prefix import assert_same_state

USER_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\velumir"
SEED = r"%USERPROFILE%\bin;C:\x"


def check_path(prefix, expected):
    found = prefix.value(r"HKCU\Environment", "Path")
    check(found == expected, f"the user's PATH is {found}, expected {expected}")
    print(f"ok: PATH {found}")


def set_path(prefix, value):
    prefix.run("reg", "add", r"HKCU\Environment", "/v", "Path", "/t", "REG_EXPAND_SZ",
               "/d", value, "/f")


def test_made_path_edited(prefix, installer, folder):
    """A PATH the installer made, with an entry of the user's put in front:
    uninstalling leaves the user's entry alone."""
    prefix.run("reg", "delete", r"HKCU\Environment", "/v", "Path", "/f", checked=False)
    before = prefix.state()
    installer.install()
    set_path(prefix, f"C:\\mine;{folder}")
    installer.uninstall(folder)
    check_path(prefix, ("REG_EXPAND_SZ", "C:\\mine"))
    prefix.run("reg", "delete", r"HKCU\Environment", "/v", "Path", "/f")
    assert_same_state(before, prefix.state(), "uninstalled where PATH was made and edited")
    print("ok: uninstalled from a PATH made by the install and edited since")


def test_spellings(prefix, installer, folder):
    """PATH that names the folder already, spelled otherwise: the install
    adds no second entry, and the uninstall leaves the user's."""
    for spelling in (folder.upper() + "\\", r"%LOCALAPPDATA%\Programs\velumir"):
        set_path(prefix, f"{SEED};{spelling}")
        before = prefix.state()
        installer.install()
        check_path(prefix, ("REG_EXPAND_SZ", f"{SEED};{spelling}"))
        installer.uninstall(folder)
        assert_same_state(before, prefix.state(), f"uninstalled where PATH held {spelling}")
    print(f"ok: PATH naming {folder} otherwise gets no second entry")


def test_copy_deleted(prefix, installer, folder):
    """An installation whose folder was deleted by hand: installed again
    elsewhere, its PATH entry goes, and the new one's uninstall leaves PATH
    as it was before both."""
    set_path(prefix, SEED)
    installer.install()
    shutil.rmtree(prefix.unix_path(folder))
    other = r"C:\New\velumir"
    installer.install(f"/D={other}")
    check_path(prefix, ("REG_EXPAND_SZ", f"{SEED};{other}"))
    installer.uninstall(other)
    check_path(prefix, ("REG_EXPAND_SZ", SEED))
    check(prefix.value(USER_KEY, "InstallLocation") is None,
          "the installation's key is left after uninstalling")
    print(f"ok: a copy deleted by hand leaves no entry on PATH once installed in {other}")
