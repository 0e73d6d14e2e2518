#!/usr/bin/env bash
# How long ./test.sh takes on a brand-new machine, whose project packages are not installed
# yet: a fresh Debian made with debootstrap, with what a new developer machine already has,
# a clean clone of this repository's HEAD copied in, and `./test.sh` run there as root with
# /proc, /sys, /dev, /dev/pts and a /dev/shm of its own. No ccache there, as on CI. At the end
# it prints the time of installing the packages, of each build, and of the whole run (the
# machine's load at the start and at the end beside it: other work on the machine slows it).
# Not run by test.sh: it fetches a whole system and takes as long as test.sh and more.
#
#   sudo scripts/fresh-machine-time.sh [--bare] [--keep] [--packages-only] [FOLDER]
#
# FOLDER (default /var/tmp/korvel-fresh-machine) must not exist; it is removed at the end
# unless --keep is given. --bare leaves out the packages a new machine already has, so the
# run installs everything the project needs (an upper bound). --packages-only times only the
# install of what test.sh needs (its first step), not the builds and tests.
# The Debian mirror and release are the host's own (its apt sources); only that mirror is used.
set -euo pipefail
cd "$(dirname "$0")/.."

bare=false
keep=false
packages_only=false
root=/var/tmp/korvel-fresh-machine
while [ $# -gt 0 ]; do
  case "$1" in
    --bare) bare=true ;;
    --keep) keep=true ;;
    --packages-only) packages_only=true ;;
    -h | --help)
      sed -n '2,/^set -euo/{/^set -euo/d;s/^# \{0,1\}//;p}' "$0"
      exit 0
      ;;
    -*)
      echo "usage: $0 [--bare] [--keep] [--packages-only] [FOLDER]" >&2
      exit 2
      ;;
    *) root="$1" ;;
  esac
  shift
done

[ "$(id -u)" -eq 0 ] || {
  echo "$0: needs root (debootstrap, chroot and mounts)" >&2
  exit 1
}
[ ! -e "$root" ] || {
  echo "$0: $root exists; give a folder that does not" >&2
  exit 1
}
command -v debootstrap >/dev/null 2>&1 || apt-get install -y -q debootstrap

# What a new developer machine of this kind has among the project's packages (and git to
# clone with): the compilers, CMake, Ninja, GoogleTest and Benchmark, clang with its runtime,
# the session bus and AT-SPI. test.sh installs the rest, as it does on such a machine.
new_machine=(
  git ca-certificates g++ cmake make ninja-build pkg-config dpkg-dev
  libgtest-dev libgmock-dev libbenchmark-dev googletest libgl-dev
  clang libclang-rt-14-dev
  dbus-daemon at-spi2-core python3-gi appstream fonts-dejavu-core unzip xauth
)

# The host's release and first Debian mirror (deb822 sources or a classic sources.list).
# shellcheck source=/dev/null
suite="$(. /etc/os-release && echo "$VERSION_CODENAME")"
mirror="$(sed -n 's/^URIs:[[:space:]]*\([^[:space:]]*\/debian\)[[:space:]]*$/\1/p' \
  /etc/apt/sources.list.d/*.sources 2>/dev/null | head -n 1)"
if [ -z "$mirror" ] && [ -f /etc/apt/sources.list ]; then
  mirror="$(awk '$1 == "deb" && $2 ~ /\/debian\/?$/ { print $2; exit }' /etc/apt/sources.list)"
fi
[ -n "$mirror" ] || {
  echo "$0: no Debian mirror found in the host's apt sources" >&2
  exit 1
}

mounted=()
cleanup() {
  local i
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    umount -l "${mounted[$i]}" 2>/dev/null || true
  done
  if $keep; then
    echo "kept: $root"
  else
    rm -rf --one-file-system "$root"
  fi
}
trap cleanup EXIT

echo "=== debootstrap $suite from $mirror into $root"
debootstrap "$suite" "$root" "$mirror" >"$root.debootstrap.log" 2>&1 ||
  {
    tail -n 20 "$root.debootstrap.log" >&2
    exit 1
  }
rm -f "$root.debootstrap.log"
# The host's sources (updates and security too) and name resolution.
rm -f "$root/etc/apt/sources.list"
cp /etc/apt/sources.list.d/*.sources "$root/etc/apt/sources.list.d/" 2>/dev/null ||
  cp /etc/apt/sources.list "$root/etc/apt/sources.list"
cp -L /etc/resolv.conf "$root/etc/resolv.conf"

for dir in proc sys dev dev/pts dev/shm; do
  case "$dir" in
    proc) mount -t proc proc "$root/proc" ;;
    dev/shm) mount -t tmpfs -o mode=1777 shm "$root/dev/shm" ;;
    *) mount --bind "/$dir" "$root/$dir" ;;
  esac
  mounted+=("$root/$dir")
done

in_chroot() {
  chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    LANG=C.UTF-8 TERM="${TERM:-dumb}" DEBIAN_FRONTEND=noninteractive "$@"
}

# A new machine has a machine id (the session bus wants one).
in_chroot dbus-uuidgen --ensure=/etc/machine-id 2>/dev/null || true
in_chroot apt-get update -q >/dev/null
if ! $bare; then
  echo "=== the new machine's packages: ${new_machine[*]}"
  in_chroot apt-get install -y -q "${new_machine[@]}" >"$root/root/new-machine.log" 2>&1 ||
    {
      tail -n 20 "$root/root/new-machine.log" >&2
      exit 1
    }
  in_chroot dbus-uuidgen --ensure=/etc/machine-id
else
  in_chroot apt-get install -y -q git ca-certificates >/dev/null
fi
# An old package list, as a machine that has not run apt-get for a while has.
rm -rf "$root"/var/lib/apt/lists/* "$root"/var/cache/apt/archives/*.deb

# Not under /root, which only root may enter: some tests run the tool as another user, who
# must reach the build's programs, as in a developer's clone under their home.
git clone -q --no-hardlinks "$PWD" "$root/srv/korvel"
log="$root/root/test.log"
echo "=== load before: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores"
start=$SECONDS
status=0
if $packages_only; then
  echo "=== the packages test.sh installs, in the fresh machine"
  in_chroot bash -c 'cd /srv/korvel && source scripts/deps.sh && korvel_ensure_all_deps' \
    >"$log" 2>&1 || status=$?
  printf '=== Build dependencies (took %ds)\n' $((SECONDS - start)) >>"$log"
else
  echo "=== ./test.sh in the fresh machine (a clone of $(git rev-parse --short HEAD)); its log: $log"
  in_chroot bash -c 'cd /srv/korvel && ./test.sh' >"$log" 2>&1 || status=$?
fi
took=$((SECONDS - start))
echo "=== load after: $(cut -d' ' -f1-3 /proc/loadavg)"
[ "$status" = 0 ] || tail -n 40 "$log"
# test.sh's own step lines: the packages, each build, each test stage, and its total.
grep -E '^=== .*\(took ' "$log" || true
printf '=== fresh machine: took %dm%02ds in all, exit status %d\n' $((took / 60)) $((took % 60)) "$status"
exit "$status"
