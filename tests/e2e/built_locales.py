"""Locales that the test run builds once (tests/build_locales.sh, the list in
tests/locales.txt), whether or not the system has them installed: the 8-bit
sets of the Linux tests, and under Wine the locales whose ANSI code pages
the Windows tests need (Wine takes the code page from LC_ALL, and maps file
names through the locale's character set, which must therefore be there).

CTest builds them before the first test that needs them and names their
directory in VELUMIR_LOCPATH. A module run by hand without it builds them
once for its process."""
import atexit
import functools
import os
import pathlib
import shutil
import subprocess
import tempfile

_BUILD = pathlib.Path(__file__).resolve().parent.parent / "build_locales.sh"


@functools.lru_cache(maxsize=None)
def locale_directory():
    """The directory of the built locales, for LOCPATH."""
    built = os.environ.get("VELUMIR_LOCPATH")
    if not built:
        built = tempfile.mkdtemp(prefix="velumir-locales-")
        atexit.register(shutil.rmtree, built)
        subprocess.run(["sh", str(_BUILD), built], check=True)
    # Runs start in directories of their own.
    return os.path.abspath(built)


def built_locale(test, source, charmap):
    """The environment of the built locale `source`.`charmap` (en_US
    ISO-8859-1, say), whether or not the system has it. Wine takes its ANSI
    code page from it, and maps file names through its character set."""
    name = f"{source}.{charmap}"
    env = {"LC_ALL": name, "LOCPATH": locale_directory()}
    found = subprocess.run(["locale", "charmap"], text=True,
                           env={**os.environ, **env},
                           stdout=subprocess.PIPE).stdout.strip()
    test.assertEqual(found, charmap, f"{name} is not among the built locales "
                     f"in {env['LOCPATH']} (tests/locales.txt)")
    return env


def latin1_locale(test):
    """The environment of the built ISO-8859-1 locale."""
    return built_locale(test, "en_US", "ISO-8859-1")
