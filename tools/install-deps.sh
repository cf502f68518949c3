#!/usr/bin/env bash
# Installs everything Velumbra needs to build and test on a fresh Debian 12 machine.
# Run as root (or through sudo).
set -euo pipefail

export DEBIAN_FRONTEND=noninteractive
packages=(
  # native build
  cmake ninja-build g++ pkg-config git
  zlib1g-dev libssl-dev nlohmann-json3-dev googletest libbenchmark-dev libmicrohttpd-dev
  # fuzzing and sanitizers
  clang libclang-rt-14-dev
  # Windows cross build and its tests
  g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix binutils-mingw-w64 mingw-w64-tools
  libz-mingw-w64-dev wine64
  # the Linux desktop shell: GTK 3, WebKitGTK 4.1, GLib's D-Bus and key files
  libgtk-3-dev libwebkit2gtk-4.1-dev libx11-dev libayatana-appindicator3-dev
  # Chinese glyphs for the dialogs, menus and pages (without it they are empty boxes)
  fonts-wqy-microhei
  # end-to-end tests and the example run: a virtual display, a window manager, input and
  # window tools, a private D-Bus, screenshots
  python3 xvfb curl openbox xdotool x11-utils dbus-daemon imagemagick
  # the tests' StatusNotifier host and reading dialogs through the accessibility bus
  python3-gi gir1.2-glib-2.0 gir1.2-atspi-2.0 at-spi2-core
  # benchmarks against a reference server
  wrk nginx-light
)
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${packages[@]}" >/dev/null
echo "install-deps: ${#packages[@]} packages present"
