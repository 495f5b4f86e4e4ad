"""The build follows the libf2c it is given: against libf2c_i2, built for
16-bit integers, the programs are compiled for them and run as they do with
libf2c; a library whose types fit no declaration of f2c.h stops the
configure step; for a character table of any size short of every byte, the
read gives the library x for each byte past it."""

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


@pytest.mark.parametrize("size, message", [
    (121, "libf2c's character table classifies 120 bytes, too few to classify even the "
          "letter x, which the bytes past them are read as"),
    (129, "libf2c's character table classifies 128 bytes: "
          "the programs' read gives it x for each byte past them"),
    (200, "libf2c's character table classifies 199 bytes: "
          "the programs' read gives it x for each byte past them"),
    (257, None),
], ids=lambda value: str(value) if isinstance(value, int) else None)
def test_the_read_gives_x_for_the_bytes_past_any_table_short_of_every_byte(
        facts, tmp_path, size, message):
    # A library that stands in for libf2c as far as the configure step reads
    # one: a character table of that many entries, and the library's main(),
    # which calls MAIN__.
    source = tmp_path / "library.c"
    source.write_text(
        f"char f__ltab[{size}] = {{1}};\n"
        "int f__reading;\nint L_len;\nlong long f__cursor, f__hiwater;\n"
        "void MAIN__(void);\nint main(void) { MAIN__(); return 0; }\n", encoding="ascii")
    library = tmp_path / "libf2c.a"
    subprocess.run([*facts["c_compiler"], "-c", source, "-o", tmp_path / "library.o"],
                   check=True)
    subprocess.run([facts["ar"], "rc", library, tmp_path / "library.o"], check=True)

    configure = configure_anew(facts, tmp_path / "build", "-DF2C_USE_STATIC_LIBS=ON",
                               f"-DF2C_LIBRARY={library}")
    output = " ".join((configure.stdout + configure.stderr).split())
    assert configure.returncode == (1 if size <= 121 else 0), output
    if message is None:
        assert "character table classifies" not in output
    else:
        assert message in output
