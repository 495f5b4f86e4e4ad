"""The record reaches standard output before the wait, or the run fails loudly."""

import os
import subprocess

import pytest

from programs import ABORTED, TIMEOUT, first_line, read_exactly


def test_record_reaches_a_pipe_before_any_input(program):
    _, command, record = program
    with subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE) as child:
        assert read_exactly(child.stdout, len(record)) == record
        assert child.poll() is None, "ended before it was given a value"
        out, err = child.communicate(b"1\n", timeout=TIMEOUT)
    assert (child.returncode, out, err) == (0, b"", b"")


@pytest.fixture
def full_device(facts):
    if not os.path.exists("/dev/full") or facts.get("system") == "Windows":
        pytest.skip("no full device (/dev/full) here")
    with open("/dev/full", "wb") as device:
        yield device


def test_full_device_gets_the_write_end_report(program, full_device):
    _, command, _ = program
    result = subprocess.run(command, input=b"1\n", stdout=full_device,
                            stderr=subprocess.PIPE, timeout=TIMEOUT, check=False)
    assert result.returncode == ABORTED
    assert first_line(result.stderr) == b"write end: No space left on device"
    assert b"apparent state: unit 6 " in result.stderr
    assert b"lately writing" in result.stderr


def test_closed_output_gets_the_write_end_report(program):
    _, command, _ = program
    # Close descriptor 1 in the child only, just before it starts.
    result = subprocess.run(command, input=b"1\n", stderr=subprocess.PIPE,
                            preexec_fn=lambda: os.close(1), timeout=TIMEOUT,
                            check=False)
    assert result.returncode == ABORTED
    assert first_line(result.stderr) == b"write end: Bad file descriptor"
    assert b"apparent state: unit 6 " in result.stderr
