#!/bin/sh
# Runs a 32-bit x86 Linux program: directly when this kernel runs 32-bit code (x86_64 kernels
# usually do), otherwise under qemu-i386's user-mode emulation.
if /lib/ld-linux.so.2 --version >/dev/null 2>&1; then
  exec "$@"
fi
exec qemu-i386-static "$@"
