"""The daily scripts take the names they know and refuse any other, before
they install or build anything, saying which names they know; every
architecture of the table has its preset, and no preset names another; the
source package holds the checkout's files and nothing that a work tree
gathers; the package's clean testbed maps the caller's own subordinate ids,
whoever else has some; a build in a clean root fails but where the archive
cannot make it (it does not serve what it lists, or has no cross toolchain
for the target), or its lintian reports a tag that is not kept; what is
built twice must be the same bytes; a package is in the archive where apt-cache shows it; a
release holds what was made and its sums, is a clean commit's alone, and
signs its sums with the key it is given; debian/changelog is read once
dpkg-dev is installed; the benchmark's table takes no
ratio to a time of none."""

import json
import os
import pathlib
import runpy
import shutil
import subprocess
import tempfile

import pytest

SOURCE = pathlib.Path(__file__).resolve().parent.parent


def table_names(table):
    """The names of the rows of a table of cmake/, in order."""
    with open(SOURCE / "cmake" / table, encoding="utf-8") as rows:
        return [row.split()[0] for row in rows if row.strip() and not row.startswith("#")]


def changelog_version():
    return subprocess.run(["dpkg-parsechangelog", "--show-field", "Version"], cwd=SOURCE,
                          capture_output=True, text=True, check=True).stdout.strip()


@pytest.mark.parametrize("table, hidden", [("architectures.txt", "architecture"),
                                           ("windows.txt", "windows-target")])
def test_the_tables_rows_and_their_presets_agree(table, hidden):
    names = set(table_names(table))
    with open(SOURCE / "CMakePresets.json", encoding="utf-8") as file:
        presets = json.load(file)
    found = {preset["name"] for preset in presets["configurePresets"]
             if preset.get("inherits") == hidden}
    assert not names - found, f"presets missing for {sorted(names - found)}"
    assert not found - names, f"presets for {sorted(found - names)}, " \
        f"which cmake/{table} does not have"


@pytest.mark.parametrize("table", ["architectures.txt", "windows.txt"])
def test_each_row_is_made_in_one_of_the_releases(table):
    """The last column of each row names the release whose root makes its
    downloads: one of those that the scripts know, which sbuild_in and
    in_root can make a root of."""
    releases = subprocess.run(["bash", "-c", ". script/lib.sh && echo ${releases[@]}"],
                              cwd=SOURCE, capture_output=True, text=True,
                              check=True).stdout.split()
    with open(SOURCE / "cmake" / table, encoding="utf-8") as rows:
        made_in = {row.split()[0]: row.split()[-1] for row in rows
                   if row.strip() and not row.startswith("#")}
    assert {name for name, release in made_in.items() if release not in releases} == set()


def test_the_source_package_holds_the_checkouts_files_only(tmp_path):
    """A file planted in each place that .gitignore names (what builds, tests
    and dpkg-buildpackage leave in a work tree), at the top and, where the
    pattern names no directory of its own, in tests/, where the suite runs:
    debian/source/options keeps every one of them out of the source package
    that dpkg-source builds there."""
    if not all(shutil.which(tool) for tool in ("dpkg-source", "git")):
        pytest.skip("no dpkg-source or git: script/setup installs them")
    listed = subprocess.run(
        ["git", "-c", f"safe.directory={SOURCE}", "ls-files", "-z", "--cached", "--others",
         "--exclude-standard"], cwd=SOURCE, capture_output=True, check=True).stdout
    files = sorted(name for name in listed.decode().split("\0") if name)
    tree = tmp_path / "valorpi"
    for name in files:
        (tree / name).parent.mkdir(parents=True, exist_ok=True)
        shutil.copy2(SOURCE / name, tree / name)
    patterns = [line.strip() for line in (SOURCE / ".gitignore").read_text().splitlines()
                if line.strip() and not line.startswith("#")]
    for pattern in patterns:
        path = pattern.replace("*", "planted") + ("planted" if pattern.endswith("/") else "")
        for place in [path] + ([] if "/" in pattern.rstrip("/") else [f"tests/{path}"]):
            (tree / place).parent.mkdir(parents=True, exist_ok=True)
            (tree / place).write_text("planted\n")
    subprocess.run(["dpkg-source", "--build", "valorpi"], cwd=tmp_path, capture_output=True,
                   check=True)
    tarball, = tmp_path.glob("*.tar.*")
    members = subprocess.run(["tar", "-tf", tarball], capture_output=True, text=True,
                             check=True).stdout.splitlines()
    held = sorted(member.split("/", 1)[1] for member in members if not member.endswith("/"))
    # dpkg-source leaves out version control files, .gitignore among them.
    assert held == [name for name in files if name != ".gitignore"]


