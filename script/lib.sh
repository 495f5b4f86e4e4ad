# shellcheck shell=bash
# Sourced by the scripts, from the checkout's top directory: what every
# day's scripts need, written once: apt, setup's, the presets, the tables.
# script/roots.sh, which sources it, has what the roots and the release need.

# What the scripts make is readable by all, whatever the user's umask, as
# dpkg-buildpackage makes it: the root of a user namespace (mmdebstrap's,
# sbuild's), which is none of this user's ids, reads it.
umask 022

# Root runs apt and dpkg itself; anyone else through sudo.
sudo=
[ "$(id -u)" -eq 0 ] || sudo=sudo
codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
release_name=$(. /etc/os-release && echo "$PRETTY_NAME")

# presets: the names of CMakePresets.json's configure presets but the hidden
# ones, a line each: the builds that the scripts take. Read with awk, as
# before anything is installed there is no JSON reader.
presets() {
  awk -F'"' '$2 == "name" { if (name != "") print name; name = $4 }
    $2 == "hidden" { name = "" } END { if (name != "") print name }' CMakePresets.json
}

# changelog FIELD: that field of debian/changelog's newest entry; dpkg-dev,
# which reads it, installed first (its report on standard error), as a
# script may ask before it installs anything else.
changelog() {
  installed dpkg-dev || need dpkg-dev >&2
  dpkg-parsechangelog --show-field "$1"
}

# package_version: the version of debian/changelog's newest entry.
package_version() { changelog Version; }

# The analysers of the lint preset, which script/setup lint and script/lint
# install.
# shellcheck disable=SC2034  # read by the scripts that source this file
lint_tools=(clang-tidy cppcheck shellcheck)

# The releases that the package is built for besides the changelog's own
# (unstable), oldest first.
releases=(bookworm trixie forky)

# apt_update: apt's lists brought up to date once an hour for all the
# scripts of this checkout (the stamp build/apt-updated), one at a time among
# the scripts side by side (a lock on this file), as apt_get.
apt_update() { (flock 9 && lists_updated) 9<script/lib.sh; }
lists_updated() {
  [ -z "$(find build/apt-updated -mmin -60 2>/dev/null)" ] || return 0
  $sudo apt-get update -q
  mkdir -p build && touch build/apt-updated
}

# installed PACKAGE: whether it is installed for this architecture or all.
installed() {
  dpkg-query -W -f='${Architecture} ${Status}\n' "$1" 2>/dev/null |
    grep -xE "($(dpkg --print-architecture)|all) install ok installed" >/dev/null
}

# apt_get COMMAND ARGUMENT...: apt-get with its lists up to date, one at a
# time among the scripts side by side (a lock on this file).
apt_get() {
  (
    flock 9
    lists_updated
    $sudo env DEBIAN_FRONTEND=noninteractive \
      apt-get -y -q --no-install-recommends -o DPkg::Lock::Timeout=600 "$@"
  ) 9<script/lib.sh
}

