# shellcheck shell=bash
# Sourced by the scripts, from the checkout's top directory: what several of
# them need, written once.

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

# deb ARCH: the package that script/debian/package or script/debian/cross
# ARCH builds for ARCH.
deb() { echo "build/package/$1/valorpi_$(package_version)_$1.deb"; }
# buildinfo ARCH: its .buildinfo, which names what built it.
buildinfo() { local deb; deb=$(deb "$1"); echo "${deb%.deb}.buildinfo"; }

# The analysers of the lint preset, which script/setup lint and script/lint
# install.
# shellcheck disable=SC2034  # read by the scripts that source this file
lint_tools=(clang-tidy cppcheck shellcheck)

# The releases that the package is built for besides the changelog's own
# (unstable), oldest first.
releases=(bookworm trixie forky)

# rebuild SUITE: the binNMU with which script/debian/sbuild rebuilds the
# package for SUITE, as Debian does: its place among the releases, so that
# the version rises from one to the next. Empty for unstable.
rebuild() {
  local i
  for i in "${!releases[@]}"; do [ "${releases[$i]}" != "$1" ] || echo $((i + 1)); done
}

# release_after SUITE: the release after SUITE among them; empty for the last.
release_after() { local place; place=$(rebuild "$1"); [ -z "$place" ] || echo "${releases[@]:place:1}"; }

# sbuilt SUITE ARCH: the package that script/debian/sbuild SUITE builds for ARCH.
sbuilt() {
  local binnmu
  binnmu=$(rebuild "$1")
  echo "build/sbuild/$1/valorpi_$(package_version)${binnmu:++b$binnmu}_$2.deb"
}

# The lintian tags given by a newer lintian for what the package keeps for
# Debian 12, and by an older one for a policy it does not know yet;
# docs/package.md says why each stays.
lintian_kept=(package-uses-old-debhelper-compat-version redundant-priority-optional-field
  redundant-rules-requires-root-no-field newer-standards-version)

# lintian_tags LOG WHAT [TAG...]: show lintian's tags for the package in LOG,
# and fail, saying that WHAT reports them, where one is neither of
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

# own_apt DIR [APT-OPTION...]: sets apt_state to apt-get's options for a
# state of its own in DIR (this machine's sources, nothing installed), updated.
own_apt() {
  mkdir -p "$1/lists/partial" "$1/archives/partial"
  touch "$1/status"
  apt_state=(-q -o "Dir::State=$PWD/$1" -o "Dir::State::status=$PWD/$1/status" -o "Dir::Cache=$PWD/$1"
    -o "APT::Sandbox::User=$(id -un)" -o Debug::NoLocking=true "${@:2}")
  apt-get "${apt_state[@]}" update >/dev/null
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

# built_twice NAME FILE COMMAND...: the command, which builds FILE (a path in
# the tree that it is given) in the checkout and again in a copy of it at
# another path, /srv/again/NAME (in_root's; AGAIN_DIR/NAME where it is set);
# the two must be the same bytes.
built_twice() {
  local again=${AGAIN_DIR:-/srv/again}/$1
  export_tree "$again"
  "${@:3}" "$PWD"
  "${@:3}" "$again"
  cmp "$2" "$again/$2"
  echo "${2##*/}, the same bytes when built again at another path: $(sha256sum <"$2" | cut -d' ' -f1)"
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
  local columns fields spec i
  read -ra columns < <(sed -n 's/^# name /name /p' "cmake/$1")
  read -ra fields < <(awk -v name="$2" '!/^#/ && $1 == name' "cmake/$1")
  [ ${#fields[@]} -gt 0 ] || return 1
  for spec in "${@:3}"; do
    for i in "${!columns[@]}"; do [ "${columns[$i]}" != "${spec%%:*}" ] || break; done
    [ "${columns[$i]}" = "${spec%%:*}" ] || { echo "cmake/$1 has no column ${spec%%:*}" >&2; exit 1; }
    printf -v "${spec#*:}" '%s' "${fields[$i]}"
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

# source_commit: the commit that the checkout's files are, with "+changes"
# where they are not that commit's (uncommitted changes, or untracked files
# that git does not ignore).
source_commit() {
  local git=(git -c safe.directory="$PWD") commit
  commit=$("${git[@]}" rev-parse --verify -q HEAD) || commit=none
  [ -z "$("${git[@]}" status --porcelain)" ] || commit+=+changes
  echo "$commit"
}

# made_from DIR: records in DIR/commit what the files that a script made
# there were made from (source_commit), for script/release.
made_from() { source_commit >"$1/commit"; }

# export_tree DIR: the checkout's files, committed or not but not ignored,
# copied into DIR. The checkout may be another user's. In in_root's copy,
# which is such an export, all but build/.
export_tree() {
  mkdir -p "$1"
  if [ -n "${IN_ROOT-}" ]; then tar --exclude=./build -cf - . | tar -xf - -C "$1"; return; fi
  git -c safe.directory="$PWD" ls-files -z --cached --others --exclude-standard |
    xargs -0 tar -cf - | tar -xf - -C "$1"
}

# libf2c_version DIR: sets version to that of this release's source package
# of libf2c2, found with an apt state of its own in DIR/apt (this machine's
# sources, each entry for packages also one for sources).
libf2c_version() {
  local file
  rm -rf "$1/apt"
  mkdir -p "$1/apt/sources"
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [ -e "$file" ] || continue
    sed -E 's/^Types: deb$/Types: deb-src/; s/^deb /deb-src /' "$file" >"$1/apt/sources/$(basename "$file")"
  done
  own_apt "$1/apt" -o Dir::Etc::sourcelist=/dev/null -o "Dir::Etc::sourceparts=$PWD/$1/apt/sources"
  version=$(apt-get "${apt_state[@]}" source --print-uris libf2c2 |
    sed -n "s/^'[^']*' libf2c2_\([^ ]*\)\.dsc .*/\1/p")
  [ -n "$version" ] || { echo "${0#./}: the archive has no source of libf2c2" >&2; return 1; }
}

# libf2c_source DIR: after libf2c_version DIR, the source package fetched and
# unpacked, unchanged, into DIR/source/libf2c2.
libf2c_source() {
  rm -rf "$1/source" && mkdir -p "$1/source"
  (cd "$1/source" && apt-get "${apt_state[@]}" source --download-only libf2c2 >/dev/null)
  rm -rf "$1/apt"
  logged "$1/unpack.log" dpkg-source -x "$1/source/libf2c2_$version.dsc" "$1/source/libf2c2"
}

# libf2c_root DIR AR BUILT: the objects built in DIR/source/libf2c2 archived
# with AR into DIR/root laid out as Debian's libf2c2-dev is (include/f2c.h,
# lib/libf2c.a, share/doc/libf2c2-dev/copyright), with BUILT (its version and
# configuration) in DIR/root/version, by which a build is kept.
libf2c_root() {
  local src=$1/source/libf2c2
  rm -rf "$1/root"
  mkdir -p "$1/root/include" "$1/root/lib" "$1/root/share/doc/libf2c2-dev"
  "$2" rcs "$1/root/lib/libf2c.a" "$src"/*.o
  cp "$src/f2c.h" "$1/root/include/"
  cp "$src/debian/copyright" "$1/root/share/doc/libf2c2-dev/"
  echo "$3" >"$1/root/version"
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

# mkroot VARIANT SUITE TARGET [MMDEBSTRAP-OPTION...]: into TARGET, a clean
# root of SUITE as mmdebstrap's VARIANT makes it, from debian_mirror, which
# may serve Release files past their Valid-Until, as it does to this apt.
mkroot() {
  local variant=$1 suite=$2 target=$3 mirror
  mirror=$(debian_mirror)
  echo "==> mmdebstrap --variant=$variant $suite from $mirror into $target"
  mmdebstrap --quiet --variant="$variant" --mode=unshare \
    --aptopt='Acquire::Check-Valid-Until "false"' --aptopt='Acquire::Check-Date "false"' \
    "${@:4}" "$suite" "$target" "$mirror"
}

# can_unshare: whether this user can make a user namespace here.
can_unshare() { unshare --user --map-root-user true 2>/dev/null; }

# not_served LOG: where apt's output in LOG has a 404 for a file that the
# archive lists (a mirror part-way through an update), cannot, showing them.
not_served() {
  grep -q '^E: Failed to fetch .* 404 ' "$1" || return 0
  cannot "the archive lists packages that it does not serve:"$'\n'"$(grep '^E: Failed to fetch' "$1")"
}

# user_namespace WHAT: ready for clean roots in a user namespace: mmdebstrap,
# uidmap, and a range of subordinate ids for this user past every other
# user's, unless it has one. Where none can be made (the kernel refuses one
# in a chroot, and may to an unprivileged user), cannot do WHAT.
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
  can_unshare || cannot "no user namespace can be made here (in a chroot, or refused by the" \
    "kernel): $1"
}

# release_root SUITE: sets root to build/sbuild/SUITE/buildd.tar, a clean
# root of SUITE as its build daemons have it: the essential packages, apt
# and build-essential, named so rather than by mmdebstrap's buildd variant,
# which Debian 12's mmdebstrap takes to hold the required packages too and
# later ones not; and apt-utils, whose solver a cross build takes (else
# sbuild copies in this machine's, which another release's apt cannot run).
# Made once for the scripts that build in it (remove it to have it anew),
# under a lock and moved into place whole, so that scripts side by side
# never take a half-made one.
release_root() {
  root=build/sbuild/$1/buildd.tar
  mkdir -p "$(dirname "$root")"
  (
    flock 8
    [ -e "$root" ] || { mkroot essential "$1" "${root%.tar}.new.tar" \
      --include=apt,build-essential,apt-utils && mv "${root%.tar}.new.tar" "$root"; }
  ) 8>"$root.lock"
}

# in_root SUITE OUT COMMAND: the shell command run as root in a clean root
# of SUITE (release_root's, brought up to date), in a copy of the checkout's
# files at /srv/valorpi, owned by the root's root (as git asks of a work
# tree), with IN_ROOT set to SUITE; what it leaves in OUT
# there copied to OUT here (emptied first), with OUT/root: SUITE, then the
# root's packages and their versions once it has run. Its output in OUT.log.
# The root of the user namespace, which is none of this user's ids, reads
# and writes nothing of this user's: mmdebstrap copies in and out.
in_root() {
  local suite=$1 out=$2 command=$3 copy
  user_namespace "no root of $suite can be made"
  release_root "$suite"
  rm -rf "$out" && mkdir -p "$out"
  copy=$(mktemp -d "$PWD/build/in-root.XXXXXX")
  export_tree "$copy/valorpi"
  # shellcheck disable=SC2016  # expanded by the hooks' shell
  local apt='chroot "$1" env DEBIAN_FRONTEND=noninteractive apt-get -y -q --no-install-recommends' \
    list='{ echo '"$suite"'; dpkg-query -W -f="\${Package} \${Version} \${Architecture}\n"; }'
  echo "==> In a clean root of $suite: $command (log: $out.log)"
  # shellcheck disable=SC2016  # expanded by the hooks' shell
  logged "$out.log" mmdebstrap --quiet --mode=unshare --variant=custom --skip=update --format=null \
    --setup-hook='mkdir "$1/srv"' --setup-hook="copy-in $PWD/$root /srv" \
    --setup-hook='mmtarfilter --path-exclude="/dev/*" <"$1/srv/buildd.tar" | tar -C "$1" -x' \
    --setup-hook='rm "$1/srv/buildd.tar"' \
    --customize-hook="copy-in $copy/valorpi /srv" --customize-hook='chroot "$1" chown -R 0:0 /srv' \
    --customize-hook="$apt update && $apt upgrade" \
    --customize-hook="chroot \"\$1\" env IN_ROOT=$suite sh -ec 'cd /srv/valorpi && $command'" \
    --customize-hook="chroot \"\$1\" sh -c '$list >/srv/valorpi/$out/root'" \
    --customize-hook="copy-out /srv/valorpi/$out $PWD/$(dirname "$out")" \
    "$suite" /dev/null || { local status=$?; rm -rf "$copy"; return "$status"; }
  rm -rf "$copy"
}

# sbuild_in SUITE OUT [SBUILD-OPTION...]: the source package, made from the
# checkout's files, built in OUT as Debian's build daemons build it: sbuild,
# in release_root's root of SUITE, in a user namespace, with no network
# (OUT/root: SUITE; the .buildinfo names the packages it had);
# SUITE's lintian on it, any tag but lintian_kept failing. Sets log to the
# build's log. Cannot where no user namespace can be made, the archive does
# not serve the build dependencies it lists, or SUITE has no
# crossbuild-essential for the target.
sbuild_in() {
  local suite=$1 out=$2 version root status=0 mismatch=
  shift 2
  # iproute2 brings the network namespace's loopback up.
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
    --run-lintian --lintian-opts="--pedantic --display-info" --no-run-piuparts --no-run-autopkgtest \
    "$@" "valorpi_$version.dsc" || status=$?
  # The log, not its copy named by the time.
  log=$(find "$out" -maxdepth 1 -name 'valorpi_*.build' ! -name '*Z.build')
  if [ "$status" -ne 0 ]; then
    # Any failure but the archive's, unmet dependencies included, is ours.
    not_served "$log"
    grep -q 'Depends: crossbuild-essential-[^ ]* but it is not installable' "$log" || return 1
    cannot "$suite has no crossbuild-essential for the target, which a cross build needs"
  fi
  grep -E '^(Status|Build-Time|Lintian):' "$log"
  echo "$suite" >"$out/root"
  # A build for another release than the changelog's names it in its .changes.
  [ "$suite" = "$(changelog Distribution)" ] ||
    mismatch=distribution-and-changes-mismatch
  lintian_tags "$log" "lintian on $suite" $mismatch
}