def stubs(directory, tools):
    """An environment whose PATH finds these tools first in directory: each
    a shell script, given its body."""
    directory.mkdir(exist_ok=True)
    for name, body in tools.items():
        stub = directory / name
        stub.write_text(f"#!/bin/sh\n{body}\n")
        stub.chmod(0o755)
    return {**os.environ, "PATH": f"{directory}:{os.environ['PATH']}"}


@pytest.fixture
def nothing_installs(tmp_path):
    """An environment in which dpkg and apt-get fail at once, whoever is the
    user, saying that they were run: a script gets no further than them."""
    return stubs(tmp_path, {tool: f"echo '{tool} was run' >&2\nexit 99"
                            for tool in ("apt-get", "dpkg", "dpkg-query", "sudo")})


def scripts_checkout(tmp_path):
    """The checkout's scripts and debian/ in a git work tree of their own,
    where what they write stays."""
    checkout = tmp_path / "checkout"
    for part in ("debian", "script"):
        shutil.copytree(SOURCE / part, checkout / part)
    subprocess.run(["git", "init", "-q"], cwd=checkout, check=True)
    return checkout


# The machine as the scripts see it, through the tools they run: everything
# installed, sudo doing as it is told, user namespaces at hand, and a clean
# root made at once, as an empty file.
READY = {
    "dpkg-query": "echo 'all install ok installed'",
    "sudo": 'exec "$@"',
    "usermod": ":",
    "unshare": ":",
    "apt-get": '[ "$1" != indextargets ] || echo http://deb.debian.org/debian/',
    "mmdebstrap": 'eval "target=\\${$(($# - 1))}"; touch "$target"',
}


def run_script(command, env):
    return subprocess.run(command, cwd=SOURCE, env=env, stdin=subprocess.DEVNULL,
                          capture_output=True, timeout=30, check=False)


@pytest.mark.parametrize("command, refused", [
    (["script/setup", "shared", "no-such-preset"], b"no-such-preset"),
    (["script/setup", "package"], b"package"),            # script/debian/package's own
    (["script/test", "no-such-preset"], b"no-such-preset"),
    (["script/test", "default", "tests/test_read.py"],    # pytest's arguments follow "--"
     b"tests/test_read.py"),
], ids=lambda value: " ".join(value) if isinstance(value, list) else "")
def test_an_unknown_name_is_refused(nothing_installs, command, refused):
    result = run_script(command, nothing_installs)
    assert (result.returncode, result.stdout) == (2, b""), result.stderr
    assert b"was run" not in result.stderr
    assert result.stderr.startswith(command[0].encode() + b": " + refused + b": ")
    # It names what it knows, the presets among them.
    assert b" shared " in result.stderr and b" i386 " in result.stderr


@pytest.mark.parametrize("name", ["shared", "lint", "arm64"])
def test_a_known_name_goes_on_to_install(nothing_installs, name):
    result = run_script(["script/setup", name], nothing_installs)
    assert result.returncode == 99, result.stderr
    assert b"was run" in result.stderr and b"not a name it knows" not in result.stderr


def test_a_target_this_release_has_not_stops_before_anything_installs(nothing_installs):
    releases = list(pathlib.Path("/var/lib/apt/lists").glob("*Release"))
    listed = " ".join(line for release in releases for line in release.read_text().splitlines()
                      if line.startswith("Architectures:")).split()
    lacking = [name for name in table_names("architectures.txt") if name not in listed]
    if not releases or not lacking:
        pytest.skip("this release has every architecture of cmake/architectures.txt")
    result = run_script(["script/setup", lacking[0]], nothing_installs)
    assert result.returncode == 3, result.stderr
    assert b"was run" not in result.stderr
    assert f"has no {lacking[0]} packages".encode() in result.stderr


