#include "tools/packer/vendor_brand.h"

#include <algorithm>

#include "extras/application_icon.h"
#include "platform/little_endian.h"
#include "tools/packer/pack_errors.h"
#include "tools/packer/pe_resource_section.h"
#include "tools/packer/png_pixels.h"
#include "tools/packer/terminal_text.h"

namespace velumbra::packer {
namespace {

// The shell's application icon: its window class, tray and About box load this group.
constexpr char16_t kIconGroupName[] = u"MAINICON";

std::uint32_t U16(const Bytes& bytes, std::size_t at) {
  if (at + 2 > bytes.size()) throw PackError("the shell executable's icon group is damaged");
  return std::uint32_t{bytes[at]} | (std::uint32_t{bytes[at + 1]} << 8);
}

// GRPICONDIR: reserved, type 1, count, then 14-byte entries naming the RT_ICON ids.
Bytes GroupIconData(const IconSet& icons, std::uint32_t first_id) {
  Bytes out;
  PutU16(out, 0);
  PutU16(out, 1);
  PutU16(out, static_cast<std::uint32_t>(icons.size()));
  std::uint32_t id = first_id;
  for (const IconImage& image : icons) {
    const auto side = static_cast<std::uint8_t>(image.size >= 256 ? 0 : image.size);
    out.insert(out.end(), {side, side, image.colour_count, 0});
    PutU16(out, 1);
    PutU16(out, image.bit_count);
    const auto size = static_cast<std::uint32_t>(image.data.size());
    PutU16(out, size & 0xFFFF);
    PutU16(out, size >> 16);
    PutU16(out, id++);
  }
  return out;
}

std::vector<std::uint32_t> GroupIconIds(const Bytes& group) {
  std::vector<std::uint32_t> ids;
  const std::uint32_t count = U16(group, 4);
  for (std::uint32_t i = 0; i < count; ++i) ids.push_back(U16(group, 6 + 14 * std::size_t{i} + 12));
  return ids;
}

bool IsIconGroup(const PeResource& resource) {
  return resource.type.id == kPeResourceGroupIcon && resource.type.name.empty() &&
         resource.name.name == kIconGroupName;
}

void ReplaceIconGroup(std::vector<PeResource>& resources, const IconSet& icons) {
  const auto group = std::find_if(resources.begin(), resources.end(), IsIconGroup);
  if (group == resources.end()) throw PackError("the shell executable has no icon group MAINICON");
  const std::uint32_t language = group->language;
  const std::vector<std::uint32_t> old_ids = GroupIconIds(group->data);
  std::erase_if(resources, [&](const PeResource& resource) {
    return resource.type.id == kPeResourceIcon && resource.name.name.empty() &&
           std::find(old_ids.begin(), old_ids.end(), resource.name.id) != old_ids.end();
  });
  std::uint32_t first_id = 1;
  for (const PeResource& resource : resources) {
    if (resource.type.id == kPeResourceIcon && resource.name.name.empty()) {
      first_id = std::max(first_id, resource.name.id + 1);
    }
  }
  if (first_id + icons.size() > 0xFFFF) throw PackError("the shell executable has too many icons");
  const auto group_at = std::find_if(resources.begin(), resources.end(), IsIconGroup);
  group_at->data = GroupIconData(icons, first_id);
  for (std::uint32_t i = 0; i < icons.size(); ++i) {
    resources.push_back({{kPeResourceIcon, {}}, {first_id + i, {}}, language, 0, icons[i].data});
  }
}

void ApplyToWindowsImage(Bytes& image, const VendorBrand& brand) {
  std::vector<PeResource> resources = ReadPeResources(image);
  if (brand.icon) ReplaceIconGroup(resources, *brand.icon);
  if (!brand.version_texts.empty()) {
    for (PeResource& resource : resources) {
      if (resource.type.id == kPeResourceVersion && resource.type.name.empty()) {
        resource.data = WithVersionStrings(resource.data, brand.version_texts);
      }
    }
  }
  ReplacePeResources(image, resources);
}

void ApplyToResourceBlock(ResourceBlock& block, const VendorBrand& brand) {
  if (brand.icon) {
    block.Put({kResourceTypeRcData, kApplicationIconResource, LargestIconPng(*brand.icon)});
  }
  if (brand.version_texts.empty()) return;
  for (ResourceEntry& entry : block.entries) {
    if (entry.type == kResourceTypeVersion) {
      entry.data = WithVersionStrings(entry.data, brand.version_texts);
    }
  }
}

void AddText(std::vector<VersionString>& texts, const char* name,
             const std::optional<std::string>& flag, const std::string& option) {
  const std::string& text = flag ? *flag : option;
  if (!text.empty()) texts.emplace_back(name, text);
}

void PrintIconLine(const std::vector<std::pair<std::uint32_t, bool>>& sizes, std::ostream& out) {
  out << "icon:" << (sizes.empty() ? " none" : "");
  const char* separator = " ";
  for (const auto& [size, png] : sizes) {
    out << separator << size << "x" << size << (png ? " PNG" : " BMP");
    separator = ", ";
  }
  out << "\n";
}

std::vector<std::pair<std::uint32_t, bool>> WindowsIconSizes(const std::vector<PeResource>& all) {
  std::vector<std::pair<std::uint32_t, bool>> sizes;
  const auto group = std::find_if(all.begin(), all.end(), IsIconGroup);
  if (group == all.end()) return sizes;
  for (const std::uint32_t id : GroupIconIds(group->data)) {
    const auto icon = std::find_if(all.begin(), all.end(), [&](const PeResource& resource) {
      return resource.type.id == kPeResourceIcon && resource.name.name.empty() &&
             resource.name.id == id;
    });
    if (icon == all.end()) continue;
    if (const auto png = PngSize(icon->data)) {
      sizes.emplace_back(png->width, true);
    } else if (icon->data.size() >= 8) {
      sizes.emplace_back(U16(icon->data, 4) | (U16(icon->data, 6) << 16), false);
    }
  }
  return sizes;
}

}  // namespace

VendorBrand ResolveBrand(const BrandFlags& flags, const OptionSet& options) {
  VendorBrand brand;
  if (!flags.icon_path.empty()) brand.icon = LoadIconFile(flags.icon_path);
  AddText(brand.version_texts, "ProductName", flags.product_name, options.EX_SoftName);
  AddText(brand.version_texts, "FileDescription", flags.file_description, options.EX_SoftName);
  AddText(brand.version_texts, "CompanyName", flags.company, options.EX_Company);
  AddText(brand.version_texts, "LegalCopyright", flags.copyright, options.EX_SoftCopyright);
  AddText(brand.version_texts, "OriginalFilename", flags.original_filename, options.EX_exeFileName);
  return brand;
}

void ApplyBrand(ShellImage& shell, const VendorBrand& brand) {
  if (!brand.icon && brand.version_texts.empty()) return;
  if (shell.target == ShellTarget::kWindows) {
    ApplyToWindowsImage(shell.image, brand);
  } else {
    ApplyToResourceBlock(shell.resources, brand);
  }
}

void DescribeBrand(const ShellImage& shell, std::ostream& out) {
  std::vector<std::pair<std::uint32_t, bool>> sizes;
  Bytes version;
  if (shell.target == ShellTarget::kWindows) {
    std::vector<PeResource> resources;
    try {
      resources = ReadPeResources(shell.image);
      sizes = WindowsIconSizes(resources);
    } catch (const PackError&) {
      out << "icon: unreadable\nversion texts: unreadable\n";  // the listing goes on
      return;
    }
    for (const PeResource& resource : resources) {
      if (resource.type.id == kPeResourceVersion && resource.type.name.empty()) {
        version = resource.data;
        break;
      }
    }
  } else {
    if (const ResourceEntry* icon =
            shell.resources.Find(kResourceTypeRcData, kApplicationIconResource)) {
      if (const auto png = PngSize(icon->data)) sizes.emplace_back(png->width, true);
    }
    for (const ResourceEntry& entry : shell.resources.entries) {
      if (entry.type == kResourceTypeVersion) {
        version = entry.data;
        break;
      }
    }
  }
  PrintIconLine(sizes, out);
  std::vector<VersionString> texts;
  try {
    if (!version.empty()) texts = ReadVersionStrings(version);
  } catch (const PackError&) {
    // The listing goes on: the options and the content matter more than the texts.
    out << "version texts: unreadable\n";
    return;
  }
  out << "version texts:" << (texts.empty() ? " none" : "") << "\n";
  for (const auto& [name, text] : texts) {
    out << "  " << name << " = " << EscapedForTerminal(text) << "\n";
  }
}

}  // namespace velumbra::packer
