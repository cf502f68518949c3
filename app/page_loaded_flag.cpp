#include "app/page_loaded_flag.h"

#include <atomic>

namespace velumbra {
namespace {

// Process-wide by design; atomic so a stray reader off the UI thread stays defined.
std::atomic<bool> page_loaded{false};

}  // namespace

bool PageLoadedFlag() { return page_loaded.load(); }

void SetPageLoadedFlag(bool loaded) { page_loaded.store(loaded); }

}  // namespace velumbra