# What /etc/subuid and /etc/subgid hold on a machine that has a user besides
# root: that user's range comes first.
PLANTED_IDS = "newcomer:100000:65536\nroot:165536:65536\n"
ROOTS_MAPPING = [[0, 0, 1], [1, 165536, 65536]]


@pytest.fixture
def planted_ids(tmp_path):
    """A command prefix that runs the rest in a mount namespace of its own,
    where the planted files are bound over /etc/subuid and /etc/subgid: the
    machine's own files are never touched."""
    if os.geteuid() != 0:
        pytest.skip("binding files over /etc/subuid and /etc/subgid needs root")
    if not os.path.exists("/usr/bin/newuidmap"):
        pytest.skip("no newuidmap (uidmap): script/setup installs it for root")
    # As the scripts' can_unshare asks.
    if subprocess.run(["unshare", "--user", "--map-root-user", "true"], capture_output=True,
                      timeout=30, check=False).returncode != 0:
        pytest.skip("no user namespace can be made here (in a chroot, or refused by the kernel)")
    for name in ("subuid", "subgid"):
        (tmp_path / name).write_text(PLANTED_IDS)
    bind = (f"mount --bind {tmp_path}/subuid /etc/subuid && "
            f"mount --bind {tmp_path}/subgid /etc/subgid && exec \"$@\"")
    return ["unshare", "--mount", "sh", "-c", bind, "sh"]


def id_maps(planted_ids, unshare):
    """The user and group id maps of a namespace that unshare makes as
    autopkgtest-virt-unshare makes the testbed's, or its report."""
    command = [unshare, "--map-auto", "--map-root-user", "--user", "--mount", "--",
               "cat", "/proc/self/uid_map", "/proc/self/gid_map"]
    result = subprocess.run(planted_ids + command, cwd=SOURCE, capture_output=True,
                            text=True, timeout=30, check=False)
    if result.returncode != 0:
        return result.stderr
    return [[int(field) for field in line.split()] for line in result.stdout.splitlines()]


def test_the_testbed_maps_the_callers_own_ids(planted_ids):
    assert id_maps(planted_ids, "script/debian/own-range/unshare") == ROOTS_MAPPING * 2


def test_util_linux_maps_another_users_ids(planted_ids):
    # Debian 12's is refused by newuidmap; Debian 13's maps the first range.
    assert id_maps(planted_ids, "/usr/bin/unshare") != ROOTS_MAPPING * 2, (
        "util-linux's --map-auto maps root's own ids: script/debian/own-range can go")


def test_the_changelog_is_read_once_dpkg_dev_is_installed(tmp_path):
    """On a fresh machine, which has no dpkg-dev, reading debian/changelog
    installs it first: each step's script reads it before it installs
    anything else."""
    installed = tmp_path / "dpkg-dev-installed"
    env = stubs(tmp_path / "bin", {
        "dpkg-query": f'[ ! -e {installed} ] || echo "all install ok installed"',
        "sudo": 'exec "$@"',
        "apt-get": f'case "$*" in *"install dpkg-dev") touch {installed} ;; esac',
        "dpkg-parsechangelog": f'[ -e {installed} ] || exit 127; echo 1.0-1',
    })
    result = subprocess.run(["bash", "-euo", "pipefail", "-c", ". script/lib.sh; package_version"],
                            cwd=scripts_checkout(tmp_path), env=env, stdin=subprocess.DEVNULL,
                            capture_output=True, text=True, timeout=30, check=False)
    assert (result.returncode, result.stdout) == (0, "1.0-1\n"), result.stderr


# The end of an sbuild log whose dependencies the archive lists but does not
# serve (a mirror part-way through an update), and of one whose dependencies
# cannot be met.
NOT_SERVED = ("E: Failed to fetch http://deb.debian.org/debian/pool/main/g/glibc/"
              "libc6_2.41-12%2bdeb13u5_s390x.deb  404  Not Found [IP: 192.0.2.1 80]\n"
              "E: Package build dependencies not satisfied; skipping\n")
NO_CROSS = (" sbuild-build-depends-main-dummy:loong64 : Depends: debhelper-compat:loong64 (= 13)\n"
            "  Depends: crossbuild-essential-loong64:amd64 but it is not installable\n"
            "E: Package build dependencies not satisfied; skipping\n")
