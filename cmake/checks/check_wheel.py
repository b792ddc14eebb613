"""Checks what a wheel holds beside the module: the bundled library without
its symbol table, the project's LICENSE as it stands, and the package's
README as the long description.
python3 check_wheel.py WHEEL_FOLDER LICENSE README"""

import glob
import os
import struct
import sys
import zipfile


def symbol_tables(library: bytes) -> list:
    """What is left of the static symbol table: ELF sections of that kind,
    or the PE file's COFF symbols."""
    if library[:4] == b"\x7fELF":
        # 64-bit little-endian ELF: the section headers and their names.
        shoff, = struct.unpack_from("<Q", library, 0x28)
        entsize, count, names = struct.unpack_from("<HHH", library, 0x3A)
        sections = [struct.unpack_from("<IIQQQQ", library, shoff + index * entsize) for index in range(count)]
        strings = sections[names][4]
        found = []
        for name, kind, *_ in sections:
            label = library[strings + name:library.index(b"\0", strings + name)].decode()
            if kind == 2 or label.startswith(".debug"):  # SHT_SYMTAB
                found.append(label)
        return found
    if library[:2] == b"MZ":
        header, = struct.unpack_from("<I", library, 0x3C)
        symbols, count = struct.unpack_from("<II", library, header + 4 + 8)
        return ["%d COFF symbols" % count] if symbols or count else []
    raise SystemExit("not a library this check knows")


def main(folder: str, license_path: str, readme_path: str) -> None:
    wheels = glob.glob(os.path.join(folder, "*.whl"))
    if len(wheels) != 1:
        raise SystemExit("expected one wheel in %s, found %s" % (folder, wheels))
    problems = []
    with zipfile.ZipFile(wheels[0]) as wheel:
        names = wheel.namelist()
        libraries = [name for name in names if os.path.basename(name).startswith(("libtokenfile.so", "tokenfile.dll"))]
        if not libraries:
            problems.append("no library inside")
        for name in libraries:
            left = symbol_tables(wheel.read(name))
            if left:
                problems.append("%s is not stripped: %s" % (name, ", ".join(left)))
        licences = [name for name in names if ".dist-info/" in name and os.path.basename(name) == "LICENSE"]
        with open(license_path, "rb") as license_file:
            if [wheel.read(name) for name in licences] != [license_file.read()]:
                problems.append("the dist-info does not hold the project's LICENSE: %s" % licences)
        metadata = [name for name in names if name.endswith(".dist-info/METADATA")]
        text = wheel.read(metadata[0]).decode("utf-8")
        with open(readme_path, encoding="utf-8") as readme:
            description = readme.read()
        if "Description-Content-Type: text/markdown" not in text or description.strip() not in text:
            problems.append("the metadata lacks the README as its long description")
    if problems:
        raise SystemExit("%s:\n  %s" % (wheels[0], "\n  ".join(problems)))
    print("%s: the library stripped, LICENSE and the description inside" % os.path.basename(wheels[0]))


if __name__ == "__main__":
    main(*sys.argv[1:])
