"""The executables are linked the way the build mode says: libf2c shared or
static, or everything static (position-independent where the C library can
start such an executable); started by libf2c's main() or by ours; with our
definitions of libf2c's file offsets exactly where the library's are too
narrow. Those of another architecture load the C library of Debian's own
packages for it, as its users have it."""

import os
import re
import shlex

import pytest

from programs import SELF_CONTAINED, needed, readelf, run


def test_libf2c_linked_as_asked(facts, executable):
    linkage = facts["linkage"]
    libraries = needed(executable)
    if linkage in SELF_CONTAINED:
        assert libraries == []
        assert "INTERP" not in readelf("--program-headers", executable)
    else:
        assert any(name.startswith("libf2c.so") for name in libraries) == (linkage == "shared")


def test_started_by_the_entry_asked_for(build_fact, executable):
    own = build_fact("entry") == "own"
    symbols = readelf("--syms", executable)
    # Our entry's signal handler is a local symbol of the executable.
    assert bool(re.search(r"\bon_signal\b", symbols)) == own


OFFSETS = ("f__cursor", "f__hiwater")


def offset_widths(path, *tables):
    """The sizes of the file offsets as a file defines them."""
    widths = {}
    for line in readelf(*tables, path).splitlines():
        fields = line.split()
        # Num: Value Size Type Bind Vis Ndx Name
        if len(fields) == 8 and fields[7] in OFFSETS and fields[6] != "UND":
            widths[fields[7]] = int(fields[2], 0)
    return widths


def test_file_offsets_mended_exactly_where_the_library_needs_it(build_fact, executable):
    library = build_fact("f2c_library")
    tables = ["--syms"] if library.endswith(".a") else ["--dyn-syms"]
    narrow = any(width < 8 for width in offset_widths(library, *tables).values())
    assert build_fact("offsets_mended") == narrow
    symbols = readelf("--syms", executable)
    assert bool(re.search(r"\bFILE\b.*\boffsets\.cpp$", symbols, re.MULTILINE)) == narrow
    # The definitions that the running library uses: the executable's, or
    # else the shared library's own.
    widths = offset_widths(executable, "--syms") or offset_widths(library, *tables)
    assert widths == dict.fromkeys(OFFSETS, 8)


def test_another_architecture_loads_the_c_library_of_its_debian_packages(
        facts, emulator, executable):
    if not emulator:
        pytest.skip("the programs run on this machine's own C library")
    if facts["linkage"] in SELF_CONTAINED:
        pytest.skip("a static executable holds its C library")
    # The command that script/setup ARCH writes ends with the target's
    # dynamic loader and the library path of Debian's packages for it, which
    # it unpacked: the loader lists what it loads for the program, and runs
    # nothing.
    if emulator[-2:-1] != ["--library-path"]:
        pytest.skip(f"the programs run by {shlex.join(emulator)}, which names no dynamic "
                    "loader and library path of the target's (script/setup ARCH writes one)")
    unpacked = [os.path.realpath(path) + os.sep for path in emulator[-1].split(":")]
    result = run([*emulator, "--list", executable])
    loaded = dict(re.findall(rb"^\s*(\S+) => (\S+)", result.stdout, re.MULTILINE))
    assert result.returncode == 0 and b"libc.so.6" in loaded, result.stdout
    c_library = os.path.realpath(loaded[b"libc.so.6"].decode())
    assert c_library.startswith(tuple(unpacked)), c_library
