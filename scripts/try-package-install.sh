#!/usr/bin/env bash
# Installs the built package with apt-get as on a clean system, checks that the installed
# tool starts and that its desktop file is valid, then removes the package and everything
# the install pulled in, so the machine is left as it was. Needs root.
# Usage: scripts/try-package-install.sh PACKAGE_FILE_OR_BUILD_DIR
#   (a build folder: the one korvel-tools_*.deb in it, as `cmake --build <it> --target package` made)
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "$(id -u)" -ne 0 ]; then
  echo "try-package-install: run as root (it installs and removes packages)" >&2
  exit 2
fi
given="${1:?usage: scripts/try-package-install.sh PACKAGE_FILE_OR_BUILD_DIR}"
if [ -d "$given" ]; then
  debs=("$given"/korvel-tools_*.deb)
else
  debs=("$given")
fi
if [ "${#debs[@]}" -ne 1 ] || [ ! -f "${debs[0]}" ]; then
  echo "try-package-install: need exactly one package file, got: ${debs[*]}" >&2
  exit 2
fi
deb=$(realpath "${debs[0]}")
if dpkg-query -W -f='${db:Status-Abbrev}' korvel-tools 2>/dev/null | grep -q '^ii'; then
  echo "try-package-install: korvel-tools is installed already; not touching it" >&2
  exit 2
fi

apt=(env DEBIAN_FRONTEND=noninteractive apt-get -y -q -o DPkg::Lock::Timeout=300)
installed() { dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' | awk '$1 == "ii" {print $2}' | sort; }

work=$(mktemp -d)
installed >"$work/before"
# shellcheck disable=SC2317  # called by the EXIT trap
restore() {
  installed >"$work/after"
  mapfile -t added < <(comm -13 "$work/before" "$work/after")
  if [ "${#added[@]}" -ne 0 ]; then
    echo "== removing what was added: ${added[*]}"
    "${apt[@]}" remove --purge "${added[@]}" >/dev/null
  fi
  rm -rf "$work"
}
trap restore EXIT

echo "== apt-get install $deb"
"${apt[@]}" install "$deb"
command -v desktop-file-validate >/dev/null || "${apt[@]}" install desktop-file-utils >/dev/null

status=0
for desktop in korvel-tools korvel-tools-rack; do
  echo "== desktop-file-validate /usr/share/applications/$desktop.desktop"
  desktop-file-validate "/usr/share/applications/$desktop.desktop" || status=1
done

echo "== korvel-tools from PATH, offscreen, for 3 s"
mkdir -p "$work/config"
run_status=0
(cd / && XDG_CONFIG_HOME=$work/config QT_QPA_PLATFORM=offscreen \
  timeout --kill-after=5 3 korvel-tools) || run_status=$?
if [ "$run_status" -eq 124 ]; then
  echo "still running after 3 s: started fine"
else
  echo "korvel-tools ended with status $run_status" >&2
  status=1
fi

echo "== installed files"
dpkg -L korvel-tools | grep -v '/$' | xargs -r ls -ld 2>/dev/null | awk '{print $1, $NF}' | grep '^-'
exit "$status"
