import json
import os
import pathlib
import re
import resource
import shlex
import shutil
import signal
import subprocess
import tempfile
import zipfile

import hypothesis
import hypothesis.configuration
import pytest

import programs
from programs import RECORDS

# Each example runs a fresh process, so no fixture carries state between them.
_common = {"deadline": None,
           "suppress_health_check": [hypothesis.HealthCheck.function_scoped_fixture]}
# CI's and a package build's inputs are the same on every run, so that a
# build never fails once and then never again; by hand they are random.
hypothesis.settings.register_profile(
    "ci", derandomize=True, database=None, max_examples=400, **_common)
hypothesis.settings.register_profile(
    "package", derandomize=True, database=None, max_examples=200, **_common)


def pytest_addoption(parser):
    parser.addoption(
        "--build-dir", metavar="DIR",
        help="the build to test: a build directory that holds build-facts.json")
    parser.addoption(
        "--package", metavar="DEB",
        help="the Debian package to test, and the programs in it instead of a build's")
    parser.addoption(
        "--installed", action="store_true",
        help="test the programs that the package installed in /usr/bin")
    parser.addoption(
        "--archive", metavar="TAR",
        help="the static archive of a release to test, unpacked, and the programs in it")
    parser.addoption(
        "--zip", metavar="ZIP",
        help="a Windows zip of a release to test, unpacked, and the programs in it, under "
             "the wine of --emulator")
    parser.addoption(
        "--zip-build", metavar="DIR",
        help="the build that the programs of --zip were stripped from, for what they lack")
    parser.addoption(
        "--linkage", choices=programs.SELF_CONTAINED,
        help="how the programs of --archive are linked: one static position-independent "
             "executable each, or (where the target's C library cannot start one) not "
             "position-independent")
    parser.addoption(
        "--emulator", metavar="COMMAND",
        help="run the programs under this command instead of the build's emulator")


# The tools that a package's test may not have, each of which some module
# needs (left_out.txt says which).
TOOLS = ("valgrind", "mandoc")


def left_out(*conditions):
    """The modules that the suite leaves out where any of the conditions
    holds, with why: left_out.txt. The first reason for a module holds."""
    reasons = {}
    with open(os.path.join(os.path.dirname(__file__), "left_out.txt"), encoding="utf-8") as table:
        for row in table:
            fields = row.split(maxsplit=2)
            if len(fields) == 3 and fields[0] in conditions:
                reasons.setdefault(fields[1], fields[2].strip())
    return reasons


def build_facts(build_dir):
    """What a build decided, from its build-facts.json."""
    path = os.path.join(build_dir, "build-facts.json")
    try:
        with open(path, encoding="utf-8") as file:
            facts = json.load(file)
    except OSError as error:
        raise pytest.UsageError(
            f"--build-dir={build_dir}: no build facts there ({error.strerror}); "
            "configure and build it first") from None
    facts["left_out"] = left_out(*facts["conditions"])
    return facts


def installed_facts(root, scratch, conditions, prefix="usr", linkage="shared"):
    """What the suite knows of programs that no build of this run made,
    installed under root's prefix: linked as said, without sanitizers; the
    modules left out for how they came (conditions, of left_out.txt), for
    being static executables, and for the tools not found."""
    facts = {"build_dir": scratch,
             "listpi": os.path.join(root, prefix, "bin/listpi"),
             "fixedpi": os.path.join(root, prefix, "bin/fixedpi"),
             "prefix": os.path.join(root, prefix),
             "man_path": os.path.join(root, prefix, "share/man"),
             "installed": root == "/",
             "emulator": [], "linkage": linkage, "sanitizers": False}
    for tool in TOOLS:
        facts[tool] = shutil.which(tool)
    if linkage in programs.SELF_CONTAINED:
        conditions = (*conditions, "static")
    facts["left_out"] = left_out(
        "package", *conditions, *(f"no-{tool}" for tool in TOOLS if not facts[tool]))
    return facts


