"""Faults injected into the record's write and the value's read, with strace:
each ends the run the library's way, and the record is never written twice;
an interrupt as the read begins on a terminal ends the run every time."""

import errno
import os
import shutil
import signal
import subprocess

import pytest

from programs import ABORTED, LIBRARY_SIGNALS, TIMEOUT, at_default, first_line, library_report


@pytest.fixture(scope="session")
def strace():
    path = shutil.which("strace")
    if path is None:
        pytest.skip("strace is not installed: no faults can be injected")
    probe = subprocess.run([path, "-o", "/dev/null", "true"], capture_output=True,
                           text=True, timeout=TIMEOUT, check=False)
    if probe.returncode != 0:
        pytest.skip(f"strace cannot trace here: {probe.stderr.strip()}")
    return path


def traced_environment():
    """The environment of a traced program: LeakSanitizer cannot work under a
    tracer; the rest of the sanitizers can."""
    asan_options = ":".join(filter(None, [os.environ.get("ASAN_OPTIONS"), "detect_leaks=0"]))
    return {**os.environ, "ASAN_OPTIONS": asan_options}


@pytest.fixture
def injected(strace, program, tmp_path):
    """Run the program with a fault injected into the first call of a system
    call on one of its streams: its standard input is a file holding 1 and a
    newline, its standard output a file. Returns the status, what reached
    standard output and standard error."""
    _, command, _ = program
    stdin_path, stdout_path = tmp_path / "stdin", tmp_path / "stdout"
    stdin_path.write_bytes(b"1\n")
    def run(call, fault, **kwargs):
        stream = stdout_path if call == "write" else stdin_path
        injector = [strace, "-o", "/dev/null", "-P", stream, f"--trace={call}",
                    f"--inject={call}:{fault}:when=1"]
        with open(stdin_path, "rb") as stdin, open(stdout_path, "wb") as stdout:
            result = subprocess.run([*injector, *command], stdin=stdin, stdout=stdout,
                                    stderr=subprocess.PIPE, env=traced_environment(),
                                    timeout=TIMEOUT, check=False, **kwargs)
        return result.returncode, stdout_path.read_bytes(), library_report(result.stderr)

    return run


@pytest.mark.parametrize("signum", LIBRARY_SIGNALS, ids=lambda s: signal.Signals(s).name)
def test_signal_as_the_record_is_written_leaves_it_written_once(
        program, injected, skip_signals_the_emulator_keeps, signum):
    skip_signals_the_emulator_keeps(signum, from_kernel=True)
    _, _, record = program
    report, status = LIBRARY_SIGNALS[signum]
    fault = f"signal={signal.Signals(signum).name}"
    assert injected("write", fault, preexec_fn=at_default(signum)) == (status, record, report)


# An interrupt that the system delivers as the read's first read(2) of a
# terminal returns ends the run every time.
@pytest.mark.parametrize("attempt", range(3))
def test_interrupt_as_the_read_begins_ends_the_run(strace, program, attempt):
    _, command, record = program
    controller, terminal = os.openpty()
    injector = [strace, "-o", "/dev/null", "-P", os.ttyname(terminal), "--trace=read",
                "--inject=read:signal=SIGINT:when=1"]
    try:
        result = subprocess.run([*injector, *command], stdin=terminal, capture_output=True,
                                env=traced_environment(), timeout=TIMEOUT, check=False,
                                preexec_fn=at_default(signal.SIGINT))
    finally:
        os.close(terminal)
        os.close(controller)
    assert (result.returncode, result.stdout, library_report(result.stderr)) == (
        1, record, b"Interrupt\n"), f"attempt {attempt}"


def ignore_sigpipe():
    signal.signal(signal.SIGPIPE, signal.SIG_IGN)


@pytest.mark.parametrize("code, kwargs", [
    pytest.param(errno.ENOSPC, {}, id="ENOSPC"),
    pytest.param(errno.EIO, {}, id="EIO"),
    pytest.param(errno.EPIPE, {"preexec_fn": ignore_sigpipe}, id="EPIPE"),  # as a caller may leave it
    pytest.param(errno.EAGAIN, {}, id="EAGAIN"),
])
def test_failed_write_of_the_record_gets_the_write_end_report(injected, code, kwargs):
    status, out, err = injected("write", f"error={errno.errorcode[code]}", **kwargs)
    assert (status, out) == (ABORTED, b"")
    assert first_line(err) == b"write end: " + os.strerror(code).encode()
    assert b"apparent state: unit 6 " in err


def test_failed_read_is_taken_for_the_end_of_the_input(program, injected):
    # The library cannot tell a read error from the end of the input.
    _, _, record = program
    status, out, err = injected("read", "error=EIO")
    assert (status, out) == (ABORTED, record)
    assert first_line(err) == b"list in: end of file"
    assert b"apparent state: unit 5 " in err


def test_directory_as_input_is_taken_for_the_end_of_the_input(program, tmp_path):
    _, command, record = program
    directory = os.open(tmp_path, os.O_RDONLY | os.O_DIRECTORY)
    try:
        result = subprocess.run(command, stdin=directory, capture_output=True,
                                timeout=TIMEOUT, check=False)
    finally:
        os.close(directory)
    assert (result.returncode, result.stdout) == (ABORTED, record)
    assert first_line(result.stderr) == b"list in: end of file"
