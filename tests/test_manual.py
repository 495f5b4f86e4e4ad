"""The manual page, in English and in Spanish, as the build makes it or the
package installs it: mandoc and man render each without a complaint, man
finds each where a reader's language asks for it, and the Spanish page has
the English one's sections, with the programs' own words unchanged, and
then its translator's."""

import gzip
import os
import re
import shutil
import subprocess

import pytest

from programs import LIBRARY_SIGNALS, RECORDS

# Where each page lies under the manual's directory (man_path).
PAGES = {"en": "man1", "es": "es/man1"}

# The sections of the English page, and their names in the Spanish one.
SECTIONS = {"NAME": "NOMBRE", "SYNOPSIS": "SINOPSIS", "DESCRIPTION": "DESCRIPCIÓN",
            "EXIT STATUS": "ESTADO DE SALIDA", "DIAGNOSTICS": "DIAGNÓSTICOS",
            "EXAMPLES": "EJEMPLOS", "BUGS": "DEFECTOS"}
# The section that the Spanish page adds at its end: who translated it, and
# where to report a mistake.
TRANSLATION = "TRADUCCIÓN"

# What the programs and libf2c write that the pages quote: a translation
# leaves it as it is.
WRITTEN = [*(record.decode().rstrip("\r\n") for record in RECORDS.values()),
           *(report.decode().rstrip("\r\n") for report, _ in LIBRARY_SIGNALS.values()),
           "list in: end of file", "invalid number: incomprehensible list input",
           "write end: ", "bad repetition count", "exponent field",
           "apparent state: unit 5 (unnamed)", "last format: list io",
           "lately reading direct formatted external IO"]


def page(facts, language, name="listpi"):
    return os.path.join(facts["man_path"], PAGES[language], f"{name}.1.gz")


def source(facts, language):
    with gzip.open(page(facts, language), "rt", encoding="utf-8") as file:
        return file.read()


def rendered(facts, language):
    """The page as mandoc shows it, in lines too wide to break any text."""
    result = subprocess.run([facts["mandoc"], "-T", "utf8", "-O", "width=1000",
                             page(facts, language)],
                            capture_output=True, text=True, check=True)
    return re.sub(".\b", "", result.stdout)  # bold and underline, as overstrikes


@pytest.fixture
def man():
    found = shutil.which("man")
    if not found:
        pytest.skip("man (man-db) not found")
    return found


@pytest.mark.parametrize("language", PAGES)
def test_mandoc_finds_nothing_to_report(facts, language):
    result = subprocess.run([facts["mandoc"], "-T", "lint", page(facts, language)],
                            capture_output=True, text=True, check=False)
    assert (result.returncode, result.stdout, result.stderr) == (0, "", "")


@pytest.mark.parametrize("language", PAGES)
def test_man_renders_it_without_a_warning(facts, man, language):
    # As lintian checks a package's manual pages.
    environment = {**os.environ, "MANWIDTH": "80", "LC_ALL": "C.UTF-8"}
    result = subprocess.run([man, "--warnings", "-E", "UTF-8", "-l", page(facts, language)],
                            capture_output=True, text=True, env=environment, check=False)
    assert (result.returncode, result.stderr) == (0, "")
    assert result.stdout.startswith("LISTPI(1)")


@pytest.mark.parametrize("language", PAGES)
@pytest.mark.parametrize("name", sorted(RECORDS))
def test_man_finds_the_page_in_the_language_asked_for(facts, man, language, name):
    environment = dict(os.environ)
    if facts["installed"]:
        environment.pop("MANPATH", None)  # where man itself looks
    else:
        environment["MANPATH"] = facts["man_path"]
    result = subprocess.run([man, "-w", "-L", language, name], capture_output=True,
                            text=True, env=environment, check=False)
    assert (result.returncode, result.stderr) == (0, "")
    assert os.path.samefile(result.stdout.strip(), page(facts, language, name))
    # fixedpi's page is listpi's.
    assert os.path.samefile(page(facts, language, name), page(facts, language))


def test_the_spanish_page_has_the_english_pages_sections(facts):
    def sections(text, macro):
        return [line.split(" ", 1)[1].strip('"')
                for line in text.splitlines() if line.startswith(f".{macro} ")]
    english, spanish = source(facts, "en"), source(facts, "es")
    assert [*(SECTIONS[name] for name in sections(english, "SH")), TRANSLATION] == \
        sections(spanish, "SH")
    assert len(sections(english, "SS")) == len(sections(spanish, "SS"))


def test_the_spanish_page_quotes_the_programs_unchanged(facts):
    english, spanish = rendered(facts, "en"), rendered(facts, "es")
    for text in WRITTEN:
        assert text in english, f"the English page no longer quotes {text!r}"
        assert text in spanish, f"the Spanish page does not quote {text!r} as it is written"


def translate(build_fact, directory, english=None):
    """The Spanish page made as the build makes it, from a copy of man/ in
    directory whose English page english() rewrites: the finished run, and
    where the page (and its compressed form) would be. An earlier build's
    page is there beforehand."""
    source = directory / "man"
    shutil.copytree(os.path.join(build_fact("source_dir"), "man"), source)
    if english:
        page = source / "listpi.1"
        page.write_text(english(page.read_text(encoding="utf-8")), encoding="utf-8")
    output, compressed = directory / "es" / "listpi.1", directory / "es" / "man1" / "listpi.1.gz"
    compressed.parent.mkdir(parents=True)
    output.write_text("older\n")
    compressed.write_text("older\n")
    result = subprocess.run(
        [build_fact("cmake"), f"-DPO4A={build_fact('po4a')}",
         f"-DMSGATTRIB={build_fact('msgattrib')}", f"-DSOURCE_DIR={source}",
         f"-DWORK_DIR={directory / 'po4a'}", "-DLANGUAGE=es", f"-DOUTPUT={output}",
         f"-DCOMPRESSED={compressed}", "-DPROJECT_VERSION=1", "-DMANUAL_DATE=2000-01-01",
         "-P", source / "translate.cmake"],
        capture_output=True, text=True, check=False)
    return result, output, compressed


def changed(page):
    """The English page with the line after its NAME heading changed."""
    lines = page.split("\n")
    lines[lines.index(".SH NAME") + 1] += ", never translated"
    return "\n".join(lines)


@pytest.mark.parametrize("change, english", [
    ("changed", changed),
    ("added", lambda page: page + ".PP\nThis sentence is new, never translated\n"),
])
def test_a_string_without_its_translation_stops_the_build(build_fact, tmp_path, change,
                                                          english):
    result, output, compressed = translate(build_fact, tmp_path, english)
    assert result.returncode != 0, f"the {change} string went through"
    assert "no current translation" in result.stderr
    # The string is named, as the catalogue's msgid ends with it.
    assert 'never translated"\n' in result.stderr, result.stderr
    assert not output.exists() and not compressed.exists()


def test_the_page_is_made_where_the_path_has_a_blank(build_fact, tmp_path):
    # po4a hands its paths on to gettext's tools unquoted.
    directory = tmp_path / "with a blank"
    result, output, _ = translate(build_fact, directory)
    assert result.returncode == 0, result.stderr
    assert "\n.SH NOMBRE\n" in output.read_text(encoding="utf-8")