UNMET = ("libf2c2-dev:s390x : Depends: libc6:s390x (>= 2.38) but it is not installable\n"
         "E: Package build dependencies not satisfied; skipping\n")


@pytest.fixture
def sbuild_ends(tmp_path):
    """Runs script/roots.sh's sbuild_in in a checkout of its own, with an sbuild
    that writes the given log and ends with the given status; the clean root
    is an empty file. Gives its status and report."""
    if not all(os.path.exists(f"/usr/bin/{tool}") for tool in ("dpkg-source", "git")):
        pytest.skip("no dpkg-source or git: script/setup installs them")
    checkout = scripts_checkout(tmp_path)
    env = stubs(tmp_path / "bin", {
        **READY, "sbuild": 'printf "%s" "$SBUILD_LOG" >valorpi_test.build\nexit "$SBUILD_STATUS"'})

    def run(status, log):
        env.update(SBUILD_STATUS=str(status), SBUILD_LOG=log)
        command = f". script/roots.sh; sbuild_in bookworm {tmp_path}/out --host=s390x"
        result = subprocess.run(["bash", "-euo", "pipefail", "-c", command], cwd=checkout,
                                env=env, stdin=subprocess.DEVNULL, capture_output=True,
                                text=True, timeout=60, check=False)
        return result.returncode, result.stderr
    return run


@pytest.mark.parametrize("status, log, ends, said", [
    (0, "Status: successful\n", 0, None),
    (3, NOT_SERVED, 3, "does not serve"),   # the archive's fault: it cannot be built here
    (3, NO_CROSS, 3, "has no crossbuild-essential"),  # nor without the target's cross toolchain
    (3, UNMET, 1, None),          # the package's, or its dependencies'
    (2, "Status: failed\n", 1, None),
    # lintian's tags: one that the package keeps, and one planted that it does not.
    (0, "Status: successful\nI: valorpi source: newer-standards-version 4.7.2 (current is 4.6.2)\n",
     0, None),
    (0, "Status: successful\nW: valorpi: binary-without-manpage usr/bin/listpi\n", 1,
     "reports tags not explained"),
], ids=["built", "not served", "no cross toolchain", "unmet", "failed", "a tag kept",
        "a tag not kept"])
def test_an_sbuild_fails_unless_the_archive_cannot_build_it(sbuild_ends, status, log, ends,
                                                             said):
    returncode, report = sbuild_ends(status, log)
    assert returncode == ends, report
    for words in ("does not serve", "has no crossbuild-essential", "reports tags not explained"):
        assert (words in report) == (words == said), report


@pytest.mark.parametrize("build, same", [
    ("echo same", True),
    ("echo \"$PWD\"", False),      # the build's path, which reprotest varies
    ("date +%s%N", False),           # the clock
    ("date +%z", False),             # the time zone
], ids=["the same bytes", "the path", "the clock", "the zone"])
def test_what_reprotest_builds_again_must_be_the_same_bytes(tmp_path, build, same):
    """reproduced (script/roots.sh) passes only where reprotest's build,
    varied, makes the bytes of the one before it, and shows what differs."""
    if not all(shutil.which(tool) for tool in ("reprotest", "diffoscope", "faketime", "disorderfs")):
        pytest.skip("no reprotest, diffoscope, faketime or disorderfs: script/setup installs them")
    checkout = scripts_checkout(tmp_path)
    # Nothing installed: those that reprotest varies with are there.
    command = (f'. script/roots.sh; need() {{ :; }}; mkdir out; {build} >out/file; '
               f'reproduced . \'{build} >out/file\' out/file')
    result = subprocess.run(["bash", "-euo", "pipefail", "-c", command], cwd=checkout,
                            stdin=subprocess.DEVNULL, capture_output=True, text=True,
                            timeout=120, check=False)
    assert (result.returncode == 0) == same, result.stdout + result.stderr
    assert ("reprotest: No differences in ./out/file" in result.stdout) == same, result.stdout
    assert ("+++ " in result.stdout) != same, result.stdout  # diffoscope's report