# need PACKAGE...: install those that are missing.
need() {
  local missing=() package
  for package; do installed "$package" || missing+=("$package"); done
  [ ${#missing[@]} -gt 0 ] || return 0
  echo "==> Installing ${missing[*]}"
  apt_get install "${missing[@]}"
}

# in_archive PACKAGE: whether this release's archive has it (Debian 14 has
# no wine or hyperfine yet). Not grep -q: stopping at the match, it would
# end apt-cache by SIGPIPE, a failure under pipefail.
in_archive() {
  apt_update >/dev/null
  apt-cache show --no-all-versions "$1" 2>/dev/null | grep '^Version:' >/dev/null
}

# build_depends: install what debian/control asks to build and test; to
# build alone where DEB_BUILD_PROFILES is nocheck.
build_depends() {
  local profiles=(${DEB_BUILD_PROFILES:+-P"$DEB_BUILD_PROFILES"})
  installed dpkg-dev && dpkg-checkbuilddeps "${profiles[@]}" debian/control 2>/dev/null && return 0
  echo "==> Installing the package's build dependencies"
  apt_get build-dep "${profiles[@]}" ./
}

# cannot WHY: say that this cannot be done here, and end with status 3,
# which CI takes as a skip.
cannot() { echo "${0#./}: $*" >&2; exit 3; }

# released ARCH: unless this release's Release file in apt's lists has ARCH,
# cannot.
released() {
  ls /var/lib/apt/lists/*Release >/dev/null 2>&1 || apt_update >/dev/null
  grep -lx "Codename: $codename" /var/lib/apt/lists/*Release |
    xargs -r grep -qE "^Architectures:.* $1( |$)" ||
    cannot "$release_name has no $1 packages:" \
      "this target cannot be built here"
}

# logged LOG COMMAND...: the command, its output in LOG; where it fails, the
# end of LOG shown and its status returned.
logged() {
  "${@:2}" >"$1" 2>&1 && return 0
  local status=$?
  tail -n 60 "$1"
  return "$status"
}

# row TABLE NAME COLUMN...: sets the variables named as those columns of the
# header line of TABLE (under cmake/; "# name COLUMN...") to the fields of
# NAME's row; a COLUMN:VARIABLE sets VARIABLE. Fails where it has no such
# row; stops where the header has no such column.
row() {
  local columns fields asked column i
  read -ra columns < <(sed -n 's/^# name /name /p' "cmake/$1")
  read -ra fields < <(awk -v name="$2" '!/^#/ && $1 == name' "cmake/$1")
  [ ${#fields[@]} -gt 0 ] || return 1
  for asked in "${@:3}"; do
    column=${asked%%:*}
    for i in "${!columns[@]}"; do [ "${columns[$i]}" != "$column" ] || break; done
    [ "${columns[$i]}" = "$column" ] || { echo "cmake/$1 has no column $column" >&2; exit 1; }
    printf -v "${asked#*:}" '%s' "${fields[$i]}"
  done
}

# names TABLE: the names of the rows of TABLE (under cmake/).
names() { awk '!/^#/ && NF { print $1 }' "cmake/$1"; }

# not_a_row NAME TABLE: end the script with status 2, saying so.
not_a_row() { echo "${0#./}: $1: not a row of cmake/$2" >&2; exit 2; }

# architecture NAME: its row of cmake/architectures.txt; architectures: their
# names. windows_target NAME, windows_targets: those of cmake/windows.txt.
# Their column release is made_in here.
# shellcheck disable=SC2034  # the fields of a row, for the scripts
triplet='' processor='' compiler='' emulator='' package='' runtime='' made_in=''
architecture() { row architectures.txt "$1" triplet processor compiler emulator release:made_in; }
architectures() { names architectures.txt; }
windows_target() { row windows.txt "$1" triplet processor package runtime release:made_in; }
windows_targets() { names windows.txt; }

# made_in ARCH: sets made_in to the release whose root makes the downloads
# for ARCH: its row's, or for this machine's, which is no row, the oldest.
# shellcheck disable=SC2034  # for the scripts
made_in() { architecture "$1" || made_in=${releases[0]}; }

# apt_sources: this machine's apt source files that hold anything, a line each.
apt_sources() {
  local file
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [ ! -s "$file" ] || echo "$file"
  done
}

# debian_mirror: the Debian mirror that this machine's apt sources name.
debian_mirror() {
  local mirror
  # shellcheck disable=SC2016  # apt's field, not the shell's
  mirror=$(apt-get indextargets --format '$(REPO_URI)' 'Label: Debian' 'Identifier: Packages' |
    sort -u | head -n 1)
  [ -n "$mirror" ] || { echo "no Debian mirror in apt's sources" >&2; return 1; }
  echo "$mirror"
}

# unpack ARCH PACKAGE...: Debian's packages for ARCH, with what they depend
# on, extracted by mmdebstrap's extract variant, chrootless (no root, no user
# namespace, no dpkg of this machine's), into build/debian/ARCH/root, which
# is kept until removed or they change. From this machine's apt sources; but
# the security archive may list a build for ARCH that it does not serve yet:
# then from the release's own archive.
unpack() {
  local arch=$1 dir=build/debian/$1 sources
  shift
  [ "$(cat "$dir/unpacked" 2>/dev/null)" != "$*" ] || return 0
  need mmdebstrap fakeroot
  echo "==> Unpacking Debian's $* for $arch into $dir/root"
  rm -rf "$dir" && mkdir -p "$dir"
  mapfile -t sources < <(apt_sources)
  if ! extract "$arch" "$dir" "$*" "${sources[@]}"; then
    rm -rf "$dir/root"
    if ! extract "$arch" "$dir" "$*" "$(debian_mirror)"; then
      not_served "$dir/extract.log"
      cat "$dir/extract.log" >&2
      exit 1
    fi
  fi
  echo "$*" >"$dir/unpacked"
}

# extract ARCH DIR PACKAGES MIRROR...: mmdebstrap's extract of the PACKAGES
# (a list) for ARCH into DIR/root, from the MIRRORs, its report in
# DIR/extract.log, apt's whole (not --quiet, which keeps back the 404s that
# not_served reads). Root runs it under fakeroot, as a newer mmdebstrap asks
# of root outside a chroot.
extract() {
  local fake=()
  [ "$(id -u)" -ne 0 ] || fake=(fakeroot)
  "${fake[@]}" mmdebstrap --variant=extract --mode=chrootless --architectures="$1" \
    --include="${3// /,}" --aptopt='Acquire::Check-Valid-Until "false"' \
    "$codename" "$2/root" "${@:4}" 2>"$2/extract.log"
}

# can_unshare: whether this user can make a user namespace here.
can_unshare() { unshare --user --map-root-user true 2>/dev/null; }

# not_served LOG: where apt's output in LOG has a 404 for a file that the
# archive lists (a mirror part-way through an update), cannot, showing them.
not_served() {
  grep -q '^E: Failed to fetch .* 404 ' "$1" || return 0
  cannot "the archive lists packages that it does not serve:"$'\n'"$(grep '^E: Failed to fetch' "$1")"
}
