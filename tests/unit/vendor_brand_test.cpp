// The vendor's brand written into a shell: the resource section rebuilt with another icon
// group and longer version texts parses back whole, with the sections behind it moved.
#include "tools/packer/vendor_brand.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "extras/application_icon.h"
#include "payload/resource_block.h"
#include "tests/unit/minimal_pe.h"
#include "tests/unit/test_files.h"
#include "tests/unit/test_folder.h"
#include "tools/packer/pack_command.h"
#include "tools/packer/pack_errors.h"
#include "tools/packer/pe_resource_section.h"
#include "tools/packer/pe_resources.h"
#include "tools/packer/png_pixels.h"

namespace velumbra::packer {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Pair;
using velumbra::testing::FixtureResource;
using velumbra::testing::MinimalPe;
using velumbra::testing::Put16;
using velumbra::testing::Put32;
using velumbra::testing::Set32;

// Offsets in MinimalPe's layout: the optional header starts at 0x58 and the section table follows
// its 0xF0 bytes. That is a PE32+ header, whose 112 fixed bytes precede the data directories;
// entry 2 is the resource directory and entry 5 the base relocation directory.
constexpr std::size_t kOptional = 0x58;
constexpr std::size_t kSectionTable = kOptional + 0xF0;
// Data directory entries: (RVA, size) pairs after the optional header's fixed part.
constexpr std::size_t kRelocationDirectory = kOptional + 112 + 5 * std::size_t{8};
constexpr std::size_t kResourceDirectory = kOptional + 112 + 2 * std::size_t{8};

// Little-endian read; the top byte is widened first, so a byte of 0x80 or more shifted by 24
// cannot overflow int.
std::uint32_t U32(const Bytes& bytes, std::size_t at) {
  return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) |
         (std::uint32_t{bytes[at + 3]} << 24);
}

// The shell's own icon group: one 32×32 picture, RT_ICON 1.
Bytes OldIconGroup() {
  // Icon group header: reserved 0, type 1, one entry. The entry is 32×32 with 0 colours and
  // reserved 0, one plane, 32 bits, 12 bytes and icon id 1. The 12 matches the RT_ICON data in
  // ShellLikeImage.
  Bytes group;
  Put16(group, 0);
  Put16(group, 1);
  Put16(group, 1);
  group.insert(group.end(), {32, 32, 0, 0});
  Put16(group, 1);
  Put16(group, 32);
  Put32(group, 12);
  Put16(group, 1);
  return group;
}

// The configuration's room, 4096 bytes; the branded image must still hold it unchanged.
const Bytes kUserData(4096, ' ');

// A shell-like image: icon group, icon, version, the configuration's room, and a ".reloc"
// section behind the resources, named by the base relocation directory.
Bytes ShellLikeImage() {
  const Bytes version = WithVersionStrings(BuildVersionInfo({1, 2, 3, 4}),
                                           {{"FileDescription", "Velumbra web application shell"},
                                            {"FileVersion", "1.2.3.4"},
                                            {"ProductName", "Velumbra"}});
  // Types 14, 3, 16 and 10 are the icon group, icon, version and RCDATA resource types.
  Bytes image = MinimalPe({{14, u"MAINICON", OldIconGroup()},
                           {3, u"", Bytes(12, 0x0B)},
                           {16, u"", version},
                           {10, u"USER_DATA", kUserData}});
  Set32(image, kOptional + 32, 0x1000);  // section alignment
  Set32(image, kOptional + 36, 0x200);   // file alignment
  // Offset 16 in a section header is the raw size and offset 8 the virtual size.
  const std::uint32_t rsrc_raw = U32(image, kSectionTable + 16);
  // As GNU ld writes it: the raw size short of the file alignment, the next section aligned.
  Set32(image, kSectionTable + 16, U32(image, kSectionTable + 8));
  // The .reloc section starts at the first page boundary after the resource section, which begins
  // at 0x1000. For example, a raw size of 0x1200 rounds up to 0x2000, giving 0x3000.
  const std::uint32_t reloc_rva = 0x1000 + ((rsrc_raw + 0xFFF) & ~0xFFFu);
  // The second section header sits 40 bytes after the first.
  const std::size_t reloc = kSectionTable + 40;
  std::copy_n(".reloc", 6, image.begin() + reloc);
  Set32(image, reloc + 8, 0x20);
  Set32(image, reloc + 12, reloc_rva);
  Set32(image, reloc + 16, 0x200);
  Set32(image, reloc + 20, image.size());
  image[0x46] = 2;                                   // two sections
  // The image size covers .reloc's single page.
  Set32(image, kOptional + 56, reloc_rva + 0x1000);  // size of image
  Set32(image, kRelocationDirectory, reloc_rva);     // base relocation directory
  Set32(image, kRelocationDirectory + 4, 0x20);
  // A recognisable byte run (i*7 wrapping at 256), so the moved section's bytes can be compared
  // after branding.
  for (int i = 0; i < 0x200; ++i) image.push_back(static_cast<std::uint8_t>(i * 7));
  return image;
}

