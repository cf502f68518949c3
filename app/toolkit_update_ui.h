// The online update's view of the desktop (update/update_ui.h) on the shell's desktop toolkit:
// its windows take the options the toolkit draws them with.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/desktop_toolkit.h"
#include "payload/option_set.h"
#include "update/update_ui.h"

namespace velumbra {

// `restart` is the session's: it ends the message loop and starts the new executable once the
// application has let go of its instance slot and server.
std::unique_ptr<UpdateUi> MakeToolkitUpdateUi(DesktopToolkit& toolkit, const OptionSet& options,
                                              std::function<void()> restart);

}  // namespace velumbra
