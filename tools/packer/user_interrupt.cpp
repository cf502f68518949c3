#include "tools/packer/user_interrupt.h"

#include <chrono>
#include <csignal>
#include <thread>

namespace velumbra::packer {
namespace {

volatile std::sig_atomic_t interrupted_by_user = 0;

void OnInterrupt(int) { interrupted_by_user = 1; }

}  // namespace

bool InterruptedByUser() {
  static const bool installed = [] {
    std::signal(SIGINT, OnInterrupt);
    std::signal(SIGTERM, OnInterrupt);
    return true;
  }();
  (void)installed;
  return interrupted_by_user != 0;
}

void WaitForInterrupt() {
  while (!InterruptedByUser()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

}  // namespace velumbra::packer
