#include "tools/packer/package_contents.h"

#include <algorithm>
#include <filesystem>

#include "app/hotkey_text.h"
#include "extras/ole_date_time.h"
#include "payload/option_set.h"
#include "payload/payload_footer.h"
#include "payload/zip_directory.h"
#include "payload/zip_entry_reader.h"
#include "platform/ansi_codepage.h"
#include "platform/file_stream.h"
#include "platform/utf8_path.h"
#include "tools/packer/pack_errors.h"
#include "tools/packer/shell_image.h"
#include "tools/packer/terminal_text.h"
#include "tools/packer/vendor_brand.h"
#include "velumbra/build_settings.h"

namespace velumbra::packer {
namespace {

// The content archive as the shell sees it: the payload of the file.
class PackagedArchive {
 public:
  explicit PackagedArchive(const std::string& utf8_path)
      : file_(utf8_path, platform::FileAccess::kRead, platform::FileCreation::kOpenExisting,
              platform::kShareRead) {
    PayloadFooter footer;
    const std::string problem = CheckPayloadFooter(file_, footer);
    if (!problem.empty()) throw PackError("no content archive: " + problem);
    offset_ = footer.PayloadOffset;
    size_ = footer.PayloadSize;
  }
  // The payload alone, as a stream of its own (as UI.zip would be).
  platform::Stream& stream() { return window_; }

 private:
  // Limits the view to the payload, so the zip reader finds its end record where UI.zip has it.
  class PayloadWindow : public platform::Stream {
   public:
    explicit PayloadWindow(PackagedArchive& owner) : owner_(owner) {}
    std::size_t Read(void* buffer, std::size_t size) override {
      const std::int64_t left = owner_.size_ - Position();
      if (left <= 0) return 0;
      if (static_cast<std::int64_t>(size) > left) size = static_cast<std::size_t>(left);
      return owner_.file_.Read(buffer, size);
    }
    void Write(const void*, std::size_t) override { throw PackError("read-only"); }
    void Seek(std::int64_t position) override { owner_.file_.Seek(owner_.offset_ + position); }
    std::int64_t Position() const override { return owner_.file_.Position() - owner_.offset_; }
    std::int64_t Size() const override { return owner_.size_; }

   private:
    PackagedArchive& owner_;
  };

  platform::FileStream file_;
  std::int64_t offset_ = 0;
  std::int64_t size_ = 0;
  PayloadWindow window_{*this};
};

constexpr std::size_t kExtractChunk = std::size_t{1} << 20;

// What a stored value means where the number alone says little: the build time as a date,
// the hotkey as its keys.
std::string ValueNote(const std::string& key, const OptionSet& options) {
  std::string note;
  if (key == "EX_BuildTime") note = FormatOleDateTime(options.EX_BuildTime);
  if (key == "EX_Hotkey" && options.EX_Hotkey > 0) {
    note = HotKeyText(static_cast<std::uint32_t>(options.EX_Hotkey));
  }
  return note.empty() ? note : " (" + note + ")";
}

const char* MethodName(std::uint16_t method) {
  return method == 0 ? "stored" : method == 8 ? "deflated" : "other";
}

}  // namespace

void InspectPackage(const std::string& utf8_path, std::ostream& out) {
  const ShellImage shell = LoadShellImage(utf8_path);
  out << "target: " << TargetName(shell.target) << "\n";
  DescribeBrand(shell, out);
  const Bytes sealed = ReadUserData(shell);
  out << "options:" << (sealed.empty() ? " none packed (all defaults)" : "") << "\n";
  const OptionSet options = OptionSetFromSealedResource(sealed);
  for (const auto& [key, value] : DescribeOptionSet(options)) {
    // The exit password guards the running app; a listing must not give it away.
    const bool secret = key == "EX_ExitPassword" && !value.empty();
    out << "  " << key << " = " << (secret ? "(set, not shown)" : EscapedForTerminal(value))
        << ValueNote(key, options) << "\n";
  }
  PackagedArchive archive(utf8_path);
  const ZipDirectory directory = ZipDirectory::Read(archive.stream());
  out << "entries: " << directory.entries().size() << "\n";
  for (const auto& entry : directory.entries()) {
    out << "  " << entry.uncompressed_size << "  " << MethodName(entry.method) << "  "
        << EscapedForTerminal(entry.name) << "\n";
  }
}

void ExtractEntry(const std::string& utf8_path, const std::string& entry_name, std::ostream& out,
                  const EntrySlice& slice) {
  PackagedArchive archive(utf8_path);
  try {
    platform::Stream& stream = archive.stream();
    stream.Seek(0);
    const ZipDirectory directory = ZipDirectory::Read(stream);
    const ZipEntryInfo& entry = directory.Get(entry_name);
    const std::uint64_t size = entry.uncompressed_size;
    if (slice.first > size) {
      throw PackError("the entry has " + std::to_string(size) + " bytes, fewer than --offset");
    }
    const std::uint64_t end =
        slice.length ? slice.first + std::min(*slice.length, size - slice.first) : size;
    ZipEntryReader reader(stream, entry, platform::Utf8ToAnsi(settings::kContentPassword));
    Bytes buffer(kExtractChunk);
    // Up to the end of the data when the slice reaches it, so the CRC-32 gets checked.
    while (!reader.AtEnd() && (end == size || reader.plain_offset() < end)) {
      const std::uint64_t at = reader.plain_offset();
      const std::uint64_t got = reader.Read(buffer);
      // The part of [at, at + got) that lies in the slice; both bounds within the buffer.
      const auto from = static_cast<std::size_t>(std::clamp(slice.first, at, at + got) - at);
      const auto to = static_cast<std::size_t>(std::clamp(end, at, at + got) - at);
      out.write(reinterpret_cast<const char*>(buffer.data() + from),
                static_cast<std::streamsize>(to - from));
    }
    if (!out) throw PackError("writing the entry failed");
  } catch (const std::exception& error) {
    throw PackError(entry_name + ": " + error.what());
  }
}

}  // namespace velumbra::packer
