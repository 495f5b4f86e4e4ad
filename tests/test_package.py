"""The Debian package: what it holds, what it depends on, and that dpkg
installs it and its programs run. Given with --package; the rest of the
suite then tests the programs in it."""

import gzip
import os
import re
import subprocess

import pytest

from programs import RECORDS, needed, output, readelf, run


@pytest.fixture(scope="module")
def package(facts):
    """The package under test (--package)."""
    return facts["package"]


@pytest.fixture(scope="module")
def root(package, tmp_path_factory):
    """A throwaway root with an empty dpkg database, the package installed."""
    path = tmp_path_factory.mktemp("root")
    (path / "var/lib/dpkg/info").mkdir(parents=True)
    (path / "var/lib/dpkg/updates").mkdir()
    (path / "var/lib/dpkg/status").touch()
    # Its dependencies are those of this machine, not of the empty root, and
    # so may be its architecture. dpkg runs ldconfig and start-stop-daemon,
    # which a user's PATH may lack.
    environment = {**os.environ, "PATH": os.environ["PATH"] + ":/usr/sbin:/sbin"}
    subprocess.run(["dpkg", f"--root={path}", "--force-depends", "--force-not-root",
                    "--force-script-chrootless", "--force-architecture", "--install", package],
                   check=True, capture_output=True, env=environment)
    return path


def test_package_installs_programs_manual_and_copyright(root):
    files = set(output("dpkg", f"--root={root}", "--listfiles", "valorpi").split())
    assert {"/usr/bin/listpi", "/usr/bin/fixedpi",
            "/usr/share/man/man1/listpi.1.gz", "/usr/share/man/man1/fixedpi.1.gz",
            "/usr/share/man/es/man1/listpi.1.gz", "/usr/share/man/es/man1/fixedpi.1.gz",
            "/usr/share/doc/valorpi/copyright",
            "/usr/share/doc/valorpi/changelog.gz"} <= files


@pytest.mark.parametrize("directory", ["man1", "es/man1"])
def test_one_version_in_the_package_and_its_manual(package, root, directory):
    # A rebuild's version adds to the release's: 1.0.0+b1.
    version = re.match(r"[0-9.]+", output("dpkg-deb", "--field", package, "Version")).group()
    with gzip.open(root / "usr/share/man" / directory / "listpi.1.gz", "rt",
                   encoding="utf-8") as page:
        title = next(line for line in page if line.startswith(".TH "))
    assert f'"valorpi {version}"' in title, title


@pytest.mark.parametrize("name", sorted(RECORDS))
def test_installed_program_runs(root, emulator, name):
    result = run([*emulator, root / "usr/bin" / name], b"1\n")
    assert (result.returncode, result.stdout, result.stderr) == (0, RECORDS[name], b"")


def owner(soname, architecture):
    """The package that ships a shared library where the dynamic loader finds
    it for the architecture, in its multiarch directory (/lib merged into
    /usr/lib or not). Nothing of another architecture is installed here:
    for one, the package that ships the library for this machine's, since
    Debian names a library's package alike on every architecture."""
    triplet = output("dpkg-architecture", f"--host-arch={architecture}",
                     "--query=DEB_HOST_MULTIARCH").strip()
    ours = output("dpkg-architecture", "--query=DEB_HOST_MULTIARCH").strip()
    if re.match(r"ld[-.]", soname):  # the dynamic loader, named by architecture
        soname = "libc.so.6"         # (ld-linux-armhf.so.3, ld.so.1), of the C library
    for directory in (f"/usr/lib/{triplet}", f"/lib/{triplet}", f"/usr/lib/{ours}", f"/lib/{ours}"):
        found = subprocess.run(["dpkg-query", "--search", f"{directory}/{soname}"],
                               capture_output=True, text=True, check=False)
        if found.returncode == 0:
            return found.stdout.split(":", 1)[0]
    raise AssertionError(f"no installed package ships {soname} for {architecture} or for "
                         "this machine's architecture")


def test_depends_on_exactly_the_packages_of_the_libraries_linked(facts, package, root):
    wanted = {owner(soname, facts["architecture"])
              for name in RECORDS for soname in needed(root / "usr/bin" / name)}
    depends = output("dpkg-deb", "--field", package, "Depends").strip()
    named = {re.match(r"\s*([a-z0-9.+-]+)", item).group(1) for item in depends.split(",")}
    assert named == wanted
    assert all("(>=" in item for item in depends.split(",")), depends


def test_depends_on_a_c_library_that_loads_packed_relocations(package, root):
    # Packed relative relocations (DT_RELR) need glibc 2.36, which no symbol
    # that the executables take from it says.
    packed = [name for name in RECORDS
              if "GLIBC_ABI_DT_RELR" in readelf("--version-info", root / "usr/bin" / name)]
    if not packed:
        pytest.skip("the executables have no packed relative relocations")
    depends = output("dpkg-deb", "--field", package, "Depends")
    versions = re.findall(r"\blibc6 \(>= ([^)]+)\)", depends)
    assert any(subprocess.run(["dpkg", "--compare-versions", version, "ge", "2.36"],
                              check=False).returncode == 0 for version in versions), depends
