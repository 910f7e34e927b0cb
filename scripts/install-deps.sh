#!/usr/bin/env bash
# Installs the Debian 12 packages that are not there yet. Safe to run again.
#   scripts/install-deps.sh         what building and running the programs needs
#   scripts/install-deps.sh --test  that, and what the test suite needs
set -euo pipefail

packages=(g++ cmake ninja-build qt6-base-dev qt6-qpa-plugins libgl-dev fonts-ipafont-mincho
          qt6-translations-l10n)  # Qt's Japanese texts: message box buttons read はい / いいえ
if [[ "${1:-}" == "--test" ]]; then
    # Real servers for the integration tests, and nkf as a reference converter.
    packages+=(dovecot-pop3d python3 python3-aiosmtpd nkf)
fi

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
    sudo=""
    [[ $(id -u) -eq 0 ]] || sudo="sudo"
    echo "Installing: ${missing[*]}"
    $sudo apt-get update
    # The packaged services are never started here: the tests start servers of their own.
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi
