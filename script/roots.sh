# shellcheck shell=bash
# Sourced by the scripts that build in clean roots, make the release's files
# or check the package, from the checkout's top directory: what they share
# beyond script/lib.sh's, which it sources. The packages' names, lintian's
# tags, the commit records, the clean roots and sbuild.

. script/lib.sh

# deb ARCH: the package that script/debian/package or script/debian/cross
# ARCH builds for ARCH.
deb() { echo "build/package/$1/valorpi_$(package_version)_$1.deb"; }
# buildinfo ARCH: its .buildinfo, which names what built it.
buildinfo() { local deb; deb=$(deb "$1"); echo "${deb%.deb}.buildinfo"; }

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

# reproduced DIR COMMAND FILE...: reprotest builds the FILEs (paths from DIR,
# where they were built) again from a copy of DIR but build/, with COMMAND (a
# shell command), varying all that it can vary here; they must be the same
# bytes as DIR's, or diffoscope shows what differs. Each line it says starts
# "reprotest" (or "==> reprotest"), for the callers that show its lines from
# their logs. Every variation but
# user_group ("sudo -h localhost", which Debian 12's sudo refuses), and but
# those that a container or chroot may not allow: the file order (disorderfs,
# in FUSE), the host and domain names (a user namespace, which the kernel
# makes in no chroot, as sbuild's is).
reproduced() {
  local dir=$1 command=$2 work vary=-user_group
  need reprotest diffoscope-minimal faketime disorderfs locales-all
  [ -c /dev/fuse ] || { echo "reprotest: no /dev/fuse here: the order of files is not varied"
    vary+=,-fileordering; }
  can_unshare || { echo "reprotest: no user namespace can be made here: the host and domain" \
    "names are not varied"; vary+=,-domain_host; }
  work=$(mktemp -d)
  # The files as reprotest lays out a build's: from its copy of DIR, source-root.
  mkdir -p "$work/control/source-root"
  (cd "$dir" && export_tree "$work/source" && cp --parents -a -t "$work/control/source-root" "${@:3}")
  echo "==> reprotest --vary=$vary: ${*:3}"
  logged "$work/reprotest.log" reprotest --verbosity=1 --vary="$vary" --min-cpus=2 --control-build="$work/control" \
    -s "$work/source" "$command" "${*:3}" -- null || { local status=$?; rm -rf "$work"; return "$status"; }
  sed -n '/^No differences in/,$s/^/reprotest: /p' "$work/reprotest.log"
  rm -rf "$work"
}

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
# and writes nothing of this user's: mmdebstrap copies in and out. FUSE's
# device, where this machine has one, is there for reprotest's file order;
# the command runs in the root made its mount namespace's own (pivot_root,
# with mount installed for its umount), not a chroot, in which the kernel
# makes no user namespace, where reprotest varies the host name.
in_root() {
  local suite=$1 out=$2 command=$3 copy
  user_namespace "no root of $suite can be made"
  # pivot_root: util-linux's, or from Debian 14 on util-linux-extra's.
  PATH=$PATH:/usr/sbin:/sbin command -v pivot_root >/dev/null || need util-linux-extra
  release_root "$suite"
  rm -rf "$out" && mkdir -p "$out"
  copy=$(mktemp -d "$PWD/build/in-root.XXXXXX")
  export_tree "$copy/valorpi"
  # shellcheck disable=SC2016  # expanded by the hooks' shell
  local apt='chroot "$1" env DEBIAN_FRONTEND=noninteractive apt-get -y -q --no-install-recommends' \
    list='{ echo '"$suite"'; dpkg-query -W -f="\${Package} \${Version} \${Architecture}\n"; }' \
    enter='unshare --mount --propagation private sh -ec '\''mount --rbind "$1" "$1" && cd "$1" &&
      PATH=$PATH:/usr/sbin:/sbin pivot_root . mnt && cd / && umount -l /mnt && shift && exec "$@"'\'' enter "$1"'
  echo "==> In a clean root of $suite: $command (log: $out.log)"
  # shellcheck disable=SC2016  # expanded by the hooks' shell
  logged "$out.log" mmdebstrap --quiet --mode=unshare --variant=custom --skip=update --format=null \
    --setup-hook='mkdir "$1/srv"' --setup-hook="copy-in $PWD/$root /srv" \
    --setup-hook='mmtarfilter --path-exclude="/dev/*" <"$1/srv/buildd.tar" | tar -C "$1" -x' \
    --setup-hook='rm "$1/srv/buildd.tar"' \
    --customize-hook="copy-in $copy/valorpi /srv" --customize-hook='chroot "$1" chown -R 0:0 /srv' \
    --customize-hook='[ ! -c /dev/fuse ] || { touch "$1/dev/fuse" && mount --bind /dev/fuse "$1/dev/fuse"; }' \
    --customize-hook="$apt update && $apt upgrade && $apt install mount" \
    --customize-hook="$enter env IN_ROOT=$suite sh -ec 'cd /srv/valorpi && $command'" \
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