@pytest.mark.parametrize("first, second, ends, tries, said", [
    ("", None, 0, 1, None),                       # from this machine's sources
    (NOT_SERVED, "", 0, 2, None),                 # then from the release's own archive
    (NOT_SERVED, NOT_SERVED, 3, 2, "does not serve"),  # the archive's fault: not here
    ("E: Unable to locate package libf2c2\n", "E: Unable to locate package libf2c2\n", 1, 2,
     None),
], ids=["extracted", "security archive behind", "not served", "failed"])
def test_another_architectures_packages_come_from_the_release_where_security_lacks_them(
        tmp_path, first, second, ends, tries, said):
    """unpack (script/lib.sh) extracts with mmdebstrap from this machine's
    sources, and again from the release's own archive where that fails; it
    fails unless that gives them, and cannot where the archive does not
    serve what it lists."""
    checkout = scripts_checkout(tmp_path)
    tries_file = tmp_path / "tries"
    # Each call: its mirrors recorded a line each, then the report of its turn.
    mmdebstrap = (f'echo "$*" >>{tries_file}\n'
                  f'[ "$(wc -l <{tries_file})" -eq 1 ] && report="$FIRST" || report="$SECOND"\n'
                  'printf "%s" "$report" >&2\n[ -z "$report" ]')
    env = stubs(tmp_path / "bin", {**READY, "mmdebstrap": mmdebstrap, "fakeroot": 'exec "$@"'})
    env.update(FIRST=first, SECOND=second or "")
    result = subprocess.run(["bash", "-euo", "pipefail", "-c",
                             ". script/lib.sh; unpack arm64 libf2c2-dev libc6"],
                            cwd=checkout, env=env, stdin=subprocess.DEVNULL,
                            capture_output=True, text=True, timeout=30, check=False)
    assert result.returncode == ends, result.stderr
    calls = tries_file.read_text().splitlines()
    assert len(calls) == tries, calls
    assert all("--variant=extract --mode=chrootless --architectures=arm64" in call
               and "--include=libf2c2-dev,libc6" in call for call in calls), calls
    if tries == 2:
        assert calls[1].endswith(" http://deb.debian.org/debian/"), calls
    assert ((checkout / "build/debian/arm64/unpacked").exists()) == (ends == 0)
    assert ("does not serve" in result.stderr) == (said is not None), result.stderr


@pytest.mark.parametrize("apt_cache, found", [
    # apt-cache writes a record a few lines at a time, on after its Version.
    ("echo 'Package: wine'; echo 'Version: 8.0'; sleep 0.2; echo 'Description: x'", True),
    ("echo 'E: No packages found' >&2; exit 100", False),
], ids=["shown", "not shown"])
def test_a_package_is_in_the_archive_where_apt_cache_shows_it(tmp_path, apt_cache, found):
    env = stubs(tmp_path / "bin", {**READY, "apt-cache": apt_cache})
    result = subprocess.run(["bash", "-euo", "pipefail", "-c", ". script/lib.sh; in_archive wine"],
                            cwd=scripts_checkout(tmp_path), env=env, stdin=subprocess.DEVNULL, capture_output=True,
                            text=True, timeout=30, check=False)
    assert (result.returncode == 0) == found, result.stderr


# The scripts that make the release's files, each making its files in the
# checkout, with the record of its root beside them (a root of "old" with one
# package, or where sbuild built them, "old" alone), but where its name (its
# argument) is CANNOT, which it cannot make here (status 3), FAIL, which
# fails, or HALF, which makes its files but cannot finish (status 3) and so
# records no commit.
MAKERS = {
    "debian/package": "build/package/$arch/valorpi_$v.dsc build/package/$arch/valorpi_$v.tar.xz "
                      "build/package/$arch/valorpi_${v}_$arch.deb "
                      "build/package/$arch/valorpi_${v}_$arch.buildinfo",
    "debian/cross": "build/package/$1/valorpi_${v}_$1.deb build/package/$1/valorpi_${v}_$1.buildinfo",
    "linux/archive": "build/static/$1/valorpi-$v-linux-$1.tar.xz",
    "windows/package": "build/package/$1/valorpi-$v-$1-x86_64.zip",
}


def git(checkout, *args):
    subprocess.run(["git", "-c", "user.name=test", "-c", "user.email=test@localhost", *args],
                   cwd=checkout, check=True, capture_output=True)


