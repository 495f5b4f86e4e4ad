"""Bytes above 127 in the input: wherever the read classifies one, it is a
character that starts no number and continues none, as the letter x in its
place, on every run. libf2c's own character table covers bytes up to 127
only; the programs then bring one that covers every byte, whose entries
that the library has must be its own."""

import glob
import io
import subprocess

import pytest
from elftools.elf.elffile import ELFFile
from elftools.elf.sections import SymbolTableSection

from programs import TARGETS, library_report, run

# Where the read classifies a character: "%s" stands for it.
PLACES = {
    "first character": b"%s",
    "after blanks": b"   %s",
    "after a sign": b"-%s",
    "after digits": b"12%s",
    "after a point": b"1.%s",
    "after the exponent letter": b"1e%s",
    "after the exponent's sign": b"1e+%s",
    "after exponent digits": b"1e5%s",
    "after a repetition count": b"2*%s",
}
HIGH_BYTES = [0x80, 0xA9, 0xC3, 0xFF]

# A byte past the end of the library's table meets whatever lies after it,
# which changes from run to run: each byte is tried several times.
RUNS = 5

TABLE = "f__ltab"
WHOLE_TABLE = 256 + 1  # an entry for each byte, and one for the end of file


@pytest.mark.parametrize("byte", HIGH_BYTES, ids=lambda byte: f"{byte:#04x}")
@pytest.mark.parametrize("place", PLACES.values(), ids=PLACES.keys())
def test_a_byte_above_127_ends_the_run_as_the_letter_x(program, place, byte):
    _, command, _ = program

    def outcome(character):
        result = run(command, place % character + b"\n")
        return result.returncode, result.stdout, library_report(result.stderr)

    as_x = outcome(b"x")
    assert [outcome(bytes([byte])) for _ in range(RUNS)] == [as_x] * RUNS


def character_table(elf):
    """The bytes of the character table that an ELF file defines, or None."""
    for section in elf.iter_sections():
        if not isinstance(section, SymbolTableSection):
            continue
        for symbol in section.get_symbol_by_name(TABLE) or []:
            if symbol["st_shndx"] != "SHN_UNDEF":
                data = elf.get_section(symbol["st_shndx"])
                start = symbol["st_value"] - data["sh_addr"]
                return data.data()[start:start + symbol["st_size"]]
    return None


def archive_table(archive):
    """The character table of the member of a static library that defines it."""
    members = subprocess.run(["ar", "t", archive], capture_output=True, check=True).stdout
    for member in members.split():
        contents = subprocess.run(["ar", "p", archive, member], capture_output=True,
                                  check=True).stdout
        if contents.startswith(b"\x7fELF"):
            table = character_table(ELFFile(io.BytesIO(contents)))
            if table is not None:
                return table
    return None


def same_target(first, second):
    """Whether two ELF files are built for the same machine and word size."""
    return all(first.header[field] == second.header[field] for field in ("e_machine", "e_ident"))


@pytest.fixture
def tables(facts, executable):
    """The character table of the executable and that of the library it
    runs with: the build's, or the target's libf2c, installed here or
    unpacked for a package of another architecture."""
    if facts.get("system") == "Windows":
        pytest.skip("PE/COFF: the library's own table stays, and the programs' read gives it "
                    "x for the bytes past it, as the runs above check")
    with open(executable, "rb") as file:
        program = ELFFile(file)
        ours = character_table(program)
        library = facts.get("f2c_library")
        if library and library.endswith(".a"):
            return ours, archive_table(library)
        candidates = [library] if library else [
            *glob.glob("/usr/lib/*/libf2c.so.2"),
            *glob.glob(f"{TARGETS}/{facts.get('architecture')}/root/usr/lib/*/libf2c.so.2")]
        for candidate in candidates:
            with open(candidate, "rb") as shared:
                elf = ELFFile(shared)
                if same_target(program, elf):
                    return ours, character_table(elf)
    pytest.fail(f"no libf2c for {executable} among {candidates}")
    return None


def test_the_table_is_the_librarys_with_every_byte_above_127_as_x(facts, tables):
    ours, library = tables
    assert library is not None, f"libf2c defines no {TABLE}"
    narrow = len(library) < WHOLE_TABLE
    if "character_table_mended" in facts:
        assert facts["character_table_mended"] == narrow
    if not narrow:
        assert ours in (None, library), "the library's whole table is replaced"
        return
    assert ours is not None, "the library's table is not replaced"
    assert len(ours) == WHOLE_TABLE
    assert ours[:len(library)] == library
    class_of_x = library[ord("x") + 1]
    assert ours[len(library):] == bytes([class_of_x]) * (WHOLE_TABLE - len(library))
