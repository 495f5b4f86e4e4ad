"""What cmake --install puts in a prefix, and a release's static archive
holds as it lays it out: the programs, runnable from there, their manual
page, in English and in Spanish, the license, and libf2c's notice wherever
the programs carry libf2c inside."""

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


@pytest.mark.parametrize("name", sorted(RECORDS))
def test_installed_program_runs_from_the_prefix(facts, prefix, emulator, name):
    program = prefix / "bin" / os.path.basename(facts[name])
    result = run([*emulator, program], b"1\n")
    assert (result.returncode, result.stdout, result.stderr) == (0, RECORDS[name], b"")
    if facts.get("system") != "Windows":  # which has no search path in its executables
        dynamic = readelf("--dynamic", program)
        assert "RUNPATH" not in dynamic and "RPATH" not in dynamic


@pytest.mark.parametrize("directory, name_section", [("man1", "NAME"), ("es/man1", "NOMBRE")])
def test_one_manual_page_serves_both_programs(prefix, directory, name_section):
    pages = prefix / "share" / "man" / directory
    assert os.readlink(pages / "fixedpi.1.gz") == "listpi.1.gz"
    with gzip.open(pages / "listpi.1.gz", "rt", encoding="utf-8") as page:
        text = page.read()
    assert re.search(r"^\.TH LISTPI 1 ", text, re.MULTILINE)
    assert f"\n.SH {name_section}\nlistpi, fixedpi \\- " in text


def test_license_comes_with_the_programs(prefix):
    source = pathlib.Path(__file__).parent.parent / "LICENSE"
    assert (prefix / "share" / "doc" / "valorpi" / "LICENSE").read_bytes() == source.read_bytes()


def test_libf2c_notice_comes_with_programs_that_carry_libf2c(facts, build_fact, prefix):
    notice = prefix / "share" / "doc" / "valorpi" / "libf2c-copyright"
    if facts["linkage"] == "shared":
        assert not notice.exists(), "the programs load libf2c, which brings its own"
        return
    assert b"copyright notice appear in all" in notice.read_bytes()
    if "archive" in facts:
        return  # a release's archive: no build to compare with
    # The notice of the library linked (under the same root, usr/ on Debian),
    # as the system has it.
    system, library = build_fact("f2c_notice"), build_fact("f2c_library")
    shared_root = os.path.commonpath([os.path.realpath(system), os.path.realpath(library)])
    assert os.path.relpath(system, shared_root).startswith("share/doc/"), (system, library)
    assert os.path.relpath(library, shared_root).startswith("lib/"), (system, library)
    with open(system, "rb") as file:
        assert notice.read_bytes() == file.read()