def release_checkout(tmp_path, cannot="-", fail="-", half="-"):
    """A checkout, committed, whose makers are stubs, and the environment
    that script/release runs in there."""
    if not all(os.path.exists(f"/usr/bin/{tool}") for tool in ("dpkg-parsechangelog", "git")):
        pytest.skip("no dpkg-parsechangelog or git: script/setup installs them")
    checkout = scripts_checkout(tmp_path)
    shutil.copytree(SOURCE / "cmake", checkout / "cmake")
    shutil.copy(SOURCE / ".gitignore", checkout)
    for maker, files in MAKERS.items():
        (checkout / "script" / maker).write_text(
            "#!/bin/sh\nset -e\narch=$(dpkg --print-architecture)\n"
            "v=$(dpkg-parsechangelog --show-field Version)\n"
            f'[ "$1" != "{cannot}" ] || {{ echo "cannot make $1" >&2; exit 3; }}\n'
            f'[ "$1" != "{fail}" ] || exit 1\n'
            f"for file in {files}; do mkdir -p \"${{file%/*}}\"; echo \"$file\" >\"$file\";\n"
            f'  [ "$1" = "{half}" ] || git rev-parse HEAD >"${{file%/*}}/commit"; done\n'
            f'[ "$1" != "{half}" ] || {{ echo "cannot test $1 here" >&2; exit 3; }}\n'
            + ('echo old >"${file%/*}/root"\n' if maker == "debian/cross" else
               'printf "old\\nlibf2c2 1 all\\n" >"${file%/*}/root"\n'))
    git(checkout, "add", "--all")
    git(checkout, "commit", "-q", "-m", "release")
    return checkout, stubs(tmp_path / "bin", READY)


def release(checkout, env, *args):
    return subprocess.run(["script/release", *args], cwd=checkout, env=env,
                          stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=60,
                          check=False)


@pytest.mark.parametrize("cannot, fail, ends, missing", [
    ("-", "-", 0, []),
    ("s390x", "-", 0, ["valorpi_{v}_s390x.deb", "valorpi-{v}-linux-s390x.tar.xz"]),
    ("-", "windows", 1, None),
], ids=["every file", "one cannot be made here", "one fails"])
def test_the_release_holds_what_was_made_and_their_sums(tmp_path, cannot, fail, ends, missing):
    checkout, env = release_checkout(tmp_path, cannot, fail)
    result = release(checkout, env)
    assert result.returncode == ends, result.stderr
    if ends:
        return
    version = changelog_version()
    missing = {name.format(v=version) for name in missing}
    release_dir = checkout / "build/release" / version
    architectures = table_names("architectures.txt")
    here = subprocess.run(["dpkg", "--print-architecture"], capture_output=True, text=True,
                          check=True).stdout.strip()
    windows = table_names("windows.txt")
    downloads = {f"valorpi_{version}.dsc", f"valorpi_{version}.tar.xz",
                 *(f"valorpi-{version}-{name}-x86_64.zip" for name in windows)}
    for arch in {here, *architectures}:
        downloads |= {f"valorpi_{version}_{arch}.deb", f"valorpi-{version}-linux-{arch}.tar.xz"}
    downloads -= missing
    made = downloads | {"COMMIT", "ROOTS"} | {
        name.replace(".deb", ".buildinfo") for name in downloads if name.endswith(".deb")}
    assert {path.name for path in release_dir.iterdir()} == made | {"SHA256SUMS"}
    sums = (release_dir / "SHA256SUMS").read_text().splitlines()
    assert sorted(line.split("  ")[1] for line in sums) == sorted(made)
    # Each download's root named once: its packages, or sbuild's .buildinfo.
    named = {}
    for line in (release_dir / "ROOTS").read_text().splitlines():
        if not line.startswith(" "):
            names, said = line.split(": ", 1)
            named.update(dict.fromkeys(names.split(", "), said))
    assert set(named) == downloads
    for name, said in named.items():
        assert said.startswith("built by sbuild in a clean root of Debian old, with the packages"
                               f" that {name[:-4]}.buildinfo" if name.endswith(".deb") and
                               here not in name else
                               "made in a clean root of Debian old, with:"), name
    assert "\n  libf2c2 1 all\n" in (release_dir / "ROOTS").read_text()
    subprocess.run(["sha256sum", "--quiet", "-c", "SHA256SUMS"], cwd=release_dir, check=True)
    head = subprocess.run(["git", "rev-parse", "HEAD"], cwd=checkout, capture_output=True,
                          text=True, check=True).stdout
    assert (release_dir / "COMMIT").read_text() == head
    said = result.stdout.split("Not in it", 1)[1] if "Not in it" in result.stdout else ""
    assert sorted(line.split(":")[0].strip() for line in said.splitlines()[1:]) == sorted(missing)
    assert "SHA256SUMS unsigned" in result.stdout


