"""Signals that reach a program while it waits for its value."""

import signal
import subprocess

import pytest

from programs import (LIBRARY_SIGNALS, TIMEOUT, at_default, library_report, read_exactly,
                      wait_until_blocked)

# signal: (what the program writes on standard error, how the run ends)
SIGNALS = {
    **LIBRARY_SIGNALS,
    signal.SIGHUP: (b"", -signal.SIGHUP),  # not the library's: the default action
}


def start_waiting(command, record, **kwargs):
    """Start a program and return once it waits: its record has arrived."""
    child = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, **kwargs)
    assert read_exactly(child.stdout, len(record)) == record
    wait_until_blocked(child.pid)
    return child


@pytest.mark.parametrize("signum", SIGNALS, ids=lambda s: signal.Signals(s).name)
def test_signal_while_waiting(program, skip_signals_the_emulator_keeps, signum):
    skip_signals_the_emulator_keeps(signum)
    _, command, record = program
    report, status = SIGNALS[signum]
    with start_waiting(command, record, preexec_fn=at_default(signum)) as child:
        child.send_signal(signum)
        out, err = child.communicate(timeout=TIMEOUT)
    assert (child.returncode, out, library_report(err)) == (status, b"", report)


@pytest.mark.parametrize("signum", [signal.SIGINT, signal.SIGQUIT],
                         ids=lambda s: signal.Signals(s).name)
def test_signal_ignored_at_start_stays_ignored(program, signum):
    _, command, record = program
    with start_waiting(command, record,
                       preexec_fn=lambda: signal.signal(signum, signal.SIG_IGN)) as child:
        child.send_signal(signum)  # discarded at once: it is ignored
        out, err = child.communicate(b"1\n", timeout=TIMEOUT)
    assert (child.returncode, out, err) == (0, b"", b"")
