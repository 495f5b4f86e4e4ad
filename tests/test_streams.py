"""Standard streams that are closed, full or very long."""

import os
import subprocess

import pytest

from programs import ABORTED, TIMEOUT, first_line, peak_memory_kib, read_exactly


def close_stdin():
    os.close(0)


def test_closed_input_is_end_of_file(program):
    _, command, record = program
    result = subprocess.run(command, capture_output=True, preexec_fn=close_stdin,
                            timeout=TIMEOUT, check=False)
    assert (result.returncode, result.stdout) == (ABORTED, record)
    assert first_line(result.stderr) == b"list in: end of file"


@pytest.fixture(params=["closed", "full"])
def unusable_stderr(request, facts):
    """How to start a program whose standard error takes nothing."""
    if request.param == "closed":
        yield {"preexec_fn": lambda: os.close(2)}
        return
    if not os.path.exists("/dev/full") or facts.get("system") == "Windows":
        pytest.skip("no full device (/dev/full) here")
    with open("/dev/full", "wb") as device:
        yield {"stderr": device}


@pytest.mark.parametrize("stdin, status", [(b"1\n", 0), (b"abc\n", ABORTED)],
                         ids=["value", "letters"])
def test_run_ends_the_same_without_a_usable_standard_error(
        program, unusable_stderr, stdin, status):
    _, command, record = program
    result = subprocess.run(command, input=stdin, stdout=subprocess.PIPE,
                            timeout=TIMEOUT, check=False, **unusable_stderr)
    assert (result.returncode, result.stdout) == (status, record)


def peak_memory_after(command, record, blanks):
    """Feed a waiting program blanks, then a value; its peak memory before the value."""
    with subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE) as child:
        assert read_exactly(child.stdout, len(record)) == record
        chunk = b" " * (1 << 20)
        for _ in range(blanks // len(chunk)):
            child.stdin.write(chunk)
        child.stdin.flush()
        peak = peak_memory_kib(child.pid)
        out, err = child.communicate(b"1\n", timeout=TIMEOUT)
    assert (child.returncode, out, err) == (0, b"", b"")
    return peak


@pytest.mark.skipif(not os.path.exists("/proc/self/status"), reason="needs /proc")
def test_100_megabytes_of_blanks_are_read_in_constant_memory(program):
    _, command, record = program
    baseline = peak_memory_after(command, record, 0)
    peak = peak_memory_after(command, record, 100 << 20)
    assert peak - baseline < 2048, f"peak grew from {baseline} KiB to {peak} KiB"
