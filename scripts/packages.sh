# Sourced by the other scripts: the Debian packages that each needs, and how to get them.

build_packages=(g++ cmake ninja-build pkg-config ca-certificates libssl-dev libc-ares-dev libssh2-1-dev zlib1g-dev)
server_packages=(python3 openssl nginx-light dnsmasq-base openssh-server openssh-client libnss-wrapper libpam-wrapper python3-asyncssh)
test_packages=(libgtest-dev libgmock-dev python3-pytest faketime strace "${server_packages[@]}")
# Debian lets only one FTP server be installed, and the machine's own must stay: the tests run one
# that is unpacked into unpacked_dir, where tests/servers/ looks first.
unpacked_packages=(vsftpd)
unpacked_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/build/servers
fuzz_packages=(clang libclang-rt-14-dev libgtest-dev libgmock-dev python3)

as_root() {
  if ((EUID == 0)); then "$@"; else sudo "$@"; fi
}

is_installed() {
  [[ $(dpkg-query -W -f '${db:Status-Status}' "$1" 2>/dev/null) == installed ]]
}

# Debian starts and enables a server as it installs it. The tests run their own, so prevent both.
install_without_services() (
  local -A service_of=([nginx-common]=nginx [openssh-server]=ssh)
  local package absent_before=() policy=/usr/sbin/policy-rc.d
  for package in "${!service_of[@]}"; do
    is_installed "$package" || absent_before+=("$package")
  done

  if [[ -e $policy ]]; then as_root mv "$policy" "$policy.wexa-saved"; fi
  restore() {
    as_root rm -f "$policy"
    if [[ -e $policy.wexa-saved ]]; then as_root mv "$policy.wexa-saved" "$policy"; fi
    for package in "${absent_before[@]}"; do
      is_installed "$package" || continue
      as_root update-rc.d "${service_of[$package]}" disable || true
      as_root rm -f "/etc/systemd/system/multi-user.target.wants/${service_of[$package]}.service"
    done
  }
  trap restore EXIT
  printf '#!/bin/sh\nexit 101\n' | as_root tee "$policy" >/dev/null
  as_root chmod +x "$policy"

  as_root apt-get update -qq
  refuse_removals "$@"
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends --no-remove "$@"
)

# Stops, naming them, when installing the packages would remove others that conflict with them.
refuse_removals() {
  local removed
  removed=$(apt-get install -s --no-install-recommends "$@" | sed -n 's/^Remv \([^ ]*\).*/\1/p')
  [[ -z $removed ]] && return
  echo "Installing $* would remove what conflicts with it: ${removed//$'\n'/ }." >&2
  echo "These scripts never remove a package. Remove those yourself if you can do without them," >&2
  echo "or install the equivalents of the packages above by other means, then run this again." >&2
  exit 1
}

# Installs those of the packages that are missing. Says so first, and only on the error stream.
need_packages() {
  if ! command -v dpkg-query >/dev/null; then
    echo "This is not Debian; make sure that you have the equivalents of: $*" >&2
    return
  fi
  local package missing=()
  for package in "$@"; do
    is_installed "$package" || missing+=("$package")
  done
  if ((${#missing[@]})); then
    echo "Installing missing packages: ${missing[*]}" >&2
    install_without_services "${missing[@]}" >&2 </dev/null
  fi
}

# Unpacks the packages into unpacked_dir without installing them, with those libraries among their
# dependencies that the machine lacks. Does nothing when the same packages are unpacked already.
unpack_packages() (
  if ! command -v dpkg-deb >/dev/null; then
    echo "This is not Debian; make sure that you have the equivalents of: $*" >&2
    return
  fi
  local stamp=$unpacked_dir/.packages
  if [[ -e $stamp && $(<"$stamp") == "$*" ]]; then return; fi
  echo "Unpacking for the tests: $*" >&2
  rm -rf "$unpacked_dir"
  mkdir -p "$unpacked_dir"
  local downloads
  downloads=$(mktemp -d)
  trap 'rm -rf "$downloads"' EXIT
  as_root apt-get update -qq

  local queue=("$@") seen=" $* " package dependency file
  while ((${#queue[@]})); do
    package=${queue[0]}
    queue=("${queue[@]:1}")
    # apt would hand the download to a user who may not write into the folder.
    (cd "$downloads" && apt-get download -qq -o APT::Sandbox::User="$(id -un)" "$package") >&2
    file=$(echo "$downloads/${package}_"*.deb)
    dpkg-deb -x "$file" "$unpacked_dir"
    # The first choice of each dependency, without its version and architecture.
    for dependency in $(dpkg-deb -f "$file" Pre-Depends Depends | sed 's/^[^:]*: //' |
      tr ',' '\n' | sed 's/|.*//; s/(.*//; s/:.*//'); do
      if [[ $dependency == lib* && $seen != *" $dependency "* ]] && ! is_installed "$dependency"; then
        queue+=("$dependency")
        seen+="$dependency "
      fi
    done
  done
  echo "$*" >"$stamp"
)
