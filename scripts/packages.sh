# shellcheck shell=bash
# Sourced by the other scripts: installs the Debian packages that are missing.
# Usage: ensure_packages NAME...

ensure_packages() {
  if ! command -v dpkg-query >/dev/null 2>&1 || ! command -v apt-get >/dev/null 2>&1; then
    echo "error: this script installs its tools with apt-get (Debian 12); install these yourself: $*" >&2
    exit 1
  fi
  local missing=() package
  for package in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$package")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0

  local as_root=()
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1; then
      as_root=(sudo)
    else
      echo "error: missing packages (${missing[*]}) and neither root nor sudo to install them" >&2
      exit 1
    fi
  fi
  echo "Installing ${missing[*]}"
  if ! "${as_root[@]}" apt-get update -q ||
    ! "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
      "${missing[@]}"; then
    echo "error: could not install ${missing[*]}" >&2
    exit 1
  fi
}
