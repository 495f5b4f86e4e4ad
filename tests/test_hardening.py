"""The executables keep the hardening that the build asks for."""

import json
import re

import pytest

from programs import readelf


def test_position_independent(facts, executable):
    if facts["linkage"] == "all-static":
        pytest.skip("the target's C library cannot start a static position-independent "
                    "executable: this one is not")
    assert re.search(r"Type:\s+DYN", readelf("--file-header", executable))
    assert re.search(r"FLAGS_1\).*\bPIE\b", readelf("--dynamic", executable))


def test_full_relro(facts, executable):
    assert "GNU_RELRO" in readelf("--program-headers", executable)
    if facts["linkage"] == "all-static":
        return  # no dynamic section: nothing is bound at run time
    assert re.search(r"\(FLAGS\).*\bBIND_NOW\b|\(FLAGS_1\).*\bNOW\b",
                     readelf("--dynamic", executable))


def test_our_code_built_with_stack_protector(executable):
    switches = readelf("--string-dump=.GCC.command.line", executable)
    assert "-fstack-protector-strong" in switches


def test_our_code_built_for_cet_on_x86(executable):
    # Debian's C start files carry no CET property, so the linker marks no
    # executable as CET-ready: what the build can guarantee is that all of
    # our own code is compiled for it. CET exists on x86 only.
    machine = re.search(r"Machine:\s+(.+)", readelf("--file-header", executable)).group(1)
    x86 = machine in ("Advanced Micro Devices X86-64", "Intel 80386")
    switches = readelf("--string-dump=.GCC.command.line", executable)
    assert ("-fcf-protection=full" in switches) == x86, machine


def test_sources_fortified(build_fact):
    # Nothing in our code calls a checked function, so the executables cannot
    # show this: read it from the compile commands. Level 2 is ours; flags
    # given to the build (dpkg-buildflags') may choose another.
    if build_fact("build_type") == "Debug":
        pytest.skip("a debug build goes without the optimiser, which _FORTIFY_SOURCE needs")
    with open(build_fact("compile_commands"), encoding="utf-8") as file:
        entries = [e for e in json.load(file) if "/tests/" not in e["file"]]
    assert entries
    for entry in entries:
        levels = re.findall(r"-D_FORTIFY_SOURCE=(\d)", entry["command"])
        assert levels and int(levels[-1]) >= 2, entry["file"]
