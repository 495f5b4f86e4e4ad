"""The Windows programs as a Windows user meets them: they load nothing but
Windows' own libraries; the value's digits come from the printf linked into
them, not from whichever C runtime the machine has; an input line may end
with CR LF, and Ctrl-Z ends the input; a Ctrl-C while a program waits, on
the console or on a pipe, ends the run with the library's report, once the
record is out; a zip's programs are its own entries. Run under wine, as the
other architectures run under qemu-user."""

import hashlib
import io
import os
import re
import subprocess
import time
import zipfile

import pexpect
import pytest

from programs import ABORTED, TIMEOUT, run

pefile = pytest.importorskip("pefile", reason="no pefile (python3-pefile): script/setup NAME "
                             "installs it")

# What Windows itself brings, of what the programs may load besides the C
# runtime that the build links (cmake/windows.txt): msvcrt.dll, or the
# Universal C Runtime's ucrtbase.dll, which programs load through its API
# sets.
WINDOWS_LIBRARIES = {"KERNEL32.dll", "ADVAPI32.dll"}
RUNTIMES = {"msvcrt": re.compile(r"msvcrt\.dll"),
            "ucrt": re.compile(r"api-ms-win-crt-[a-z]+-l1-1-0\.dll|ucrtbase\.dll")}
# The C runtime's functions that write a number into a string: msvcrt.dll's
# give 17 significant digits and fill the other places with zeros, where
# fixedpi needs 36 exact ones. The Universal CRT's are exact; the toolchain's
# own libraries take them there, for texts that hold no value of ours.
INEXACT_FORMATTING = {
    "msvcrt": {"sprintf", "snprintf", "_snprintf", "vsprintf", "vsnprintf", "_vsnprintf",
               "_ecvt", "_fcvt", "_gcvt", "_sprintf_l", "sprintf_s"},
    "ucrt": set(),
}