// An RGBA square, four bytes per pixel, with every byte set to shade.
Bytes PictureOf(std::uint32_t side, std::uint8_t shade) {
  return EncodePng({side, side, Bytes(std::size_t{4} * side * side, shade)});
}

// Matches the type by numeric id only, and returns the first match or nullptr.
const PeResource* Find(const std::vector<PeResource>& all, std::uint32_t type,
                       const PeResourceKey& name) {
  const auto found = std::find_if(all.begin(), all.end(), [&](const PeResource& resource) {
    return resource.type.id == type && resource.name == name;
  });
  return found == all.end() ? nullptr : &*found;
}

TEST(VendorBrandTest, ARebuiltResourceSectionParsesBackWithTheNewGroupAndVersionTexts) {
  ShellImage shell{ShellTarget::kWindows, ShellLikeImage(), {}, false, false};
  // Keeps the .reloc raw bytes from before branding, to compare with what sits at its new file
  // offset.
  const Bytes reloc_data(shell.image.end() - 0x200, shell.image.end());
  const std::uint32_t old_image_size = U32(shell.image, kOptional + 56);
  VendorBrand brand;
  // Large pictures, so the section outgrows its room and the section behind it moves.
  Bytes bitmap(1000, 0x16);
  // A bitmap header of 40 bytes with width 16 and height 32, the doubled height that icon bitmaps
  // carry for their mask.
  Set32(bitmap, 0, 40);
  Set32(bitmap, 4, 16);
  Set32(bitmap, 8, 32);
  Bytes large = PictureOf(256, 37);
  // Together with the 4096 bytes of user data, these 9000 bytes cannot fit the section's old room.
  large.resize(9000, 0);  // room enough to outgrow the section
  brand.icon = IconSet{{16, 32, 0, false, bitmap}, {256, 32, 0, true, large}};
  brand.version_texts = {{"ProductName", "Müller Notes, the notebook of the Müller family"},
                         {"CompanyName", "Müller & Söhne"}};
  ApplyBrand(shell, brand);

  const std::vector<PeResource> all = ReadPeResources(shell.image);
  const PeResource* group = Find(all, 14, {0, u"MAINICON"});
  ASSERT_NE(group, nullptr);
  // A 6-byte group header plus 14 bytes per entry: 34 bytes for two pictures.
  ASSERT_EQ(group->data.size(), 6u + 2 * 14);
  EXPECT_EQ(group->data[4], 2);
  for (std::size_t i = 0; i < 2; ++i) {
    const std::size_t entry = 6 + 14 * i;
    const IconImage& expected = (*brand.icon)[i];
    // A width byte of 0 stands for 256 in an icon directory.
    EXPECT_EQ(group->data[entry], expected.size == 256 ? 0 : expected.size);
    EXPECT_EQ(U32(group->data, entry + 8), expected.data.size());
    // In a group resource the entry ends with a 2-byte icon id at offset 12, which the test looks
    // up as RT_ICON.
    const std::uint32_t id = group->data[entry + 12] | (group->data[entry + 13] << 8);
    const PeResource* icon = Find(all, 3, {id, u""});
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->data, expected.data);
    // The new icons are written with language 0x409.
    EXPECT_EQ(icon->language, 0x409u);
  }
  EXPECT_EQ(
      std::count_if(all.begin(), all.end(), [](const PeResource& r) { return r.type.id == 3; }),
      2);  // the shell's own picture is gone
  const PeResource* version = Find(all, 16, {1, u""});
  ASSERT_NE(version, nullptr);
  // The existing strings keep their order, ProductName is replaced in place and CompanyName is
  // appended.
  EXPECT_THAT(ReadVersionStrings(version->data),
              ElementsAre(Pair("FileDescription", "Velumbra web application shell"),
                          Pair("FileVersion", "1.2.3.4"),
                          Pair("ProductName", "Müller Notes, the notebook of the Müller family"),
                          Pair("CompanyName", "Müller & Söhne")));
  EXPECT_EQ(ReadPeRcData(shell.image, "USER_DATA"), kUserData);

  // The section behind the resources moved by whole pages in memory and whole blocks on disk.
  const std::size_t reloc = kSectionTable + 40;
  const std::uint32_t rsrc_raw_size = U32(shell.image, kSectionTable + 16);
  const std::uint32_t rsrc_end =
      0x1000 + ((std::max(U32(shell.image, kSectionTable + 8), rsrc_raw_size) + 0xFFF) & ~0xFFFu);
  // The raw size must hold both the user data and the large picture.
  EXPECT_GT(rsrc_raw_size, 4096u + 9000u);
  EXPECT_EQ(U32(shell.image, reloc + 12), rsrc_end);
  EXPECT_EQ(U32(shell.image, kRelocationDirectory), rsrc_end);
  EXPECT_EQ(U32(shell.image, kOptional + 56), rsrc_end + 0x1000);
  EXPECT_GT(U32(shell.image, kOptional + 56), old_image_size);
  // The new file offset is 0x200 plus the grown raw size, so the resource section still starts at
  // file offset 0x200 and .reloc follows it directly.
  EXPECT_EQ(U32(shell.image, reloc + 20), 0x200 + rsrc_raw_size);
  EXPECT_EQ(Bytes(shell.image.begin() + U32(shell.image, reloc + 20), shell.image.end()),
            reloc_data);
  // The resource directory's size is the section's virtual size.
  EXPECT_EQ(U32(shell.image, kResourceDirectory + 4), U32(shell.image, kSectionTable + 8));

  std::ostringstream description;
  DescribeBrand(shell, description);
  EXPECT_THAT(description.str(), HasSubstr("icon: 16x16 BMP, 256x256 PNG\n"));
  EXPECT_THAT(description.str(), HasSubstr("  CompanyName = Müller & Söhne\n"));
}

