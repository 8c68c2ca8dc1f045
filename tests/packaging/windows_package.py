"""Tests of the Windows build:

  imports EXE OBJDUMP
      the program imports only Windows system DLLs: the C++ and GCC
      run-times and the threads library are linked in, not needed beside it
  zip CONFIG DIR VERSION SOURCE CPACK [EMULATOR...]
      cpack -G ZIP into DIR (emptied first) makes one .zip, named as the
      installer is (velumir-VERSION-win64.zip), that holds exactly
      velumir.exe, README.md and LICENSE at its root; the program from the
      archive prints its usage (run through EMULATOR, Wine, when given)
"""

import pathlib
import re
import sys
import zipfile

from support import check, fail, make_package, run

# DLLs that every Windows system has; anything else would have to be shipped
# beside velumir.exe.
SYSTEM_DLLS = {
    "kernel32.dll", "msvcrt.dll", "ucrtbase.dll", "ntdll.dll", "user32.dll",
    "advapi32.dll", "shell32.dll", "ole32.dll", "oleaut32.dll", "shlwapi.dll",
    "ws2_32.dll", "bcrypt.dll", "crypt32.dll", "secur32.dll", "version.dll",
}
ZIP_ENTRIES = ["LICENSE", "README.md", "velumir.exe"]


def is_system_dll(name):
    name = name.lower()
    return name in SYSTEM_DLLS or name.startswith(("api-ms-win-", "ext-ms-win-"))


def imports(exe, objdump):
    headers = run([objdump, "-p", exe]).stdout
    dlls = re.findall(r"^\s*DLL Name:\s*(\S+)\s*$", headers, re.M)
    print("imports: " + ", ".join(dlls))
    check(any(d.lower() == "kernel32.dll" for d in dlls),
          f"found no import of KERNEL32.dll in {exe}: objdump's output was not understood")
    foreign = [d for d in dlls if not is_system_dll(d)]
    check(not foreign, f"{exe} needs DLLs that Windows does not have: {', '.join(foreign)}")
    print(f"ok: {len(dlls)} DLLs imported, all of them Windows' own")


def zip_package(config, directory, version, source, cpack, emulator):
    directory = pathlib.Path(directory)
    source = pathlib.Path(source)
    archive = make_package(cpack, config, "ZIP", directory, ".zip")
    # Named as the installer is, but for "-setup.exe", as Scoop's manifests
    # find it beside the installer.
    check(archive.name == f"velumir-{version}-win64.zip", f"the zip is named {archive.name}")
    with zipfile.ZipFile(archive) as z:
        names = sorted(i.filename for i in z.infolist() if not i.is_dir())
        print(f"{archive.name}: {', '.join(names)}")
        check(names == ZIP_ENTRIES, f"{archive.name} holds {names}, expected {ZIP_ENTRIES}")
        for name in ("README.md", "LICENSE"):
            check(z.read(name) == (source / name).read_bytes(),
                  f"{name} in {archive.name} differs from the repository's")
        unpacked = directory / "unpacked"
        z.extractall(unpacked)
    if emulator:
        usage = run([*emulator, unpacked / "velumir.exe"]).stdout.splitlines()
        check(usage[:1] == [f"velumir v{version}"],
              f"velumir.exe from the archive printed {usage}")
    print(f"ok: {archive.name}")


def main(argv):
    if len(argv) == 3 and argv[0] == "imports":
        imports(argv[1], argv[2])
    elif len(argv) >= 6 and argv[0] == "zip":
        zip_package(*argv[1:6], argv[6:])
    else:
        fail(f"unknown step or arguments: {argv}\n{__doc__}")


if __name__ == "__main__":
    main(sys.argv[1:])
