# Sourced by the demo and test commands: installs the Debian packages a command needs
# when some are missing. As root through apt-get, otherwise through sudo; a clear message
# and a failed command when neither works.

# The packages of the names given that are not installed.
missing_packages() {
  local missing=() package
  for package in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$package")
    fi
  done
  echo "${missing[@]}"
}

ensure_packages() {
  local missing
  if ! command -v dpkg-query >/dev/null || ! command -v apt-get >/dev/null; then
    echo "Not a Debian system: install these yourself, then run again: $*" >&2
    return 0
  fi
  missing=$(missing_packages "$@")
  [ -z "$missing" ] && return 0
  local run=()
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null; then
      echo "Error: these Debian packages are missing: $missing" >&2
      echo "Install them as root (apt-get install $missing), or run this command as root." >&2
      return 1
    fi
    run=(sudo)
  fi
  echo "Installing: $missing"
  export DEBIAN_FRONTEND=noninteractive
  # A fresh system has no package lists yet; an update also heals stale ones.
  # shellcheck disable=SC2086
  if ! "${run[@]}" apt-get update -qq ||
    ! "${run[@]}" apt-get install -y -qq --no-install-recommends $missing >/dev/null; then
    echo "Error: could not install $missing; install them as root and run again." >&2
    return 1
  fi
}
