# Sourced by the scripts, from the checkout's top directory: what several of
# them need, written once.

# Root runs apt and dpkg itself; anyone else through sudo.
sudo=
[ "$(id -u)" -eq 0 ] || sudo=sudo

# This machine's Debian release.
codename=$(. /etc/os-release && echo "$VERSION_CODENAME")

# package_version: the version of debian/changelog's newest entry (dpkg-dev).
package_version() { dpkg-parsechangelog --show-field Version; }

# deb ARCH: the binary package that script/debian/package (for this machine)
# or script/debian/cross ARCH builds for ARCH.
deb() { echo "build/package/$1/valorpi_$(package_version)_$1.deb"; }

# The Debian releases that the package is built for besides the changelog's
# own (unstable), oldest first.
releases=(bookworm trixie forky)

# rebuild SUITE: for a release other than the changelog's, the number of the
# binNMU with which script/debian/sbuild rebuilds the package for it, as
# Debian rebuilds a package for a release: its place among the releases, so
# that the version rises from one release to the next. Empty for unstable.
rebuild() {
  local i
  for i in "${!releases[@]}"; do
    [ "${releases[$i]}" != "$1" ] || { echo $((i + 1)); return 0; }
  done
}

# sbuilt SUITE ARCH: the package that script/debian/sbuild SUITE builds for ARCH.
sbuilt() {
  local binnmu
  binnmu=$(rebuild "$1")
  echo "build/sbuild/$1/valorpi_$(package_version)${binnmu:++b$binnmu}_$2.deb"
}

# The lintian tags that a newer lintian gives for what the package keeps
# for Debian 12, and that an older one gives for the current policy, which
# it does not know yet; docs/package.md says why each stays.
lintian_kept=(package-uses-old-debhelper-compat-version redundant-priority-optional-field
  redundant-rules-requires-root-no-field newer-standards-version)

# lintian_tags LOG WHAT [TAG...]: show the tags that lintian gave for the
# package in LOG (lintian's output, or a build log holding it), and fail,
# saying that WHAT reports them, where one of them is neither of
# lintian_kept nor of the TAGs given.
lintian_tags() {
  local tags kept=("${lintian_kept[@]}" "${@:3}") explained
  tags=$(grep -E '^[EWIPX]: valorpi' "$1" || true)
  [ -n "$tags" ] || return 0
  echo "$tags"
  explained=$(IFS='|'; echo "${kept[*]}")
  if grep -vqE "^[A-Z]: valorpi[^:]*: ($explained)( |$)" <<<"$tags"; then
    echo "${0#./}: $2 reports tags not explained" >&2
    return 1
  fi
}

# apt_update: bring apt's lists up to date, once for all the scripts that
# run within an hour in this checkout (the stamp build/apt-updated).
apt_update() {
  [ -z "$(find build/apt-updated -mmin -60 2>/dev/null)" ] || return 0
  $sudo apt-get update -q
  mkdir -p build && touch build/apt-updated
}

# installed PACKAGE: whether it is installed for this machine's
# architecture, or as a package for all architectures.
installed() {
  dpkg-query -W -f='${Architecture} ${Status}\n' "$1" 2>/dev/null |
    grep -xE "($(dpkg --print-architecture)|all) install ok installed" >/dev/null
}

# apt_get COMMAND ARGUMENT...: apt-get COMMAND with apt's lists up to date,
# using sudo where this user is not root; one at a time among the scripts
# of a checkout that run side by side (a lock on this file, which writes
# nothing).
apt_get() {
  (
    flock 9
    apt_update
    $sudo env DEBIAN_FRONTEND=noninteractive \
      apt-get -y -q --no-install-recommends -o DPkg::Lock::Timeout=600 "$@"
  ) 9<script/lib.sh
}