// The rebuilt tree puts named entries before numeric ones, names in sorted order and ids
// ascending. Within one name it orders by language, so 1033 comes before 2052 whatever the input
// order.
TEST(VendorBrandTest, ResourcesAreWrittenInTheOrderTheLoaderSearchesThem) {
  const std::vector<PeResource> resources = {
      {{10, u""}, {7, u""}, 0x409, 0, Bytes{7}},
      {{10, u""}, {0, u"ZETA"}, 0x409, 0, Bytes{1, 2}},
      {{3, u""}, {2, u""}, 0x804, 0, Bytes(33, 3)},
      {{10, u""}, {0, u"ALPHA"}, 0x409, 0, Bytes{4}},
      {{3, u""}, {2, u""}, 0x409, 1200, Bytes(5, 9)},
      {{0, u"TYPELIB"}, {1, u""}, 0, 0, Bytes{8}},
  };
  Bytes image = MinimalPe({{10, u"X", Bytes{0}}});
  ReplacePeResources(image, resources);
  const std::vector<PeResource> back = ReadPeResources(image);
  std::vector<std::string> order;
  for (const PeResource& resource : back) {
    auto key = [](const PeResourceKey& k) {
      return k.name.empty() ? std::to_string(k.id) : std::string(k.name.begin(), k.name.end());
    };
    order.push_back(key(resource.type) + "/" + key(resource.name) + "/" +
                    std::to_string(resource.language) + "=" + std::to_string(resource.data.size()));
  }
  EXPECT_THAT(order, ElementsAre("TYPELIB/1/0=1", "3/2/1033=5", "3/2/2052=33", "10/ALPHA/1033=1",
                                 "10/ZETA/1033=2", "10/7/1033=1"));
  // The code page given in the input survives the rebuild.
  EXPECT_EQ(Find(back, 3, {2, u""})->code_page, 1200u);
  // The RCDATA lookup finds "ZETA" when asked for "zeta", so names match regardless of case.
  EXPECT_EQ(ReadPeRcData(image, "zeta"), (Bytes{1, 2}));
}

