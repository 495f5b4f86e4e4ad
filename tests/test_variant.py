"""The build follows the libf2c it is given: against libf2c_i2, built for
16-bit integers, the programs are compiled for them and run as they do with
libf2c; a library whose types fit no declaration of f2c.h stops the
configure step; a character table of any size short of every byte is
mended from the entries that the library has."""

import re
import subprocess

import pytest

from programs import ABORTED, RECORDS, build_anew, configure_anew, first_line, run


@pytest.fixture(scope="module")
def variant_build(facts, tmp_path_factory):
    """The project built against libf2c_i2, in the build's own linkage."""
    build = tmp_path_factory.mktemp("variant") / "build"
    static = "ON" if facts["linkage"] == "static" else "OFF"
    configure = configure_anew(facts, build, f"-DF2C_USE_STATIC_LIBS={static}",
                               f"-DF2C_LIBRARY={facts['f2c_variant_library']}")
    assert configure.returncode == 0, configure.stdout + configure.stderr
    assert "libf2c's integer types: 16-bit, with f2c_i2" in configure.stdout
    build_anew(facts, build)
    return build


@pytest.mark.parametrize("stdin, status, report", [
    (b"1\n", 0, b""),
    (b"abc\n", ABORTED, b"invalid number: incomprehensible list input"),
    (b"", ABORTED, b"list in: end of file"),
], ids=["value", "letters", "no input"])
@pytest.mark.parametrize("name", sorted(RECORDS))
def test_programs_built_for_libf2c_i2_run_as_with_libf2c(
        variant_build, emulator, name, stdin, status, report):
    result = run([*emulator, variant_build / name / name], stdin)
    assert (result.returncode, result.stdout) == (status, RECORDS[name])
    assert first_line(result.stderr) == report


def test_a_library_whose_types_fit_no_declaration_stops_the_configure_step(facts, tmp_path):
    # A flag of 2 bytes and an ftnint of 4: f2c.h declares both 4 bytes wide,
    # or both 2 bytes wide with f2c_i2.
    source = tmp_path / "data.c"
    source.write_text("short f__reading;\nint L_len;\n", encoding="ascii")
    library = tmp_path / "libf2c.a"
    subprocess.run([*facts["c_compiler"], "-c", source, "-o", tmp_path / "data.o"],
                   check=True)
    subprocess.run([facts["ar"], "rc", library, tmp_path / "data.o"], check=True)

    configure = configure_anew(facts, tmp_path / "build", "-DF2C_USE_STATIC_LIBS=ON",
                               f"-DF2C_LIBRARY={library}")
    assert configure.returncode != 0
    message = " ".join(configure.stderr.split())
    assert f"{library} has flag and ftnint 2 and 4 bytes wide (f__reading, L_len)" in message
    assert "declares them 4 and 4 bytes wide, or 2 and 2 with f2c_i2" in message


@pytest.mark.parametrize("size", [129, 200, 257])
def test_the_character_table_is_built_from_the_entries_the_library_has(facts, tmp_path, size):
    # A library that stands in for libf2c as far as the configure step reads
    # one: a character table of that many entries, each its own, and the
    # library's main(), which calls MAIN__.
    table = [index * 7 % 100 + 1 for index in range(size)]
    source = tmp_path / "library.c"
    source.write_text(
        f"char f__ltab[{size}] = {{{', '.join(map(str, table))}}};\n"
        "int f__reading;\nint L_len;\nlong long f__cursor, f__hiwater;\n"
        "void MAIN__(void);\nint main(void) { MAIN__(); return 0; }\n", encoding="ascii")
    library = tmp_path / "libf2c.a"
    subprocess.run([*facts["c_compiler"], "-c", source, "-o", tmp_path / "library.o"],
                   check=True)
    subprocess.run([facts["ar"], "rc", library, tmp_path / "library.o"], check=True)

    build = tmp_path / "build"
    configure = configure_anew(facts, build, "-DF2C_USE_STATIC_LIBS=ON",
                               f"-DF2C_LIBRARY={library}")
    assert configure.returncode == 0, configure.stdout + configure.stderr
    generated = build / "binding" / "character_table.cpp"
    if size == 257:
        assert not generated.exists()
        return
    assert f"libf2c's character table has {size} entries" in configure.stdout
    entries = re.search(r"\{([0-9, ]*)\}", generated.read_text(encoding="ascii")).group(1)
    # Its own entries, then the class of x (entry 0x78 + 1) for every byte past them.
    assert [int(entry) for entry in entries.split(", ")] == table + [table[0x79]] * (257 - size)
