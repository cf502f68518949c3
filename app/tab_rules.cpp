#include "app/tab_rules.h"

#include <array>
#include <utility>

namespace velumbra {

std::optional<int> FindTabByUri(const std::vector<std::string>& tab_uris, const std::string& url) {
  for (std::size_t index = 0; index < tab_uris.size(); ++index) {
    if (tab_uris[index] == url) return static_cast<int>(index);
  }
  return std::nullopt;
}

bool IsBlankWindowAddress(const std::string& url) { return url.empty() || url == "about:blank"; }

bool TabClosesOnDoubleClick(int tab_index) { return tab_index > 0; }

std::optional<int> TabClosedByButton(int active_index, int tab_count) {
  if (active_index > 0) return active_index;
  if (active_index == 0 && tab_count > 1) return 0;
  return std::nullopt;
}

bool CloseButtonVisible(int tab_count) { return tab_count > 1; }

std::optional<CloseButtonSize> CloseButtonSizeForScale(int scale_percent) {
  static constexpr std::array<std::pair<int, CloseButtonSize>, 9> kSizes = {{{100, {17, 12}},
                                                                             {125, {22, 16}},
                                                                             {150, {27, 16}},
                                                                             {175, {32, 18}},
                                                                             {200, {34, 22}},
                                                                             {225, {39, 30}},
                                                                             {250, {43, 32}},
                                                                             {300, {50, 36}},
                                                                             {350, {59, 36}}}};
  for (const auto& [scale, size] : kSizes) {
    if (scale == scale_percent) return size;
  }
  return std::nullopt;
}

}  // namespace velumbra
