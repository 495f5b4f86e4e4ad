"""The daily scripts refuse a name they do not know, before they install or
build anything, and say which names they know."""

import os
import pathlib
import subprocess

import pytest

SOURCE = pathlib.Path(__file__).resolve().parent.parent


@pytest.fixture
def nothing_installs(tmp_path):
    """An environment in which dpkg and apt-get fail at once, whoever is the
    user: a script that went on past the name would install nothing."""
    for tool in ("apt-get", "dpkg", "dpkg-query", "sudo"):
        stub = tmp_path / tool
        stub.write_text(f"#!/bin/sh\necho '{tool} was run' >&2\nexit 99\n")
        stub.chmod(0o755)
    return {**os.environ, "PATH": f"{tmp_path}:{os.environ['PATH']}"}


@pytest.mark.parametrize("command", [
    ["script/setup", "shared", "no-such-preset"],
    ["script/test", "no-such-preset"],
    ["script/test", "default", "tests/test_read.py"],   # pytest's arguments follow "--"
], ids=" ".join)
def test_an_unknown_name_is_refused(nothing_installs, command):
    result = subprocess.run(command, cwd=SOURCE, env=nothing_installs, stdin=subprocess.DEVNULL,
                            capture_output=True, timeout=30, check=False)
    assert (result.returncode, result.stdout) == (2, b""), result.stderr
    assert b"was run" not in result.stderr
    # It names what it knows, the presets among them.
    assert b" shared " in result.stderr and b" i386 " in result.stderr
