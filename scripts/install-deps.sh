#!/usr/bin/env bash
# Installs every Debian package Tavrik needs to build, test and run. Safe to run again.
set -euo pipefail

packages=(
  build-essential g++ cmake ninja-build pkg-config git
  ccache  # the test command's compiler cache
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev
  libplist-dev libssl-dev libglib2.0-dev libicu-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  locales coreutils util-linux python3
  dbus-daemon xvfb xauth  # the tray test's own session bus and virtual display
  at-spi2-core  # the accessibility bus the tool windows' screen-reader test walks
  desktop-file-utils      # the install test validates the desktop entries
  openbox x11-utils qt6ct # the real-desktop test: a window manager, xprop and xwininfo, a platform theme
  # The desktop's own file chooser test: Qt's GTK platform theme, GSettings' dconf writer on the
  # session bus, the chooser's settings schema and the gsettings reader
  qt6-gtk-platformtheme dconf-service dconf-gsettings-backend libgtk-3-common libglib2.0-bin
  # A desktop's fonts, as printing, LibreOffice and GNOME bring them: the view checks run under
  # these and under the bare set without them (tests/FontSets; fc-list tells which are there).
  fonts-noto-core fonts-noto-mono fonts-droid-fallback fonts-dejavu-extra fontconfig
)

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Reports and tests pin en_US.UTF-8 for numbers and dates.
if ! locale -a 2>/dev/null | grep -qi '^en_US\.utf-\?8$'; then
  if ! grep -q '^en_US.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null; then
    echo 'en_US.UTF-8 UTF-8' | "${sudo_cmd[@]}" tee -a /etc/locale.gen >/dev/null
  fi
  "${sudo_cmd[@]}" locale-gen >/dev/null
fi
