#!/usr/bin/env bash
# Installs the Debian 12 packages that are not there yet. Safe to run again.
#   scripts/install-deps.sh         what building the programs and running the demo needs
#   scripts/install-deps.sh --test  that, and what the test suite needs
#   scripts/install-deps.sh --screenshots  that, and Xvfb for scripts/screenshots.sh
#
# The demo and the tests run Dovecot privately, as the user, on a free loopback
# port. Installing dovecot-core on a desktop would also start and enable a
# system POP3/IMAP service: this script never lets that happen. While it
# installs, a policy-rc.d denies every service start; afterwards the Dovecot
# units it brought in are disabled and stopped. A Dovecot that was installed
# before is left as it was.
set -euo pipefail

# Servers and Python for the demo; the Mincho font the windows use and the
# Noto fonts that draw what it lacks (𠮷, Hangul, Chinese, emoji); Qt's
# Japanese texts (message box buttons read はい / いいえ); qtkeychain-qt6-dev and
# libsecret-1-0 for the remembered SMTP password in the desktop's secret store;
# GMime for the MIME view of fetched mails.
packages=(g++ cmake ninja-build pkg-config qt6-base-dev qt6-qpa-plugins libgl-dev fonts-ipafont-mincho
          fonts-noto-cjk fonts-noto-color-emoji
          qt6-translations-l10n dovecot-pop3d python3 python3-aiosmtpd qtkeychain-qt6-dev libsecret-1-0
          libgmime-3.0-dev)
if [[ "${1:-}" == "--test" ]]; then
    # nkf as a reference converter, curl and time for the benchmark; openssl
    # makes the tests' own certificates, and a private D-Bus session with
    # gnome-keyring is the secret store of the password tests.
    packages+=(nkf curl time openssl dbus-daemon gnome-keyring)
    # An X display and the accessibility bus with its Python client: the text
    # boxes are read as a screen reader reads them.
    packages+=(xvfb at-spi2-core python3-pyatspi)
    # The stand-in for the desktop's notification service of the timed check's test.
    packages+=(python3-dbus python3-gi)
    # clang and its libFuzzer and sanitizer runtimes for the fuzz targets.
    packages+=(clang libclang-rt-14-dev)
fi
if [[ "${1:-}" == "--screenshots" ]]; then
    packages+=(xvfb)
fi

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
((${#missing[@]})) || exit 0

sudo=""
[[ $(id -u) -eq 0 ]] || sudo="sudo"
dovecot_was_there=0
dpkg-query -W -f='${Status}' dovecot-core 2>/dev/null | grep -q 'install ok installed' && dovecot_was_there=1

# No service may start during the install (exit code 101: action forbidden).
# (OMBRIX_POLICY_RC_D moves the file for this script's own test only.)
policy=${OMBRIX_POLICY_RC_D:-/usr/sbin/policy-rc.d}
own_policy=0
if [[ ! -e $policy ]]; then
    printf '#!/bin/sh\n# Written by Ombrix scripts/install-deps.sh while it installs packages.\nexit 101\n' \
        | $sudo tee "$policy" >/dev/null
    $sudo chmod 755 "$policy"
    own_policy=1
fi
remove_policy() { ((own_policy)) && $sudo rm -f "$policy"; own_policy=0; }
trap remove_policy EXIT

echo "Installing: ${missing[*]}"
$sudo apt-get update
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
remove_policy

# The system Dovecot that came with this install stays off, now and after a reboot.
if ((!dovecot_was_there)) && dpkg-query -W -f='${Status}' dovecot-core 2>/dev/null | grep -q 'install ok installed'; then
    echo "Disabling the system Dovecot service (the demo and the tests run their own)"
    # systemd, and the init scripts of a system without it.
    if command -v systemctl >/dev/null; then
        $sudo systemctl disable --now dovecot.service dovecot.socket >/dev/null 2>&1 || true
    fi
    $sudo update-rc.d dovecot disable >/dev/null 2>&1 || true
    $sudo invoke-rc.d dovecot stop >/dev/null 2>&1 || true
fi
