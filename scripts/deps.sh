# shellcheck shell=bash
# Sourced by run.sh and test.sh: installs the Debian packages the build needs.
# Only missing packages are installed; nothing happens when all are present.

KORVEL_PACKAGES=(
  cmake g++ make ninja-build pkg-config
  # Links in a fraction of ld's time (cmake/FastBuild.cmake; the build works without it).
  mold
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-base-private-dev libgl-dev
  libasound2-dev
  dpkg-dev
  fonts-liberation fonts-dejavu-core fonts-wqy-zenhei
  clang
  # Reading the real window over AT-SPI (tests/atspi_test.sh): an X server, a session bus,
  # the accessibility bus and Python's bindings to it. Tests only, not the package's.
  xvfb dbus-daemon at-spi2-core python3-gi gir1.2-atspi-2.0
  # bench/link_bench times the same exchange with pyserial on the same pty, as a peer.
  python3-serial
  # Tests and bench reach the simulator through a real serial device server (RFC 2217, raw TCP).
  ser2net
  # scripts/check-package.sh runs Debian's, AppStream's and the desktop's validators on the
  # package: lintian, appstreamcli and desktop-file-validate.
  lintian appstream desktop-file-utils
)

# The Windows build and its tests (test.sh's last stage): the 64-bit mingw-w64 compiler with
# POSIX threads, GoogleTest's source to build with it, and Wine to run the programs.
KORVEL_WINDOWS_PACKAGES=(
  g++-mingw-w64-x86-64-posix googletest
  wine wine64
  # The installer and the zip, and the check that unpacks them.
  nsis unzip
)

korvel_missing_packages() {
  local pkg
  for pkg in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
      printf '%s\n' "$pkg"
    fi
  done
}

# korvel_install_packages [--no-install-recommends] PACKAGE...
korvel_install_packages() {
  local missing apt_options=()
  if [ "${1-}" = --no-install-recommends ]; then
    apt_options=("$1")
    shift
  fi
  mapfile -t missing < <(korvel_missing_packages "$@")
  [ "${#missing[@]}" -eq 0 ] && return 0
  echo "Installing missing packages: ${missing[*]}"
  local runner=()
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1; then
      runner=(sudo)
    else
      echo "error: these packages are missing and neither root nor sudo is available:" >&2
      echo "  ${missing[*]}" >&2
      echo "Install them with your package manager, then run this script again." >&2
      return 1
    fi
  fi
  "${runner[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q &&
    "${runner[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${apt_options[@]}" "${missing[@]}"
}

korvel_ensure_build_deps() {
  korvel_install_packages "${KORVEL_PACKAGES[@]}"
}

# libFuzzer ships in the compiler runtime package of the installed clang's version
# (libclang-rt-14-dev for clang 14); nothing without clang++.
korvel_fuzz_packages() {
  command -v clang++ >/dev/null 2>&1 || return 0
  echo "libclang-rt-$(clang++ -dumpversion | cut -d. -f1)-dev"
}

korvel_ensure_fuzz_deps() {
  local packages
  mapfile -t packages < <(korvel_fuzz_packages)
  korvel_install_packages "${packages[@]}"
}

korvel_ensure_windows_deps() {
  korvel_install_packages "${KORVEL_WINDOWS_PACKAGES[@]}"
}

# What test.sh's whole run needs of what the packages above only recommend: the font Xvfb
# cannot start without, and the fonts the Win32 window is drawn with under Wine.
KORVEL_TEST_RECOMMENDED_PACKAGES=(xfonts-base)
KORVEL_WINDOWS_TEST_RECOMMENDED_PACKAGES=(fonts-wine)

# test.sh's whole run installs without what the packages recommend beyond those (a third of
# the packages: Wine's codecs, GTK and video drivers, more of lintian's Perl), which serves a
# desktop, not a test run. First what the Linux builds and tests need, where clang is already
# there; then, while the first builds go on, the Windows build's.
korvel_ensure_linux_test_deps() {
  local fuzz
  mapfile -t fuzz < <(korvel_fuzz_packages)
  korvel_install_packages --no-install-recommends "${KORVEL_PACKAGES[@]}" \
    "${KORVEL_TEST_RECOMMENDED_PACKAGES[@]}" "${fuzz[@]}" &&
    korvel_ensure_fuzz_deps # the runtime of a clang this run installed
}
# Asks for sudo's password now, on the terminal, when packages of "$@" are missing and only
# sudo can install them: an install in the background has no terminal to ask on.
korvel_sudo_ahead() {
  local missing
  mapfile -t missing < <(korvel_missing_packages "$@")
  if [ "${#missing[@]}" -gt 0 ] && [ "$(id -u)" -ne 0 ] && command -v sudo >/dev/null 2>&1; then
    sudo -v
  fi
}
korvel_ensure_windows_test_deps() {
  korvel_install_packages --no-install-recommends "${KORVEL_WINDOWS_PACKAGES[@]}" \
    "${KORVEL_WINDOWS_TEST_RECOMMENDED_PACKAGES[@]}"
}

# Everything test.sh's whole run needs, in one apt-get run (scripts/fresh-machine-time.sh
# --packages-only times it).
korvel_ensure_all_deps() {
  local fuzz
  mapfile -t fuzz < <(korvel_fuzz_packages)
  korvel_install_packages --no-install-recommends "${KORVEL_PACKAGES[@]}" \
    "${KORVEL_WINDOWS_PACKAGES[@]}" "${KORVEL_TEST_RECOMMENDED_PACKAGES[@]}" \
    "${KORVEL_WINDOWS_TEST_RECOMMENDED_PACKAGES[@]}" "${fuzz[@]}" &&
    korvel_ensure_fuzz_deps # the runtime of a clang this run installed
}
