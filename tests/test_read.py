"""The one value read from standard input, and every way the read can end."""

import pytest

import programs
from programs import ABORTED, L_R_OVERFLOW, first_line, run

# Inputs after which the run ends normally: status 0, the record, nothing else.
ACCEPTED = {
    "value and newline": b"1\n",
    "value without newline": b"1",
    "empty and blank lines first": b"\n\n   \t \n\n1\n",
    "blanks and tabs around the value": b" \t 1 \t\n",
    "only a comma": b",\n",
    "only a slash": b"/\n",
    "number then words": b"2.5 and then words\n",
    "number run into letters": b"12abc\n",
    "later lines are never read": b"1\nnot a number\n",
    "signed, with D exponent": b"-3.5D+02\n",
    "lower-case e exponent": b"+.25e-1\n",
    "exponent introduced by its sign": b"6.02+23\n",
    "integer digits only": b"0000000000000000000000000000000000000000007\n",
}

# Inputs that end the run inside the library: its report, then an abort.
REJECTED = {
    "no input at all": (b"", b"list in: end of file"),
    "only empty lines": (b"\n\n \t\n", b"list in: end of file"),
    "letters": (b"abc\n", b"invalid number: incomprehensible list input"),
    # Where lines end with CR LF (Windows), it is an empty line.
    "only a carriage return": (b"\r\n", b"invalid number: incomprehensible list input"),
    "a second sign": (b"+-1\n", b"invalid number: incomprehensible list input"),
}


@pytest.mark.parametrize("stdin", ACCEPTED.values(), ids=ACCEPTED.keys())
def test_a_value_ends_the_wait(program, stdin):
    _, command, record = program
    result = run(command, stdin)
    assert (result.returncode, result.stdout, result.stderr) == (0, record, b"")


@pytest.mark.parametrize("stdin, report", REJECTED.values(), ids=REJECTED.keys())
def test_unreadable_input_gets_the_library_report(program, stdin, report):
    _, command, record = program
    if stdin == programs.LINE_END:
        report = b"list in: end of file"
    result = run(command, stdin)
    assert result.returncode == ABORTED
    assert result.stdout == record
    assert first_line(result.stderr) == report
    assert b"apparent state: unit 5 " in result.stderr
    assert b"lately reading" in result.stderr


@pytest.mark.parametrize("args", [["1"], ["-h"], ["--help"], ["a", "b", "c"], [""]])
def test_arguments_change_nothing(program, args):
    _, command, record = program
    assert run(command, b"abc\n", args).stderr == run(command, b"abc\n").stderr
    result = run(command, b"1\n", args)
    assert (result.returncode, result.stdout, result.stderr) == (0, record, b"")


def test_the_value_of_the_librarys_known_fault(program, facts, known_library_fault):
    """A value that reaches the library's known fault (L_R_OVERFLOW): a
    library built with the sanitizers shows it, and nothing else; on the
    builds that ship, the byte falls into padding, and the run ends as for
    any value."""
    _, command, record = program
    result = run(command, L_R_OVERFLOW)
    if facts.get("f2c_sanitized"):
        assert known_library_fault(result), (
            "the library's read no longer writes past its buffer for this value: a fixed "
            "libf2c? Then this case goes, and so does its entry in docs/reports.md")
    else:
        assert (result.returncode, result.stdout, result.stderr) == (0, record, b"")
