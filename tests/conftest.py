import os
import re
import resource
import shlex
import shutil
import signal
import subprocess

import hypothesis
import pytest

import programs
from programs import RECORDS

# Each example runs a fresh process, so no fixture carries state between them.
_common = {"deadline": None,
           "suppress_health_check": [hypothesis.HealthCheck.function_scoped_fixture]}
hypothesis.settings.register_profile(
    "ci", derandomize=True, database=None, max_examples=400, **_common)
hypothesis.settings.register_profile("dev", max_examples=200, **_common)
hypothesis.settings.load_profile("ci" if os.environ.get("CI") else "dev")


def pytest_addoption(parser):
    for name in RECORDS:
        parser.addoption(f"--{name}", metavar="PATH", help=f"the built {name}")
    parser.addoption(
        "--emulator", metavar="COMMAND",
        help="run the programs under this emulator, as built for a foreign target")
    parser.addoption(
        "--valgrind", metavar="PATH",
        help="run each program under this valgrind's memcheck; "
             "its reports go to the --log-dir")
    parser.addoption(
        "--log-dir", metavar="DIR",
        help="where sanitizers and valgrind write their reports; "
             "any report there fails the test that caused it")
    parser.addoption(
        "--compile-commands", metavar="FILE",
        help="the build's compile_commands.json, for the hardening checks")
    parser.addoption("--linkage", choices=["shared", "static", "static-pie"],
                     help="how the build links libf2c, for the linkage checks")
    parser.addoption("--entry", choices=["libf2c", "own"],
                     help="which main() the build uses, for the linkage checks")
    parser.addoption("--f2c-library", metavar="FILE", help="the libf2c that the build links")
    parser.addoption("--source-dir", metavar="DIR", help="the project, to configure anew")
    parser.addoption("--toolchain", metavar="FILE", help="the toolchain file to configure it with")
    parser.addoption("--f2c-archive", metavar="FILE",
                     help="the installed libf2c.a, to take main() out of")
    parser.addoption("--build-dir", metavar="DIR", help="the build to install, for the install test")
    parser.addoption("--cmake", metavar="PATH", default="cmake", help="the cmake that installs it")
    parser.addoption("--cpack-config", metavar="FILE",
                     help="the build's CPackConfig.cmake, for the package test")
    parser.addoption("--cpack", metavar="PATH", default="cpack", help="the cpack that packs it")
    parser.addoption("--lintian", metavar="PATH", default="lintian", help="the lintian to run on it")


def pytest_configure(config):
    if config.getoption("emulator"):
        programs.EMULATED = True
        # qemu-user writes a core file of an aborted target where it runs.
        resource.setrlimit(resource.RLIMIT_CORE, (0, 0))


@pytest.fixture(scope="session")
def emulator(request):
    """The command line that runs an executable of the target: empty where
    the machine runs them itself."""
    return shlex.split(request.config.getoption("emulator") or "")


@pytest.fixture(scope="session")
def skip_signals_the_emulator_keeps(emulator):
    """Skips a test whose signal the emulator keeps for itself. qemu-user 7
    (Debian 12's) passes every signal on to the target; later versions (10 on
    Debian 13) end at once on an abort signal, and take a floating-point
    exception or trace trap sent by the kernel (as a tracer injects it) for a
    fault of their own."""
    if not emulator:
        return lambda signum, from_kernel=False: None
    version = subprocess.run([emulator[0], "--version"], capture_output=True, text=True,
                             check=True).stdout
    major = int(re.search(r"version (\d+)\.", version).group(1))

    def skip(signum, from_kernel=False):
        kept = {signal.SIGABRT, *([signal.SIGFPE, signal.SIGTRAP] if from_kernel else [])}
        if major > 7 and signum in kept:
            how = "sent by the kernel" if from_kernel else "sent by another process"
            pytest.skip(f"{emulator[0]} {major} keeps {signal.Signals(signum).name} "
                        f"{how} for itself")
    return skip


@pytest.fixture(scope="session")
def log_dir(request):
    path = request.config.getoption("log_dir")
    if not path:
        return None
    path = os.path.abspath(path)
    shutil.rmtree(path, ignore_errors=True)
    os.makedirs(path)
    # AddressSanitizer reports go to files, apart from what the library
    # writes. UndefinedBehaviorSanitizer ignores log_path when built in with
    # it: its "runtime error:" report and exit status 1 come on standard error,
    # which every test checks.
    os.environ["ASAN_OPTIONS"] = f"log_path={path}/asan"
    os.environ["UBSAN_OPTIONS"] = "print_stacktrace=1"
    return path


@pytest.fixture(autouse=True)
def no_tool_reports(log_dir):
    yield
    if log_dir is None:
        return
    reports = []
    for name in sorted(os.listdir(log_dir)):
        file = os.path.join(log_dir, name)
        with open(file, encoding="utf-8", errors="replace") as report:
            text = report.read()
        os.remove(file)
        if text.strip():
            reports.append(f"--- {name}\n{text}")
    assert not reports, "tool reports:\n" + "\n".join(reports)


@pytest.fixture(scope="session")
def commands(request, log_dir, emulator):
    """The command line that runs each program."""
    wrapper = emulator
    valgrind = request.config.getoption("valgrind")
    if valgrind:
        if log_dir is None:
            pytest.exit("--valgrind needs a --log-dir for its reports", 2)
        wrapper = [valgrind, "--quiet", "--leak-check=full",
                   "--errors-for-leak-kinds=definite",
                   f"--log-file={log_dir}/valgrind.%p"]
    found = {}
    for name in RECORDS:
        path = request.config.getoption(name)
        if not path or not os.access(path, os.X_OK):
            pytest.exit(f"--{name} must name the built program (got {path!r})", 2)
        found[name] = [*wrapper, os.path.abspath(path)]
    return found


@pytest.fixture(params=sorted(RECORDS))
def program(request, commands):
    """Each program in turn: its name, command line and record."""
    name = request.param
    return name, commands[name], RECORDS[name]


@pytest.fixture(params=sorted(RECORDS))
def executable(request, commands):
    """Each built executable in turn."""
    return commands[request.param][-1]
