# Sourced by the other scripts: the Debian packages that each needs, and how to get them.

build_packages=(g++ cmake ninja-build ca-certificates libssl-dev libc-ares-dev libssh2-1-dev zlib1g-dev)
server_packages=(python3 openssl nginx-light dnsmasq-base vsftpd openssh-server openssh-client libnss-wrapper libpam-wrapper python3-asyncssh)
test_packages=(libgtest-dev libgmock-dev python3-pytest pkg-config faketime "${server_packages[@]}")
fuzz_packages=(clang libclang-rt-14-dev libgtest-dev libgmock-dev python3)

as_root() {
  if ((EUID == 0)); then "$@"; else sudo "$@"; fi
}

is_installed() {
  [[ $(dpkg-query -W -f '${db:Status-Status}' "$1" 2>/dev/null) == installed ]]
}

# Debian starts and enables a server as it installs it. The tests run their own, so prevent both.
install_without_services() (
  local -A service_of=([nginx-common]=nginx [vsftpd]=vsftpd [openssh-server]=ssh)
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
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$@"
)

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
