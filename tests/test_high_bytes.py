"""Bytes above 127 in the input: wherever the read classifies one, it is a
character that starts no number and continues none, as the letter x in its
place, on every run. libf2c's own character table covers bytes up to 127
only; the programs' read gives it the letter x for each byte past it."""

import pytest

from programs import library_report, run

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


@pytest.mark.parametrize("byte", HIGH_BYTES, ids=lambda byte: f"{byte:#04x}")
@pytest.mark.parametrize("place", PLACES.values(), ids=PLACES.keys())
def test_a_byte_above_127_ends_the_run_as_the_letter_x(program, place, byte):
    _, command, _ = program

    def outcome(character):
        result = run(command, place % character + b"\n")
        return result.returncode, result.stdout, library_report(result.stderr)

    as_x = outcome(b"x")
    assert [outcome(bytes([byte])) for _ in range(RUNS)] == [as_x] * RUNS