// On Linux the resources live in a ResourceBlock. APP_ICON becomes the data of the set's last
// picture, and the smaller bitmap is neither stored nor described.
TEST(VendorBrandTest, TheLinuxShellCarriesTheLargePictureAndTheTexts) {
  ShellImage shell;
  shell.target = ShellTarget::kLinux;
  shell.resources.Put({kResourceTypeVersion, "VS_VERSION_INFO", BuildVersionInfo({1, 0, 0, 0})});
  shell.resources.Put({kResourceTypeRcData, "APP_ICON", Bytes{1, 2, 3}});
  VendorBrand brand;
  brand.icon = IconSet{{16, 32, 0, false, Bytes(40, 1)}, {256, 32, 0, true, PictureOf(256, 90)}};
  brand.version_texts = {{"ProductName", "Notes"}};
  ApplyBrand(shell, brand);
  EXPECT_EQ(shell.resources.Find(kResourceTypeRcData, "APP_ICON")->data, brand.icon->back().data);
  EXPECT_THAT(
      ReadVersionStrings(shell.resources.Find(kResourceTypeVersion, "VS_VERSION_INFO")->data),
      ElementsAre(Pair("ProductName", "Notes")));
  std::ostringstream description;
  DescribeBrand(shell, description);
  EXPECT_THAT(description.str(), HasSubstr("icon: 256x256 PNG\n"));
}

// An explicit flag overrides the option value, as CompanyName shows. Options still supply the
// product name, the description and the file name. With no icon flag the brand carries no icon.
TEST(VendorBrandTest, FlagsWinOverOptionsAndEmptyTextsLeaveTheShellsOwn) {
  OptionSet options;
  options.EX_SoftName = "Notes";
  options.EX_Company = "ACME";
  options.EX_exeFileName = "notes.exe";
  BrandFlags flags;
  flags.company = "ACME Ltd.";
  flags.copyright = "(c) 2026 ACME";
  const VendorBrand brand = ResolveBrand(flags, options);
  EXPECT_FALSE(brand.icon.has_value());
  EXPECT_THAT(brand.version_texts,
              ElementsAre(Pair("ProductName", "Notes"), Pair("FileDescription", "Notes"),
                          Pair("CompanyName", "ACME Ltd."), Pair("LegalCopyright", "(c) 2026 ACME"),
                          Pair("OriginalFilename", "notes.exe")));
}