def archive_facts(archive, linkage, scratch):
    """What the suite knows of a release's static archive and of its
    programs, which it unpacks as a user does, into an empty directory."""
    if not linkage:
        raise pytest.UsageError("--archive: say how its programs are linked, with --linkage")
    root = os.path.join(scratch, "root")
    os.mkdir(root)
    try:
        subprocess.run(["tar", "-xf", archive, "-C", root], check=True,
                       capture_output=True, text=True)
    except subprocess.CalledProcessError as error:
        raise pytest.UsageError(f"--archive={archive}: {error.stderr.strip()}") from None
    return {**installed_facts(root, scratch, ["archive"], "", linkage),
            "archive": os.path.abspath(archive)}


def zip_facts(archive, build, scratch):
    """What the suite knows of a release's Windows zip, which it unpacks as a
    user does, into an empty directory, and of its programs: its target is
    the row of cmake/windows.txt that its name ends with; they abort with
    the C runtime's status 3, as a Windows build's do; what the stripping
    took from them is read from the build they came from."""
    if not build:
        raise pytest.UsageError("--zip: name the build its programs came from, with --zip-build")
    root = os.path.join(scratch, "root")
    try:
        with zipfile.ZipFile(archive) as entries:
            entries.extractall(root)
            top = entries.namelist()[0].split("/")[0]
    except (OSError, zipfile.BadZipFile) as error:
        raise pytest.UsageError(f"--zip={archive}: {error}") from None
    # The rows of the table, by the names of its header line ("# name ...").
    with open(os.path.join(os.path.dirname(__file__), "..", "cmake", "windows.txt"),
              encoding="utf-8") as table:
        lines = table.read().splitlines()
    columns = next(line.split()[1:] for line in lines if line.startswith("# name "))
    rows = [dict(zip(columns, line.split())) for line in lines
            if line.strip() and not line.startswith("#")]
    target = next((row for row in rows if top.endswith(f"-{row['name']}-{row['processor']}")),
                  None)
    if target is None:
        raise pytest.UsageError(f"--zip={archive}: {top} is for no target of cmake/windows.txt")
    facts = {"build_dir": scratch, "zip": os.path.abspath(archive), "zip_top": top,
             "system": "Windows", "windows_runtime": target["runtime"], "abort_status": 3,
             "emulator": [], "linkage": "static", "sanitizers": False,
             "man_path": os.path.join(root, "no-manual")}
    for program in RECORDS:
        facts[program] = os.path.join(root, top, f"{program}.exe")
        facts[f"{program}_unstripped"] = os.path.join(build, program, f"{program}.exe")
    for tool in TOOLS:
        facts[tool] = shutil.which(tool)
    facts["left_out"] = left_out("package", "zip", "windows",
                                 *(f"no-{tool}" for tool in TOOLS if not facts[tool]))
    return facts


def package_facts(deb, scratch):
    """What the suite knows of a package and of its programs, which it
    unpacks under scratch."""
    root = os.path.join(scratch, "root")
    try:
        subprocess.run(["dpkg-deb", "--extract", deb, root], check=True,
                       capture_output=True, text=True)
    except subprocess.CalledProcessError as error:
        raise pytest.UsageError(f"--package={deb}: {error.stderr.strip()}") from None
    architecture = subprocess.run(["dpkg-deb", "--field", deb, "Architecture"], check=True,
                                  capture_output=True, text=True).stdout.strip()
    return {**installed_facts(root, scratch, ["deb"]),
            "package": os.path.abspath(deb),
            "architecture": architecture}


