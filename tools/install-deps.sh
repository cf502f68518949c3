#!/usr/bin/env bash
# Installs everything Velumbra needs to build and test on a fresh Debian 12 machine.
# Run as root (or through sudo).
set -euo pipefail

export DEBIAN_FRONTEND=noninteractive
packages=(
  # native build
  cmake ninja-build g++ pkg-config git ccache
  zlib1g-dev libssl-dev nlohmann-json3-dev googletest libbenchmark-dev libmicrohttpd-dev
  # the online update's HTTP client
  libcurl4-openssl-dev
  # the 32-bit Linux build (the product's word size): the multilib compiler, the i386 builds of
  # the core's libraries (these co-install with the amd64 ones; GTK and WebKitGTK, whose -dev
  # packages don't, are left out: the 32-bit build has no desktop), and user-mode emulation
  # for kernels that don't run 32-bit programs themselves
  g++-multilib zlib1g-dev:i386 libssl-dev:i386 libmicrohttpd-dev:i386 libglib2.0-dev:i386
  libcurl4-openssl-dev:i386
  qemu-user-static
  # fuzzing and sanitizers
  clang libclang-rt-14-dev
  # Windows cross build and its tests (mingw-w64-tools: widl, which compiles the host object's
  # type library; wine64 runs the tests and gives widl the standard OLE library stdole2.tlb)
  g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix binutils-mingw-w64 mingw-w64-tools
  libz-mingw-w64-dev wine64
  # PNG decoding, scaling and encoding for the vendor icon (header-only, so the mingw build
  # of the packer compiles the same code)
  libstb-dev
  # the Linux desktop shell: GTK 3, WebKitGTK 4.1, GLib's D-Bus and key files
  libgtk-3-dev libwebkit2gtk-4.1-dev libx11-dev libayatana-appindicator3-dev
  # Chinese glyphs for the dialogs, menus and pages (without it they are empty boxes)
  fonts-wqy-microhei
  # end-to-end tests and the example run: a virtual display, a window manager, input and
  # window tools, a private D-Bus, screenshots
  python3 xvfb xauth curl openbox xdotool x11-utils dbus-daemon imagemagick
  # waiting for a window's property without missing one set as the wait begins
  python3-xlib
  # code-signing a Windows package after packing, as vendors do, and verifying the signature
  osslsigncode
  # checking the desktop entry the Linux shell writes into the application menu
  desktop-file-utils
  # checking the options file's JSON Schema against good and bad options files
  python3-jsonschema
  # the tests' StatusNotifier host and reading dialogs through the accessibility bus
  python3-gi gir1.2-glib-2.0 gir1.2-atspi-2.0 at-spi2-core
  # benchmarks against a reference server
  wrk nginx-light
  # the example's WebAssembly module (wat2wasm); the front-end suite's test video and the
  # engine's WebM playback (GStreamer)
  wabt gstreamer1.0-tools gstreamer1.0-plugins-base gstreamer1.0-plugins-good
)
# The front-end suite installs published builds with npm; Debian's node and npm when the
# machine has none of its own.
command -v npm >/dev/null || packages+=(nodejs npm)
dpkg --add-architecture i386
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${packages[@]}" >/dev/null
echo "install-deps: ${#packages[@]} packages present"

# The npm packages of tests/frontend at the versions its lock file pins; installed again only
# when the lock file has changed since the last install.
frontend=$(cd "$(dirname "$0")/../tests/frontend" && pwd)
stamp=$frontend/node_modules/.velumbra-installed-lock.json
if ! cmp -s "$frontend/package-lock.json" "$stamp"; then
  npm ci --prefix "$frontend" --no-audit --no-fund --loglevel=error
  cp "$frontend/package-lock.json" "$stamp"
fi
echo "install-deps: npm packages of tests/frontend present"
