"""The daily scripts take the names they know and refuse any other, before
they install or build anything, saying which names they know."""

import os
import pathlib
import subprocess

import pytest

SOURCE = pathlib.Path(__file__).resolve().parent.parent


@pytest.fixture
def nothing_installs(tmp_path):
    """An environment in which dpkg and apt-get fail at once, whoever is the
    user, saying that they were run: a script gets no further than them."""
    for tool in ("apt-get", "dpkg", "dpkg-query", "sudo"):
        stub = tmp_path / tool
        stub.write_text(f"#!/bin/sh\necho '{tool} was run' >&2\nexit 99\n")
        stub.chmod(0o755)
    return {**os.environ, "PATH": f"{tmp_path}:{os.environ['PATH']}"}


def run_script(command, env):
    return subprocess.run(command, cwd=SOURCE, env=env, stdin=subprocess.DEVNULL,
                          capture_output=True, timeout=30, check=False)


@pytest.mark.parametrize("command", [
    ["script/setup", "shared", "no-such-preset"],
    ["script/setup", "package-riscv64"],                 # no package is made for it
    ["script/test", "no-such-preset"],
    ["script/test", "default", "tests/test_read.py"],   # pytest's arguments follow "--"
], ids=" ".join)
def test_an_unknown_name_is_refused(nothing_installs, command):
    result = run_script(command, nothing_installs)
    assert (result.returncode, result.stdout) == (2, b""), result.stderr
    assert b"was run" not in result.stderr
    # It names what it knows, the presets among them.
    assert b" shared " in result.stderr and b" i386 " in result.stderr


@pytest.mark.parametrize("name", ["shared", "lint", "bench", "package", "package-arm64",
                                  "sbuild", "piuparts", "autopkgtest", "reproducible"])
def test_a_known_name_goes_on_to_install(nothing_installs, name):
    result = run_script(["script/setup", name], nothing_installs)
    assert result.returncode == 99, result.stderr
    assert b"was run" in result.stderr and b"not a name it knows" not in result.stderr
