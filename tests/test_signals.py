"""Signals that reach a program at any instant of its run, from another
process: each run ends within a bound, with one of the outcomes that its
phase allows, and the record written once. The instants are drawn from a
generator seeded by the case, so that every run of the suite repeats them."""

import random
import signal
import subprocess
import threading
import time

import pexpect
import pytest

from programs import (LIBRARY_SIGNALS, TIMEOUT, at_default, library_report, read_exactly, run,
                      wait_until_blocked)

# What each phase sends once the record has arrived, and what it allows
# besides the signal's report and status: a run that has its value may end
# with the STOP's status 0 before the signal is let in; a read that fails
# ends with the library's whole report of that failure, unless the signal
# came first.
PHASES = {
    "after the record": (b"", None),
    "after a value and Enter": (b"1\n", "stop"),
    "after an invalid value": (b"x\n", "failure"),
    "after the end of input": (None, "failure"),
    "the value's line not yet ended": (b"1 ", None),
    "during a long input": ("blanks", None),
}

# How many runs a case makes, and over how long after its input the signal
# is sent, at an instant drawn anew for each run: long enough to cover the
# phase, which an emulator makes longer.
RUNS = 20
RUNS_EMULATED = 3
SPREAD = 0.002
SPREAD_EMULATED = 0.05


def pause(seconds):
    """Wait that long without sleeping, to land between system calls too."""
    end = time.perf_counter() + seconds
    while time.perf_counter() < end:
        pass


def send_blanks(stream):
    """Write blanks until the program ends."""
    def write():
        try:
            while True:
                stream.write(b" " * 65536)
        except (OSError, ValueError):
            pass
    threading.Thread(target=write, daemon=True).start()


def on_pipes(command, record, signum, sent, delay):
    """One run on pipes; its status, and what followed the record on
    standard output and came on standard error."""
    # Unbuffered: nothing is left to flush into the pipe once the program ends.
    with subprocess.Popen(command, bufsize=0, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, preexec_fn=at_default(signum)) as child:
        try:
            assert read_exactly(child.stdout, len(record)) == record
            if sent is None:
                child.stdin.close()
            elif sent == "blanks":
                send_blanks(child.stdin)
            else:
                child.stdin.write(sent)
            pause(delay)
            child.send_signal(signum)
            child.wait(timeout=TIMEOUT)
        except subprocess.TimeoutExpired:
            return "hung", b"", b""
        finally:
            child.kill()
        return child.returncode, child.stdout.read(), library_report(child.stderr.read())


def on_a_terminal(command, record, signum, sent, delay):
    """One run on a pseudo-terminal, as on_pipes, without the terminal's echo
    (which it may show after what the program wrote) and its line ends."""
    child = pexpect.spawn(command[0], command[1:], timeout=TIMEOUT, echo=False,
                          preexec_fn=at_default(signum))
    child.delaybeforesend = None  # pexpect's pauses, which would swamp the run's own
    child.ptyproc.delayafterclose = 0
    try:
        child.expect_exact(record.replace(b"\n", b"\r\n"))
        if sent is None:
            child.sendeof()
        else:
            child.send(sent)
        pause(delay)
        child.kill(signum)
        child.expect(pexpect.EOF)
        child.wait()  # the terminal may close before the run has ended, as when it dumps core
    except pexpect.TIMEOUT:
        child.close(force=True)
        return "hung", b"", b""
    child.close()
    status = child.exitstatus if child.signalstatus is None else -child.signalstatus
    return status, b"", library_report(child.before.replace(b"\r\n", b"\n"))


@pytest.fixture(scope="module")
def failures(commands):
    """What each program's read ends with, unsignalled, for the phases that
    fail: the status and the library's whole report."""
    def failure(name, sent):
        result = run(commands[name], sent or b"")
        return result.returncode, b"", library_report(result.stderr)
    return {(name, sent): failure(name, sent) for name in commands
            for sent, allows in PHASES.values() if allows == "failure"}


@pytest.mark.parametrize("signum", LIBRARY_SIGNALS, ids=lambda s: signal.Signals(s).name)
@pytest.mark.parametrize("phase", PHASES)
@pytest.mark.parametrize("medium", [on_pipes, on_a_terminal], ids=["pipes", "terminal"])
def test_a_signal_at_any_instant_ends_the_run_as_its_phase_allows(
        program, emulator, skip_signals_the_emulator_keeps, failures, medium, phase, signum):
    skip_signals_the_emulator_keeps(signum, held=True)
    sent, allows = PHASES[phase]
    if medium is on_a_terminal and sent == "blanks":
        pytest.skip("a terminal passes a line of at most 4,096 bytes on")
    name, command, record = program
    report, status = LIBRARY_SIGNALS[signum]
    allowed = {(status, b"", report)}
    if allows == "stop":
        allowed.add((0, b"", b""))
    elif allows == "failure":
        allowed.add(failures[name, sent])
    randomly = random.Random(f"{name} {phase} {signum}")
    spread = SPREAD_EMULATED if emulator else SPREAD
    outcomes = [medium(command, record, signum, sent, randomly.uniform(0, spread))
                for _ in range(RUNS_EMULATED if emulator else RUNS)]
    unexpected = [outcome for outcome in outcomes if outcome not in allowed]
    assert not unexpected, f"{len(unexpected)} of {len(outcomes)} runs: {unexpected[:3]}"


def start_waiting(command, record, **kwargs):
    """Start a program and return once it waits: its record has arrived."""
    child = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, **kwargs)
    assert read_exactly(child.stdout, len(record)) == record
    wait_until_blocked(child.pid)
    return child


def test_hangup_while_waiting_takes_the_default_action(program):
    # Not one of the library's signals: the system's default action ends the run.
    _, command, record = program
    with start_waiting(command, record, preexec_fn=at_default(signal.SIGHUP)) as child:
        child.send_signal(signal.SIGHUP)
        out, err = child.communicate(timeout=TIMEOUT)
    assert (child.returncode, out, err) == (-signal.SIGHUP, b"", b"")


@pytest.mark.parametrize("signum", [signal.SIGINT, signal.SIGQUIT],
                         ids=lambda s: signal.Signals(s).name)
def test_signal_ignored_at_start_stays_ignored(program, signum):
    _, command, record = program
    with start_waiting(command, record,
                       preexec_fn=lambda: signal.signal(signum, signal.SIG_IGN)) as child:
        child.send_signal(signum)  # discarded at once: it is ignored
        out, err = child.communicate(b"1\n", timeout=TIMEOUT)
    assert (child.returncode, out, err) == (0, b"", b"")
