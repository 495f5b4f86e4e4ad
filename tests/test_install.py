"""What cmake --install puts in a prefix, and a release's static archive
holds as it lays it out: the programs, runnable from there, their manual
page, in English and in Spanish, the license, and libf2c's notice wherever
the programs carry libf2c inside. For Windows, as its zip lays them out: the
programs at the top, beside the texts, which are named .txt and end their
lines with CR LF, the README for Windows users among them, and no manual."""

import gzip
import os
import pathlib
import re
import subprocess

import pytest

from programs import RECORDS, readelf, run


@pytest.fixture(scope="module")
def prefix(facts, tmp_path_factory):
    if "archive" in facts:
        return pathlib.Path(facts["prefix"])
    path = tmp_path_factory.mktemp("prefix")
    subprocess.run([facts["cmake"], "--install", facts["build_dir"], "--prefix", path],
                   check=True, capture_output=True)
    return path


def windows(facts):
    return facts.get("system") == "Windows"


def text(facts, prefix, name):
    """An installed text and what it reads as, its line ends made LF."""
    if windows(facts):
        path = prefix / f"{name}.txt"
        return path, path.read_bytes().replace(b"\r\n", b"\n") if path.exists() else None
    path = prefix / "share" / "doc" / "valorpi" / name
    return path, path.read_bytes() if path.exists() else None


@pytest.mark.parametrize("name", sorted(RECORDS))
def test_installed_program_runs_from_the_prefix(facts, prefix, emulator, name):
    program = prefix / ("" if windows(facts) else "bin") / os.path.basename(facts[name])
    result = run([*emulator, program], b"1\n")
    assert (result.returncode, result.stdout, result.stderr) == (0, RECORDS[name], b"")
    if facts.get("system") != "Windows":  # which has no search path in its executables
        dynamic = readelf("--dynamic", program)
        assert "RUNPATH" not in dynamic and "RPATH" not in dynamic


@pytest.mark.parametrize("directory, name_section", [("man1", "NAME"), ("es/man1", "NOMBRE")])
def test_one_manual_page_serves_both_programs(facts, prefix, directory, name_section):
    if windows(facts):
        assert not (prefix / "share").exists(), "Windows has no manual"
        return
    pages = prefix / "share" / "man" / directory
    assert os.readlink(pages / "fixedpi.1.gz") == "listpi.1.gz"
    with gzip.open(pages / "listpi.1.gz", "rt", encoding="utf-8") as page:
        text = page.read()
    assert re.search(r"^\.TH LISTPI 1 ", text, re.MULTILINE)
    assert f"\n.SH {name_section}\nlistpi, fixedpi \\- " in text


@pytest.mark.parametrize("name, source", [("LICENSE", "LICENSE"),
                                          ("README", "docs/windows-README.txt")])
def test_license_comes_with_the_programs(facts, prefix, name, source):
    path, installed = text(facts, prefix, name)
    if name == "README" and not windows(facts):
        assert installed is None, "the README for Windows users, elsewhere"
        return
    if windows(facts):
        assert path.read_bytes().count(b"\n") == path.read_bytes().count(b"\r\n")
    assert installed == (pathlib.Path(__file__).parent.parent / source).read_bytes()


def test_libf2c_notice_comes_with_programs_that_carry_libf2c(facts, build_fact, prefix):
    _, notice = text(facts, prefix, "libf2c-copyright")
    if facts["linkage"] == "shared":
        assert notice is None, "the programs load libf2c, which brings its own"
        return
    assert b"copyright notice appear in all" in notice
    if "archive" in facts:
        return  # a release's archive: no build to compare with
    # The notice of the library linked (under the same root, usr/ on Debian),
    # as the system has it.
    system, library = build_fact("f2c_notice"), build_fact("f2c_library")
    shared_root = os.path.commonpath([os.path.realpath(system), os.path.realpath(library)])
    assert os.path.relpath(system, shared_root).startswith("share/doc/"), (system, library)
    assert os.path.relpath(library, shared_root).startswith("lib/"), (system, library)
    with open(system, "rb") as file:
        assert notice == file.read()
