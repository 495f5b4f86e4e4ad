"""What the two programs write, and a way to run one of them."""

import os
import re
import selectors
import signal
import subprocess
import time

# The one record each program writes, with its newline.
RECORDS = {
    "listpi": b" Valor de PI:   3.14159265\n",
    "fixedpi": b"Valor de PI: 3.141592653589793115997963468544185162\n",
}

# How the library ends a run that hit an I/O failure or a fatal signal.
ABORTED = -signal.SIGABRT

# How a line of standard output or standard error ends.
LINE_END = b"\n"

# The signals that the library handles: what it writes on standard error,
# and how the run ends.
LIBRARY_SIGNALS = {
    signal.SIGINT: (b"Interrupt\n", 1),
    signal.SIGTERM: (b"Killed\n", 1),
    signal.SIGFPE: (b"Floating Exception\n", ABORTED),
    signal.SIGABRT: (b"IOT Trap\n", ABORTED),
    signal.SIGQUIT: (b"Quit signal\n", ABORTED),
    signal.SIGTRAP: (b"Trace trap\n", ABORTED),
}

# Set when the programs run under an emulator (a foreign target's): qemu-user
# adds a line of its own to standard error when the target aborts.
EMULATED = False
EMULATOR_ABORT_NOTE = re.compile(rb"qemu: uncaught target signal 6 \(Aborted\) - core dumped\n\Z")

# The linkages in which an executable holds everything, its C library too.
SELF_CONTAINED = ("static-pie", "all-static")

# Generous bound on a run that should end by itself; only hit on a hang.
TIMEOUT = 30


def run(command, stdin=b"", args=(), **kwargs):
    """Run a program to its end with the given bytes on standard input."""
    return subprocess.run([*command, *args], input=stdin, capture_output=True,
                          timeout=TIMEOUT, check=False, **kwargs)


def at_default(*signums):
    """A preexec_fn that gives a program these signals at their default
    action, and unblocked: the suite's caller may have ignored or blocked
    them (nohup ignores SIGHUP, a shell's background job SIGINT and SIGQUIT),
    and a program inherits that."""
    def reset():
        for signum in signums:
            signal.signal(signum, signal.SIG_DFL)
        signal.pthread_sigmask(signal.SIG_UNBLOCK, signums)
    return reset


def library_report(stderr):
    """What the library wrote on standard error, without the emulator's note."""
    return EMULATOR_ABORT_NOTE.sub(b"", stderr) if EMULATED else stderr


def output(*command):
    """What a command that must succeed writes on standard output."""
    return subprocess.run(command, capture_output=True, text=True, check=True).stdout


def readelf(*args):
    """What readelf shows of an executable."""
    return output("readelf", "--wide", *args)


def needed(executable):
    """The shared libraries that an executable names."""
    return re.findall(r"\(NEEDED\)\s+Shared library: \[(.+?)\]",
                      readelf("--dynamic", executable))


def first_line(data):
    return data.split(LINE_END, 1)[0]


def wait_until_blocked(pid):
    """Wait until a program that has shown its record sleeps in its read.

    Its record arrives while it may still be inside the write statement; a
    test of a signal that must meet the program in its wait sends it only
    once the program waits."""
    deadline = time.monotonic() + TIMEOUT
    while True:
        with open(f"/proc/{pid}/stat", encoding="ascii") as stat:
            state = stat.read().rsplit(")", 1)[1].split()[0]
        if state == "S":
            return
        assert time.monotonic() < deadline, f"still in state {state}"
        time.sleep(0.001)


def peak_memory_kib(pid):
    """The peak resident memory of a running process (VmHWM), in KiB."""
    with open(f"/proc/{pid}/status", encoding="ascii") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    raise AssertionError("no VmHWM in /proc status")


def read_exactly(stream, size):
    """Read size bytes from a pipe, failing if they do not come in time."""
    data = b""
    with selectors.DefaultSelector() as selector:
        selector.register(stream, selectors.EVENT_READ)
        while len(data) < size:
            assert selector.select(TIMEOUT), f"only {data!r} arrived"
            chunk = os.read(stream.fileno(), size - len(data))
            assert chunk, f"output ended after {data!r}"
            data += chunk
    return data


def configure_anew(facts, build, *options):
    """Configure the project afresh in build, as the build under test was
    (its toolchain), with the given options on top; the finished run."""
    return subprocess.run(
        [facts["cmake"], "-S", facts["source_dir"], "-B", build, "-DCMAKE_BUILD_TYPE=Release",
         "-DBUILD_TESTING=OFF", "-DBUILD_BENCHMARKS=OFF", *facts["toolchain_options"], *options],
        capture_output=True, text=True, check=False)


def build_anew(facts, build):
    """Build what configure_anew configured."""
    subprocess.run([facts["cmake"], "--build", build, "--parallel", "2"],
                   capture_output=True, check=True)


# The library's own known fault (docs/reports.md): for a value with a minus
# sign, the 40 significant digits that l_R (lread.c) keeps and an exponent of
# nine digits once the fraction's digits are counted into it, its sprintf of
# the exponent writes the string's terminating byte one past its buffer.
# Only a libf2c built with the sanitizers shows it.
L_R_OVERFLOW = b"-." + b"1" * 40 + b"D-99999999\n"


def the_librarys_known_fault(report):
    """Whether an AddressSanitizer report is that fault, and nothing else:
    a stack-buffer-overflow whose first frame past sprintf is l_R's."""
    if report.count("ERROR: AddressSanitizer:") != 1 or \
            "ERROR: AddressSanitizer: stack-buffer-overflow" not in report:
        return False
    frames = [name for name in re.findall(r"#\d+ 0x[0-9a-f]+ in (\w+)", report)
              if not re.fullmatch(r"_*(interceptor_)?v?sprintf", name)]
    return frames[:1] == ["l_R"]


def take_reports(directory, prefix):
    """The reports that a tool wrote into the directory (PREFIX.PID), taken
    out of it."""
    text = ""
    for file in sorted(directory.glob(f"{prefix}.*")):
        text += file.read_text(encoding="utf-8", errors="replace")
        file.unlink()
    return text
