"""A program run in a terminal, as a user meets it."""

import signal

import pexpect
import pytest

from programs import TIMEOUT, at_default, wait_until_blocked


@pytest.fixture
def terminal(program):
    """Start the program on a pseudo-terminal and wait until its record shows.

    Yields the child and the text it showed so far."""
    children = []

    def start(**kwargs):
        _, command, record = program
        child = pexpect.spawn(command[0], command[1:], timeout=TIMEOUT, **kwargs)
        children.append(child)
        shown = record.replace(b"\n", b"\r\n")  # the terminal's line ends
        child.expect_exact(shown)
        assert child.before == b"", "text before the record"
        wait_until_blocked(child.pid)
        return child

    yield start
    for child in children:
        child.close(force=True)


def ended(child):
    """Everything the child shows until it ends, and how it ended."""
    child.expect(pexpect.EOF)
    rest = child.before
    child.close()
    return rest, child.exitstatus, child.signalstatus


def test_value_and_enter_ends_the_run(terminal):
    child = terminal()
    child.sendline("1")
    assert ended(child) == (b"1\r\n", 0, None)   # only the echo of the input


def test_empty_lines_do_not_end_the_wait(terminal):
    child = terminal()
    child.sendline("")
    child.sendline("")
    child.expect_exact(b"\r\n\r\n")
    assert child.isalive()
    child.sendline("2.5")
    assert ended(child) == (b"2.5\r\n", 0, None)


def test_interrupt_while_waiting(terminal):
    child = terminal(preexec_fn=at_default(signal.SIGINT))
    child.sendintr()
    assert ended(child) == (b"^CInterrupt\r\n", 1, None)


def test_interrupt_ignored_at_start_stays_ignored(terminal):
    child = terminal(preexec_fn=lambda: signal.signal(signal.SIGINT, signal.SIG_IGN))
    child.sendintr()
    child.expect_exact(b"^C")   # the terminal has taken the interrupt key
    child.sendline("1")
    assert ended(child) == (b"1\r\n", 0, None)


def test_end_of_input_on_the_terminal(terminal):
    child = terminal()
    child.sendeof()
    rest, status, signum = ended(child)
    assert rest.startswith(b"list in: end of file\r\n")
    assert (status, signum) == (None, signal.SIGABRT)
