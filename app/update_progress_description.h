// The online update's download progress window as both desktops show it.
#pragma once

#include "app/dialog_description.h"
#include "payload/option_set.h"
#include "update/update_texts.h"

namespace velumbra {

struct UpdateProgressDescription {
  DialogWindow window;  // only the close box, which cancels as the button does
  DialogText downloading;
  DesignRect bar;
  DialogText count;  // UpdateProgressCount's text, empty until the first progress
  DialogButton cancel_button;

  bool operator==(const UpdateProgressDescription&) const = default;
};

// Texts from UpdateProgressTextsFor(EX_Language_ID); the style named by EX_Title_Theme.
UpdateProgressDescription DescribeUpdateProgress(const OptionSet& options);
// The same window with texts the online update has already chosen.
UpdateProgressDescription DescribeUpdateProgress(const OptionSet& options,
                                                 const UpdateProgressTexts& texts);

}  // namespace velumbra
