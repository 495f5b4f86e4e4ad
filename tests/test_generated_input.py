"""Generated standard input: whatever it holds, the run ends in a defined way."""

import re

from hypothesis import given, strategies as st

from programs import ABORTED, first_line, run

# The list-input reports of the library: end of file, or a place (such as
# "invalid number" or "exponent field") and the one message for bad input.
LIST_INPUT_REPORT = re.compile(rb"list in: end of file|[a-z ]+: incomprehensible list input")

# Up to and past the 40 significant digits that the library keeps.
digits = st.one_of(st.from_regex(rb"\A[0-9]{1,25}\Z"), st.from_regex(rb"\A[1-9]{38,45}\Z"))
sign = st.sampled_from([b"", b"+", b"-"])
# The library takes exponents below 100000000; larger ones get its
# "exponent field" report. The fraction's digits are counted into it.
exponent_digits = st.one_of(st.from_regex(rb"\A[0-9]{1,8}\Z"),
                            st.from_regex(rb"\A9999999[0-9]\Z"))
exponent = st.tuples(st.sampled_from([b"e", b"E", b"d", b"D", b""]), sign, exponent_digits).map(
    lambda parts: parts[0] + parts[1] + parts[2] if parts[0] or parts[1] else b"")
mantissa = st.one_of(
    digits,
    st.tuples(digits, st.just(b"."), st.one_of(st.just(b""), digits)).map(b"".join),
    st.tuples(st.just(b"."), digits).map(b"".join))
numbers = st.tuples(sign, mantissa, exponent).map(b"".join)

pieces = st.one_of(
    numbers,
    st.sampled_from([b",", b"/", b" ", b"\t", b"\n", b"\r", b"\r\n", b"*"]),
    st.from_regex(rb"\A[a-zA-Z]{1,8}\Z"),
    st.integers(1, 5000).map(lambda n: b" " * n),   # long blank runs
    st.binary(max_size=8),                          # anything at all
)
inputs = st.lists(pieces, max_size=12).map(b"".join)


@given(stdin=inputs)
def test_any_input_ends_with_status_0_or_a_list_input_report(program, known_library_fault,
                                                             stdin):
    _, command, record = program
    result = run(command, stdin)
    if known_library_fault(result):
        return
    assert result.stdout == record
    if result.returncode == 0:
        assert result.stderr == b""
    else:
        assert result.returncode == ABORTED, f"ended with {result.returncode}"
        assert LIST_INPUT_REPORT.fullmatch(first_line(result.stderr)), result.stderr


@given(number=numbers, rest=st.binary(max_size=20).filter(lambda b: b"\n" not in b))
def test_a_number_and_a_blank_end_the_wait_whatever_follows(program, known_library_fault,
                                                            number, rest):
    _, command, record = program
    result = run(command, number + b" " + rest + b"\n")
    if known_library_fault(result):
        return
    assert (result.returncode, result.stdout, result.stderr) == (0, record, b"")
