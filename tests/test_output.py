"""The record reaches standard output before the wait, or the run fails loudly."""

import os
import signal
import subprocess

import pytest

from programs import ABORTED, TIMEOUT, at_default, first_line, read_exactly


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


def test_a_closed_pipe_ends_the_run(program, facts):
    """A reader that closed the pipe before the record is written: on Linux,
    with SIGPIPE at its default, the run ends by SIGPIPE (a shell's 141), as
    any filter's does, silently. Windows has no SIGPIPE: the write fails, and
    the library reports it and aborts; under wine, whose C runtimes give the
    broken pipe as EINVAL, with "write end: Invalid argument"."""
    _, command, _ = program
    reader, writer = os.pipe()
    os.close(reader)
    try:
        result = subprocess.run(command, input=b"1\n", stdout=writer, stderr=subprocess.PIPE,
                                preexec_fn=at_default(signal.SIGPIPE), timeout=TIMEOUT,
                                check=False)
    finally:
        os.close(writer)
    if facts.get("system") == "Windows":
        assert result.returncode == ABORTED
        assert first_line(result.stderr) == b"write end: Invalid argument"
        assert b"apparent state: unit 6 " in result.stderr
    else:
        assert (result.returncode, result.stderr) == (-signal.SIGPIPE, b"")