def pytest_configure(config):
    build_dir = config.getoption("build_dir")
    package = config.getoption("package")
    installed = config.getoption("installed")
    archive = config.getoption("archive")
    zipped = config.getoption("zip")
    if [bool(build_dir), bool(package), installed, bool(archive), bool(zipped)].count(True) != 1:
        raise pytest.UsageError("name what to test: --build-dir=DIR, --package=DEB, "
                                "--installed, --archive=TAR or --zip=ZIP")
    if build_dir:
        config.facts = build_facts(build_dir)
    else:
        config.scratch = tempfile.mkdtemp(prefix="valorpi-tests.")
        if package:
            config.facts = package_facts(package, config.scratch)
        elif archive:
            config.facts = archive_facts(archive, config.getoption("linkage"), config.scratch)
        elif zipped:
            config.facts = zip_facts(zipped, config.getoption("zip_build"), config.scratch)
        else:
            config.facts = installed_facts("/", config.scratch, ["deb", "installed"])
    if config.facts.get("system") == "Windows":
        # Each record ends with the console's CR LF (standard output in text
        # mode); the library handles the signals that Windows has, and an
        # abort ends the run with the C runtime's status.
        programs.LINE_END = b"\r\n"
        for name, record in programs.RECORDS.items():
            programs.RECORDS[name] = record.replace(b"\n", b"\r\n")
        for signum in (signal.SIGQUIT, signal.SIGTRAP):
            del programs.LIBRARY_SIGNALS[signum]
        programs.ABORTED = config.facts["abort_status"]
        for signum, (report, status) in programs.LIBRARY_SIGNALS.items():
            programs.LIBRARY_SIGNALS[signum] = (
                report.replace(b"\n", b"\r\n"), programs.ABORTED if status < 0 else status)
    emulator = config.getoption("emulator")
    if emulator is not None:
        config.facts["emulator"] = shlex.split(emulator)
    if config.facts["emulator"]:
        programs.EMULATED = True
        # qemu-user writes a core file of an aborted target where it runs.
        resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
        if not build_dir:
            config.facts["left_out"] = {**left_out("emulated"), **config.facts["left_out"]}

    # The examples that hypothesis keeps between runs by hand belong to the
    # build, not to the checkout; under CI it keeps none.
    hypothesis.configuration.set_hypothesis_home_dir(
        os.path.join(config.facts["build_dir"], "tests", "hypothesis"))
    hypothesis.settings.register_profile("dev", max_examples=200, **_common)
    # Programs installed, packaged or archived, or run under an emulator or
    # wine, many times slower to start, take the package's examples.
    profile = os.environ.get("HYPOTHESIS_PROFILE")
    if not profile and (not build_dir or config.facts["emulator"]):
        profile = "package"
    hypothesis.settings.load_profile(profile or ("ci" if os.environ.get("CI") else "dev"))


def pytest_unconfigure(config):
    if hasattr(config, "scratch"):
        shutil.rmtree(config.scratch)


def pytest_runtest_setup(item):
    """Skips the modules that the build leaves out, saying why."""
    reason = item.config.facts["left_out"].get(item.module.__name__.removeprefix("test_"))
    if reason is not None:
        pytest.skip(f"left out: {reason}")


def left_out_named(config):
    """The reasons for the modules named on the command line, where every one
    of them is left out (as CTest names one); else nothing."""
    left_out = getattr(config, "facts", {}).get("left_out", {})
    modules = {pathlib.Path(arg.split("::")[0]).stem.removeprefix("test_") for arg in config.args}
    return [left_out[module] for module in sorted(modules)] if modules <= left_out.keys() else []


def pytest_sessionfinish(session, exitstatus):
    """A run of left-out modules only, whose tests all skipped or which
    skipped whole, ends with status 77, which CTest shows as not run."""
    if left_out_named(session.config) and exitstatus in (pytest.ExitCode.OK,
                                                         pytest.ExitCode.NO_TESTS_COLLECTED):
        session.exitstatus = 77


def pytest_terminal_summary(terminalreporter, config):
    for reason in left_out_named(config):
        terminalreporter.write_line(f"left out: {reason}")


@pytest.fixture(scope="session")
def facts(request):
    """What the build under test decided (its build-facts.json), or what is
    known of the package under test."""
    return request.config.facts