TEST(VendorBrandTest, VersionTextsChangeLengthAndTheFixedPartStays) {
  const Bytes block =
      WithVersionStrings(BuildVersionInfo({2, 0, 3, 7}), {{"ProductName", "Velumbra"}});
  Bytes longer =
      WithVersionStrings(block, {{"ProductName", std::string(300, 'n')}, {"CompanyName", "C"}});
  EXPECT_GT(longer.size(), block.size() + 500);
  // The first two bytes, wLength, are updated to the block's new total size.
  EXPECT_EQ(longer[0] | (longer[1] << 8), longer.size());
  EXPECT_THAT(ReadVersionStrings(longer),
              ElementsAre(Pair("ProductName", std::string(300, 'n')), Pair("CompanyName", "C")));
  // An empty return from RewriteVersionInfo is what the test expects after the strings grew,
  // showing the fixed part still sits where it did.
  EXPECT_TRUE(RewriteVersionInfo(longer, {3, 1, 0, 0}).empty());
  // Naming only ProductName shrinks it and leaves CompanyName in place.
  const Bytes shorter = WithVersionStrings(longer, {{"ProductName", "N"}});
  EXPECT_LT(shorter.size(), longer.size());
  EXPECT_THAT(ReadVersionStrings(shorter),
              ElementsAre(Pair("ProductName", "N"), Pair("CompanyName", "C")));
}

// The packer's whole road on a Linux shell: the vendor's picture reaches the shell through
// the one function the shell reads its icon with; a refused picture leaves nothing behind.
TEST(VendorBrandTest, APackedLinuxShellHandsTheVendorsPngToTheShellAndARefusedOneWritesNothing) {
  velumbra::testing::TestFolder folder;
  // An ELF magic number padded to 300 bytes, with a serialized resource block appended behind it.
  Bytes shell = {0x7F, 'E', 'L', 'F'};
  shell.resize(300, 'x');
  ResourceBlock own;
  own.Put({kResourceTypeVersion, "VS_VERSION_INFO", BuildVersionInfo({1, 0, 0, 0})});
  own.Put({kResourceTypeRcData, "APP_ICON", PictureOf(256, 1)});
  const Bytes block = SerializeResourceBlock(own);
  shell.insert(shell.end(), block.begin(), block.end());
  velumbra::testing::WriteFile(folder.File("shell"), shell);
  std::filesystem::create_directories(folder.path() / "content");
  velumbra::testing::WriteTextFile(folder.path() / "content" / "index.html", "<p>");
  velumbra::testing::WriteTextFile(folder.path() / "options.json", "{\"EX_SoftName\":\"Notes\"}");
  const Bytes vendor = PictureOf(256, 200);
  velumbra::testing::WriteFile(folder.File("vendor.png"), vendor);
  // A 32×32 picture, which the second pack must refuse.
  velumbra::testing::WriteFile(folder.File("tiny.png"), PictureOf(32, 200));

  PackRequest request;
  request.shell_path = folder.File("shell");
  request.content_folder = folder.File("content");
  request.options_path = folder.File("options.json");
  request.output_path = folder.File("app");
  request.brand.icon_path = folder.File("vendor.png");
  PackApplication(request, {});
  const std::string app = folder.File("app");
  // The lookup reads resources straight from the packed output file, as the shell would.
  const ResourceLookup lookup = [&](std::string_view name) {
    return FindResourceInImageFile(app, kResourceTypeRcData, name);
  };
  // The vendor's PNG reaches the shell byte for byte.
  EXPECT_EQ(ApplicationIconPng(lookup), vendor);
  EXPECT_THAT(
      ReadVersionStrings(*FindResourceInImageFile(app, kResourceTypeVersion, "VS_VERSION_INFO")),
      ElementsAre(Pair("ProductName", "Notes"), Pair("FileDescription", "Notes")));

  request.output_path = folder.File("refused");
  request.brand.icon_path = folder.File("tiny.png");
  EXPECT_THROW(PackApplication(request, {}), PackError);
  // After the refusal neither the output file nor its ".partial" companion exists.
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "refused"));
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "refused.partial"));
}

}  // namespace
}  // namespace velumbra::packer
