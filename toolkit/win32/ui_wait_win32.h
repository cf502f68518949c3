// Two ways of letting the UI thread's message loop go on: a task run from it once the current
// message is done (an engine event handler must return before the shell acts on what it
// reports), and a wait that keeps handling the thread's messages (the engine reports through
// them).
#pragma once

#include <chrono>
#include <functional>

namespace velumbra {

// Runs `task` on the calling (UI) thread from its message loop, after the messages already
// queued.
void PostUiTask(std::function<void()> task);

// Handles the thread's messages until `done` holds or `limit` has passed; true when it holds.
// A quit request met meanwhile ends the wait and is queued again for the outer loop.
bool HandleMessagesUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);

}  // namespace velumbra