@pytest.fixture(scope="session")
def build_fact(facts):
    """A fact that only a build knows; a test that needs it skips when the
    programs under test come from a package."""
    def fact(name):
        if name not in facts:
            pytest.skip(f"only a build knows its {name.replace('_', ' ')}")
        return facts[name]
    return fact


@pytest.fixture(scope="session")
def emulator(facts):
    """The command line that runs an executable of the target: empty where
    the machine runs them itself."""
    return facts["emulator"]


@pytest.fixture(scope="session")
def skip_signals_the_emulator_keeps(emulator):
    """Skips a test whose signal the emulator keeps for itself. qemu-user (7
    on Debian 12, 10 on Debian 13) takes a floating-point exception that
    another process sends while the target holds it blocked (held) for a
    fault of its own, and ends with a segmentation fault. Beyond that, qemu 7
    passes every signal on to the target; later versions end at once on an
    abort signal, and take a floating-point exception or trace trap sent by
    the kernel (as a tracer injects it) for a fault of their own."""
    if not emulator:
        return lambda signum, from_kernel=False, held=False: None
    version = subprocess.run([emulator[0], "--version"], capture_output=True, text=True,
                             check=True).stdout
    major = int(re.search(r"version (\d+)\.", version).group(1))

    def skip(signum, from_kernel=False, held=False):
        how = "sent by the kernel" if from_kernel else "sent by another process"
        kept = set()
        if major > 7:
            kept = {signal.SIGABRT, *([signal.SIGFPE, signal.SIGTRAP] if from_kernel else [])}
        if held and not from_kernel and signum == signal.SIGFPE:
            kept.add(signum)
            how += " while the target holds it"
        if signum in kept:
            pytest.skip(f"{emulator[0]} {major} keeps {signal.Signals(signum).name} "
                        f"{how} for itself")
    return skip


@pytest.fixture(scope="session")
def log_dir(facts, tmp_path_factory):
    """Where the sanitizers and valgrind write their reports."""
    path = tmp_path_factory.mktemp("logs")
    # AddressSanitizer reports go to files, apart from what the library
    # writes. UndefinedBehaviorSanitizer ignores log_path when built in with
    # it: its "runtime error:" report and exit status 1 come on standard error,
    # which every test checks.
    if facts["sanitizers"]:
        os.environ["ASAN_OPTIONS"] = f"log_path={path}/asan"
        os.environ["UBSAN_OPTIONS"] = "print_stacktrace=1"
    return path


@pytest.fixture
def asan_reports(log_dir):
    """A function that takes AddressSanitizer's reports out of the log
    directory, and returns them."""
    return lambda: programs.take_reports(log_dir, "asan")


@pytest.fixture
def known_library_fault(facts, asan_reports):
    """A function that tells whether a run ended in the library's known
    fault: where the library is built with the sanitizers, a report that
    is that fault; any other report fails the test."""
    def check(result):
        report = asan_reports()
        if not report:
            return False
        assert facts.get("f2c_sanitized") and programs.the_librarys_known_fault(report), report
        assert result.returncode != 0
        return True
    return check


@pytest.fixture(autouse=True)
def no_tool_reports(log_dir):
    """Fails the test after which a sanitizer or valgrind wrote a report."""
    yield
    reports = []
    for file in sorted(log_dir.iterdir()):
        text = file.read_text(encoding="utf-8", errors="replace")
        file.unlink()
        if text.strip():
            reports.append(f"--- {file.name}\n{text}")
    assert not reports, "tool reports:\n" + "\n".join(reports)


@pytest.fixture(scope="session")
def commands(facts, emulator):
    """The command line that runs each program."""
    return {name: [*emulator, facts[name]] for name in RECORDS}


@pytest.fixture(params=sorted(RECORDS))
def program(request, commands):
    """Each program in turn: its name, command line and record."""
    name = request.param
    return name, commands[name], RECORDS[name]


@pytest.fixture(params=sorted(RECORDS))
def executable(request, facts):
    """Each built executable in turn."""
    return facts[request.param]