@pytest.mark.parametrize("change, refusal", [
    ("untracked", "changes that no commit holds"),
    ("another commit", "is made from"),
])
def test_the_release_is_a_commits_alone(tmp_path, change, refusal):
    checkout, env = release_checkout(tmp_path)
    assert release(checkout, env).returncode == 0
    if change == "untracked":
        (checkout / "debian" / "planted").write_text("not committed\n")
        result = release(checkout, env)
    else:
        # What the makers made before stays; the commit moves on.
        git(checkout, "commit", "-q", "--allow-empty", "-m", "another")
        result = release(checkout, env, "--reuse")
    assert result.returncode == 1, result.stdout
    assert refusal in result.stderr


def test_what_a_script_could_not_finish_is_missing_from_the_release(tmp_path):
    """A file whose script could not test it here is not released, with
    --reuse too, where only the commit that the script records last tells."""
    checkout, env = release_checkout(tmp_path, half="s390x")
    version = changelog_version()
    for args in [(), ("--reuse",)]:
        result = release(checkout, env, *args)
        assert result.returncode == 0, result.stderr
        said = result.stdout.split("Not in it", 1)[1]
        assert f"valorpi_{version}_s390x.deb: script/debian/cross s390x" in said
        released = {path.name for path in (checkout / "build/release" / version).iterdir()}
        assert f"valorpi_{version}_s390x.deb" not in released
        assert f"valorpi_{version}_arm64.deb" in released


def check_signature(checkout, env, result):
    """The release made, and its sums' signature good, and only for them."""
    assert result.returncode == 0, result.stderr
    version = changelog_version()
    release_dir = checkout / "build/release" / version
    verified = subprocess.run(["gpg", "--batch", "--verify", "SHA256SUMS.asc", "SHA256SUMS"],
                              cwd=release_dir, env=env, capture_output=True, text=True,
                              check=False)
    assert verified.returncode == 0, verified.stderr
    # The signature is of the sums as they are: a changed sum fails it.
    (release_dir / "SHA256SUMS").write_text("0" * 64 + "  COMMIT\n")
    assert subprocess.run(["gpg", "--batch", "--verify", "SHA256SUMS.asc", "SHA256SUMS"],
                          cwd=release_dir, env=env, capture_output=True,
                          check=False).returncode != 0


def test_the_release_signs_its_sums_with_the_key_it_is_given(tmp_path):
    if not all(shutil.which(tool) for tool in ("gpg", "gpg-agent")):
        pytest.skip("no gpg or gpg-agent: script/setup installs them")
    checkout, env = release_checkout(tmp_path)
    # A home of its own, whose agent's socket path is short enough.
    home = tempfile.mkdtemp(prefix="valorpi-gpg.")
    env = {**env, "GNUPGHOME": home}
    try:
        subprocess.run(["gpg", "--batch", "--passphrase", "", "--quick-generate-key",
                        "valorpi test <test@localhost>", "ed25519", "sign", "never"],
                       env=env, check=True, capture_output=True)
        result = release(checkout, {**env, "RELEASE_KEY": "test@localhost"})
        check_signature(checkout, env, result)
    finally:
        subprocess.run(["gpgconf", "--kill", "gpg-agent"], env=env, check=False,
                       capture_output=True)
        shutil.rmtree(home, ignore_errors=True)


def test_the_benchmark_takes_no_ratio_to_a_time_of_none():
    """hyperfine gives a mean of 0 ms to a run shorter than the shell's
    start-up that it subtracts, as the C program's can be on a busy machine."""
    ratio = runpy.run_path(str(SOURCE / "bench" / "measure.py"))["ratio"]
    assert [ratio(0.3, 0.0), ratio(0.3, 0.2)] == ["—", "1.50×"]
