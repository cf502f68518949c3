// The engine's contexts, one per profile folder and mode, and the engine process that keeps
// writing into a profile after its last view has gone.
#pragma once

#include <webkit2/webkit2.h>

#include <string>

namespace velumbra {

// The context of the views whose profile lives in `folder` (its subfolder EBWebView, the
// engine's own layout), or an ephemeral one in private mode or without a folder. Made once
// and kept for the process: two contexts on one folder would fight over its files, and tab
// pages share theirs.
WebKitWebContext* WebContextFor(const std::string& folder, bool private_mode);

// Ends the engine's storage and network process and waits a short while for it to go, so no
// write of a page reaches a profile folder about to be deleted.
void EndStorageProcesses();

}  // namespace velumbra
