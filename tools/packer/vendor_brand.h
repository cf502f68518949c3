// The vendor's brand on a packaged executable: the application icon and the version texts
// that Explorer, the taskbar, Task Manager and the About box show.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "payload/option_set.h"
#include "tools/packer/icon_set.h"
#include "tools/packer/shell_image.h"
#include "tools/packer/version_resource.h"

namespace velumbra::packer {

// What `pack` was told on its command line; each text, when given, wins over the option.
struct BrandFlags {
  std::string icon_path;                         // PNG or ICO; empty keeps the shell's icon
  std::optional<std::string> product_name;       // else EX_SoftName
  std::optional<std::string> file_description;   // else EX_SoftName
  std::optional<std::string> company;            // else EX_Company
  std::optional<std::string> copyright;          // else EX_SoftCopyright
  std::optional<std::string> original_filename;  // else EX_exeFileName
};

struct VendorBrand {
  std::optional<IconSet> icon;
  std::vector<VersionString> version_texts;  // only the ones with a text
};

// Reads and checks the icon; throws PackError with the reason when it is refused.
VendorBrand ResolveBrand(const BrandFlags& flags, const OptionSet& options);

// Windows: the icon group MAINICON and its pictures, and the version texts, written into the
// resource section. Linux: the icon's 256×256 PNG as the resource APP_ICON and the texts in
// the version resource of the resource block.
void ApplyBrand(ShellImage& shell, const VendorBrand& brand);

// The icon's sizes and the version texts of a shell or package, for `inspect`.
void DescribeBrand(const ShellImage& shell, std::ostream& out);

}  // namespace velumbra::packer
