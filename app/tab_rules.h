// The rules of the tabbed pages: which tab a new-window request reuses, which tabs may be
// closed, and the close button's size on the monitor.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/dialog_description.h"

namespace velumbra {

// The active tab's caption is teal in every theme; the other captions keep the window's text
// colour.
inline constexpr RgbColour kActiveTabCaptionColour{0, 128, 128};

// The first tab whose current address equals `url` exactly.
std::optional<int> FindTabByUri(const std::vector<std::string>& tab_uris, const std::string& url);

// A new window with nothing to load yet (window.open('') or "about:blank"): the page fills it
// itself, so only a window that the page keeps as its own can show anything.
bool IsBlankWindowAddress(const std::string& url);

// A double-click closes any tab but the first.
bool TabClosesOnDoubleClick(int tab_index);

// The tab the close button removes: the active one, unless it is the only one.
std::optional<int> TabClosedByButton(int active_index, int tab_count);

// The button is shown only while there are at least two tabs.
bool CloseButtonVisible(int tab_count);

struct CloseButtonSize {
  int button = 0;
  int image = 0;

  bool operator==(const CloseButtonSize&) const = default;
};

// Sizes for the listed monitor scales; nullopt (keep what it had) for any other scale.
std::optional<CloseButtonSize> CloseButtonSizeForScale(int scale_percent);

}  // namespace velumbra
