# Sourced by the scripts, from the checkout's top directory: what several of
# them need, written once.

# Root runs apt and dpkg itself; anyone else through sudo.
sudo=
[ "$(id -u)" -eq 0 ] || sudo=sudo

# This machine's Debian release.
codename=$(. /etc/os-release && echo "$VERSION_CODENAME")

# package_version: the package's version, that of the newest entry of
# debian/changelog (dpkg-dev).
package_version() { dpkg-parsechangelog --show-field Version; }

# deb ARCH: the binary package that script/debian/package builds for ARCH.
deb() { echo "build/package/$1/valorpi_$(package_version)_$1.deb"; }

# The lintian tags that a newer lintian gives for what the package keeps
# for Debian 12; docs/package.md says why each stays.
lintian_kept=(package-uses-old-debhelper-compat-version redundant-priority-optional-field
  redundant-rules-requires-root-no-field out-of-date-standards-version)

# logged LOG COMMAND...: run the command with its output in LOG; where it
# fails, show the end of LOG and fail with its status.
logged() {
  local log=$1 status=0
  shift
  "$@" >"$log" 2>&1 || status=$?
  [ "$status" -eq 0 ] || tail -n 60 "$log"
  return "$status"
}

# architecture NAME: sets triplet, processor, compiler, libf2c, emulator and
# package to the fields of the architecture NAME in cmake/architectures.txt;
# fails where it has no such line.
architecture() {
  local name
  while read -r name triplet processor compiler libf2c emulator package; do
    [ "$name" != "$1" ] || return 0
  done < <(grep -v '^#' cmake/architectures.txt)
  return 1
}

# architectures [package]: the names of the architectures in
# cmake/architectures.txt; given "package", of those that a package is made for.
architectures() {
  awk -v only="${1:-}" '!/^#/ && NF && (only == "" || $7 == "yes") { print $1 }' \
    cmake/architectures.txt
}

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

# need_user_namespace WHAT: unless a user namespace can be made here (the
# kernel refuses one in a chroot, and may to an unprivileged user), say that
# WHAT cannot be done and end with status 3, which CI takes as a skip.
need_user_namespace() {
  unshare --user --map-root-user true 2>/dev/null && return 0
  echo "${0#./}: no user namespace can be made here (in a chroot, or refused by the" \
    "kernel): $1" >&2
  exit 3
}