def imports(executable):
    """Each library that an executable loads, with the functions it takes."""
    image = pefile.PE(executable, fast_load=True)
    image.parse_data_directories(
        directories=[pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_IMPORT"]])
    return {entry.dll.decode(): {item.name.decode() for item in entry.imports if item.name}
            for entry in image.DIRECTORY_ENTRY_IMPORT}


@pytest.fixture
def runtime(build_fact, executable):
    """The name of the C runtime that the build links, and the executable's
    imports from it."""
    name = build_fact("windows_runtime")
    return name, {dll: functions for dll, functions in imports(executable).items()
                  if RUNTIMES[name].fullmatch(dll)}


def test_only_windows_own_libraries_are_loaded(executable, runtime):
    name, libraries = runtime
    assert libraries, f"nothing is taken from {name}"
    assert set(imports(executable)) - set(libraries) <= WINDOWS_LIBRARIES


def test_the_digits_are_the_programs_own(facts, executable, runtime):
    # mingw-w64's printf (__USE_MINGW_ANSI_STDIO, with which script/libf2c
    # builds libf2c) is linked in: nothing that makes digits comes from the runtime.
    # A zip's programs are stripped: their symbols are those of the build's.
    name, libraries = runtime
    taken = set().union(*libraries.values())
    assert taken and not taken & INEXACT_FORMATTING[name]
    program = os.path.basename(executable).removesuffix(".exe")
    symbols = subprocess.run(["nm", facts.get(f"{program}_unstripped", executable)],
                             capture_output=True, text=True, check=True).stdout
    assert re.search(r" T __mingw_pformat$", symbols, re.MULTILINE)


def test_what_runs_is_the_zips_own(facts, executable):
    """Under --zip, the programs that the suite runs are the zip's entries, byte
    for byte, and were stripped from the build named with --zip-build."""
    if "zip" not in facts:
        pytest.skip("programs of a build, not of a zip")
    program = os.path.basename(executable)
    with zipfile.ZipFile(facts["zip"]) as entries:
        entry = entries.read(f"{facts['zip_top']}/{program}")
    with open(executable, "rb") as file:
        assert hashlib.sha256(file.read()).digest() == hashlib.sha256(entry).digest()
    unstripped = facts[f"{program.removesuffix('.exe')}_unstripped"]
    assert imports(unstripped) == imports(executable)


@pytest.mark.parametrize("stdin, status, report", [
    (b"1\r\n", 0, b""),                               # the console's line end
    (b"2.5 7\r\nmore\r\n", 0, b""),
    (b"\x1a1\r\n", ABORTED, b"list in: end of file"),  # Ctrl-Z: the end of the input
    (b"1\x1a\r\n", 0, b""),                           # after the value, the rest of the line
], ids=["CR LF", "CR LF, more lines", "Ctrl-Z first", "Ctrl-Z after the value"])
def test_the_read_on_windows(program, stdin, status, report):
    _, command, record = program
    result = run(command, stdin)
    assert (result.returncode, result.stdout) == (status, record)
    assert result.stderr.startswith(report)


# wine's console, on a terminal, moves its cursor as it writes, over blanks
# too: what it shows is compared without them.
CONSOLE_CONTROLS = re.compile(rb"\x1b\[[0-9;?]*[A-Za-z]|[\r ]")


# What the console is sent before the Ctrl-C, and how the run may end: a
# Ctrl-C just after the value may come too late to change the run, which
# then ends with status 0.
@pytest.mark.parametrize("typed, statuses", [(b"", {1}), (b"1\r", {0, 1})],
                         ids=["while waiting", "just after the value"])
def test_a_ctrl_c_at_the_console_ends_the_run_with_the_report(program, typed, statuses):
    _, command, record = program
    shown = io.BytesIO()
    console = pexpect.spawn(command[0], command[1:], timeout=TIMEOUT)
    console.logfile_read = shown
    console.expect(rb"\r\n")  # the record is out: the program waits
    console.send(typed)
    console.sendintr()
    console.expect(pexpect.EOF)
    console.close()
    seen = CONSOLE_CONTROLS.sub(b"", shown.getvalue())
    assert console.exitstatus in statuses, seen
    assert seen.count(record.replace(b" ", b"").rstrip(b"\r\n")) == 1, seen
    # Whether the console echoes the key as ^C is its own affair: wine's
    # mostly does, and once, on a busy machine, did not.
    if console.exitstatus == 1:
        assert re.search(rb"\n(\^C)?Interrupt\n$", seen), seen


def threads(pid):
    return set(os.listdir(f"/proc/{pid}/task"))


def handler_retries(pid, before):
    """Whether a thread of the process that was not there before has gone to
    sleep and woken again and again: the binding's control handler, which
    retries the cancel of a read that it cannot cancel. Windows runs each
    Ctrl-C's handler on a thread of its own, which wine makes a thread of the
    process."""
    tasks = f"/proc/{pid}/task"
    for task in threads(pid) - before:
        try:
            with open(f"{tasks}/{task}/status", encoding="ascii") as status:
                switches = re.search(r"^voluntary_ctxt_switches:\s+(\d+)$", status.read(),
                                     re.MULTILINE)
        except FileNotFoundError:  # the thread has ended
            continue
        if switches and int(switches[1]) > 50:
            return True
    return False


def test_a_ctrl_c_while_waiting_on_a_pipe_ends_the_run(program, tmp_path):
    # Windows cancels the read of a pipe as it cancels the console's, and the
    # run ends at once. wine cancels no read of a pipe: there the handler
    # retries the cancel, and the run ends with the report once the pipe's
    # input ends, which is what is checked there.
    _, command, record = program
    fifo = tmp_path / "input"
    os.mkfifo(fifo)
    shown = io.BytesIO()
    console = pexpect.spawn("/bin/sh", ["-c", 'exec "$@" <"$0"', str(fifo), *command],
                            timeout=TIMEOUT)
    console.logfile_read = shown
    writer = os.open(fifo, os.O_WRONLY)
    try:
        console.expect(rb"\r\n")  # the record is out: the program waits
        before = threads(console.pid)
        console.sendintr()
        deadline = time.monotonic() + TIMEOUT
        while console.isalive() and not handler_retries(console.pid, before):
            assert time.monotonic() < deadline, "the Ctrl-C was not taken"
            time.sleep(0.05)
    finally:
        os.close(writer)
    console.expect(pexpect.EOF)
    console.close()
    seen = CONSOLE_CONTROLS.sub(b"", shown.getvalue())
    assert console.exitstatus == 1, seen
    assert seen.count(record.replace(b" ", b"").rstrip(b"\r\n")) == 1, seen
    assert re.search(rb"\n(\^C)?Interrupt\n$", seen), seen