# need PACKAGE...: install those that are missing.
need() {
  local missing=() package
  for package in "$@"; do
    installed "$package" || missing+=("$package")
  done
  [ ${#missing[@]} -gt 0 ] || return 0
  echo "==> Installing ${missing[*]}"
  apt_get install "${missing[@]}"
}

# in_archive PACKAGE: whether this release's archive has PACKAGE (Debian 14
# has no wine or hyperfine yet). grep reads all that apt-cache writes: with
# -q it would stop at the first match, and the rest of apt-cache's writes
# would end it with SIGPIPE, a failure under pipefail.
in_archive() {
  apt_update >/dev/null
  apt-cache show --no-all-versions "$1" 2>/dev/null | grep '^Version:' >/dev/null
}

# build_depends: install what debian/control asks to build the package and
# run its suite.
build_depends() {
  installed dpkg-dev && dpkg-checkbuilddeps debian/control 2>/dev/null && return 0
  echo "==> Installing the package's build dependencies"
  apt_get build-dep ./
}

# released ARCH: whether this machine's Debian release has ARCH, as its
# Release file in apt's lists says; if not, says so and ends the script with
# status 3.
released() {
  ls /var/lib/apt/lists/*Release >/dev/null 2>&1 || apt_update >/dev/null
  grep -lx "Codename: $codename" /var/lib/apt/lists/*Release |
    xargs -r grep -qE "^Architectures:.* $1( |$)" && return 0
  echo "${0#./}: $(. /etc/os-release && echo "$PRETTY_NAME") has no $1 packages:" \
    "this target cannot be built here" >&2
  exit 3
}

# logged LOG COMMAND...: run the command with its output in LOG; where it
# fails, show the end of LOG and fail with its status.
logged() {
  local log=$1 status=0
  shift
  "$@" >"$log" 2>&1 || status=$?
  [ "$status" -eq 0 ] || tail -n 60 "$log"
  return "$status"
}

# architecture NAME: sets triplet, processor, compiler and emulator to the
# fields of the architecture NAME in cmake/architectures.txt; fails where it
# has no such line.
architecture() {
  local name
  while read -r name triplet processor compiler emulator; do
    [ "$name" != "$1" ] || return 0
  done < <(grep -v '^#' cmake/architectures.txt)
  return 1
}

# architectures: the names of the architectures in cmake/architectures.txt.
architectures() { awk '!/^#/ && NF { print $1 }' cmake/architectures.txt; }

# export_tree DIR: copy the checkout's files, committed or not (but not those
# that git ignores, such as build/), into DIR.
export_tree() {
  mkdir -p "$1"
  # The checkout may belong to another user than the one who runs this.
  git -c safe.directory="$PWD" ls-files -z --cached --others --exclude-standard |
    xargs -0 tar -cf - | tar -xf - -C "$1"
}

# debian_mirror: the Debian mirror that this machine's apt sources name.
debian_mirror() {
  local mirror
  mirror=$(apt-get indextargets --format '$(REPO_URI)' 'Label: Debian' 'Identifier: Packages' |
    sort -u | head -n 1)
  [ -n "$mirror" ] || { echo "no Debian mirror in apt's sources" >&2; return 1; }
  echo "$mirror"
}

# mkroot VARIANT SUITE TARGET [MMDEBSTRAP-OPTION...]: a clean root of the
# Debian release SUITE as mmdebstrap's VARIANT makes it (apt, buildd,
# minbase) into TARGET, from this machine's Debian mirror.
mkroot() {
  local variant=$1 suite=$2 target=$3 mirror
  mirror=$(debian_mirror)
  echo "==> mmdebstrap --variant=$variant $suite from $mirror into $target"
  # The archive may serve Release files past their Valid-Until, as it does
  # this machine's apt.
  mmdebstrap --quiet --variant="$variant" --mode=unshare \
    --aptopt='Acquire::Check-Valid-Until "false"' --aptopt='Acquire::Check-Date "false"' \
    "${@:4}" "$suite" "$target" "$mirror"
}

# can_unshare: whether this user can make a user namespace here.
can_unshare() { unshare --user --map-root-user true 2>/dev/null; }

# not_served LOG: where apt's output in LOG has a 404 for a file that the
# archive lists (a mirror part-way through an update), say so with those
# lines and end the script with status 3: this cannot be done here.
not_served() {
  grep -q '^E: Failed to fetch .* 404 ' "$1" || return 0
  echo "${0#./}: the archive lists packages that it does not serve:" >&2
  grep '^E: Failed to fetch' "$1" >&2
  exit 3
}

# user_namespace WHAT: make ready for clean roots in a user namespace:
# mmdebstrap, uidmap, and a range of subordinate user and group ids for
# this user past those of every other user, unless it has one. Where no
# user namespace can be made here (the kernel refuses one in a chroot, and
# may to an unprivileged user), says that WHAT cannot be done and ends with
# status 3, which CI takes as a skip.
user_namespace() {
  local user first
  need mmdebstrap uidmap
  user=$(id -un)
  if ! grep -q "^$user:" /etc/subuid 2>/dev/null || ! grep -q "^$user:" /etc/subgid 2>/dev/null; then
    first=$(cat /etc/subuid /etc/subgid 2>/dev/null |
      awk -F: 'BEGIN { n = 100000 } $2 + $3 > n { n = $2 + $3 } END { print n }')
    echo "==> Giving $user the subordinate ids $first to $((first + 65535))"
    $sudo usermod --add-subuids "$first-$((first + 65535))" \
      --add-subgids "$first-$((first + 65535))" "$user"
  fi
  can_unshare && return 0
  echo "${0#./}: no user namespace can be made here (in a chroot, or refused by the" \
    "kernel): $1" >&2
  exit 3
}

# release_root SUITE: sets root to build/sbuild/SUITE/root.tar, a clean root
# of the Debian release SUITE as its build daemons have it (buildd), made
# once for every script that builds in it; remove it to have it made anew.
# Made under a lock and moved into place whole, so that the scripts side by
# side wait for one root and never take a half-made one.
release_root() {
  root=build/sbuild/$1/root.tar
  mkdir -p "$(dirname "$root")"
  (
    flock 8
    [ -e "$root" ] || { mkroot buildd "$1" "${root%.tar}.new.tar" && mv "${root%.tar}.new.tar" "$root"; }
  ) 8>"$root.lock"
}

# sbuild_in SUITE OUT [SBUILD-OPTION...]: the source package, made from the
# checkout's files, built in OUT the way Debian's build daemons build it:
# with sbuild, in a clean root of the Debian release SUITE that holds only
# build-essential and the package's build dependencies, in a user namespace,
# with no network; that release's lintian on it, every tag of which fails
# the build but those for what the package keeps for Debian 12. The root is
# release_root's. Sets log to the build's log. Ends
# the script with status 3 where it cannot build here: no user namespace, an
# archive that does not serve the build dependencies that it lists, or a
# release without the crossbuild-essential of the target.
sbuild_in() {
  local suite=$1 out=$2 version root status=0
  shift 2
  # sbuild in unshare mode; iproute2 brings its network namespace's loopback up.
  need dpkg-dev sbuild iproute2
  user_namespace "sbuild cannot build"
  version=$(package_version)
  release_root "$suite"
  mkdir -p "$out"

  rm -rf "$out/valorpi-$version" "$out"/valorpi_* "$out"/valorpi-dbgsym_*
  export_tree "$out/valorpi-$version"
  (cd "$out" && dpkg-source --build "valorpi-$version" >/dev/null)
  echo "==> sbuild $suite${*:+ $*}, with $suite's lintian (log: $out/sbuild.log)"
  logged "$out/sbuild.log" env -C "$out" sbuild --chroot-mode=unshare \
    --chroot="$PWD/$root" --dist="$suite" \
    --run-lintian --lintian-opts="--pedantic --info" --no-run-piuparts --no-run-autopkgtest \
    "$@" "valorpi_$version.dsc" || status=$?
  # The log, beside its copy named by the time of the build.
  log=$(ls "$out"/valorpi_*.build | grep -v 'Z\.build$')
  if [ "$status" -ne 0 ]; then
    # Any failure but the archive's, unmet dependencies included, is ours:
    # a 404 for what it lists, or no crossbuild-essential for the target.
    not_served "$log"
    grep -q 'Depends: crossbuild-essential-[^ ]* but it is not installable' "$log" || return 1
    echo "${0#./}: $suite has no crossbuild-essential for the target, which a cross build needs" >&2
    exit 3
  fi
  grep -E '^(Status|Build-Time|Lintian):' "$log"
  # A build for another release than the changelog's names that release in
  # its .changes.
  if [ "$suite" = "$(dpkg-parsechangelog --show-field Distribution)" ]; then
    lintian_tags "$log" "lintian on $suite"
  else
    lintian_tags "$log" "lintian on $suite" distribution-and-changes-mismatch
  fi
}
