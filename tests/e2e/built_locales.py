"""Locales that localedef builds for a test, whether or not the system has
them installed: the 8-bit sets of the Linux tests, and under Wine the
locales whose ANSI code pages the Windows tests need (Wine takes the code
page from LC_ALL, and maps file names through the locale's character set,
which must therefore be there)."""
import os
import shutil
import subprocess
import tempfile


def built_locale(test, source, charmap):
    """The environment of the locale `source`.`charmap` (en_US ISO-8859-1,
    say), built by localedef for `test`, whether or not the system has it.
    Wine takes its ANSI code page from it, and maps file names through its
    character set."""
    built = tempfile.mkdtemp(prefix="velumir-locale-")
    test.addCleanup(shutil.rmtree, built)
    name = f"{source}.{charmap}"
    # A path, not a bare name, which would go into the system's archive.
    subprocess.run(["localedef", "-c", "-i", source, "-f", charmap,
                    f"./{name}"], cwd=built,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    env = {"LC_ALL": name, "LOCPATH": built}
    found = subprocess.run(["locale", "charmap"], text=True,
                           env={**os.environ, **env},
                           stdout=subprocess.PIPE).stdout.strip()
    test.assertEqual(found, charmap, "localedef (Debian package locales) "
                     f"could not build {name}")
    return env


def latin1_locale(test):
    """The environment of an ISO-8859-1 locale built for `test`."""
    return built_locale(test, "en_US", "ISO-8859-1")
