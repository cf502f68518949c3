/*
 * Turns the words after the program's name into one velumbra-pack verb and reports its outcome.
 * Run answers help requests before any parsing, then parses the rest into a CommandLine and hands
 * it to one Run* function per verb. Each of these checks its positional arguments, copies options
 * into the request type of the packing, signing, inspecting or serving code and prints a short
 * result. Failures travel as exceptions up to RunPackerCommand, the only place that turns them
 * into messages on the error stream and exit codes 2 or 1.
 */
#include "tools/packer/packer_cli.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/file_stream.h"
#include "platform/partial_file.h"
#include "platform/process_env.h"
#include "platform/utf8_path.h"
#include "tools/packer/command_line.h"
#include "tools/packer/dev_command.h"
#include "tools/packer/init_command.h"
#include "tools/packer/option_values.h"
#include "tools/packer/options_schema.h"
#include "tools/packer/pack_command.h"
#include "tools/packer/pack_errors.h"
#include "tools/packer/package_contents.h"
#include "tools/packer/resource_command.h"
#include "tools/packer/serve_command.h"
#include "tools/packer/shell_signature.h"
#include "tools/packer/stream_out_buffer.h"
#include "tools/packer/update_commands.h"
#include "tools/packer/user_interrupt.h"
#include "tools/packer/version_resource.h"

namespace velumbra::packer {
namespace {

// Each verb's block starts with a line of two spaces, the program name and the verb, and runs to
// the next such line. UsageOf cuts one block out by that layout, so a new verb or a reworded line
// must keep it.
constexpr const char* kUsage =
    "usage:\n"
    "  velumbra-pack pack --shell SHELL --content FOLDER --options OPTIONS.json --output APP\n"
    "                    [--update-key PUBLIC.pem] [--allow-unknown] [--icon APP.png|APP.ico]\n"
    "                    [--product-name TEXT] [--file-description TEXT] [--company TEXT]\n"
    "                    [--copyright TEXT] [--original-filename TEXT]\n"
    "      Packs a built shell (Windows .exe or Linux executable), a folder of web content\n"
    "      and an options file into one executable APP. With EX_Create_Update on, the\n"
    "      vendor's public update key is required; it is sealed in with the options.\n"
    "      An options file with unknown keys or wrong values is refused, one line per\n"
    "      problem; --allow-unknown packs it anyway and prints them as warnings.\n"
    "      --icon sets the application icon (a square PNG of at least 256x256 pixels, or an\n"
    "      ICO with a 256x256 PNG picture); the texts set the version resource, each\n"
    "      defaulting to an option (EX_SoftName, EX_Company, EX_SoftCopyright,\n"
    "      EX_exeFileName).\n"
    "  velumbra-pack init FOLDER\n"
    "      Writes a starter app into a new or empty FOLDER: content, options file, schema.\n"
    "  velumbra-pack schema [--markdown]\n"
    "      Prints the JSON Schema of the options file, or with --markdown its reference.\n"
    "  velumbra-pack keygen --private PRIVATE.pem --public PUBLIC.pem\n"
    "      Makes a new update key pair (ECDSA P-256); the private key file is readable by\n"
    "      its owner only. Existing files are never overwritten.\n"
    "  velumbra-pack sign-update --key PRIVATE.pem --exe NEW --notes NOTES.txt --url ADDRESS\n"
    "                           --output NewVersion.txt [--version 1.1.0.0] [--display TEXT]\n"
    "      Writes the signed control file announcing NEW (its file version unless --version\n"
    "      is given) with the change notes, one per line; ADDRESS is where NEW is published,\n"
    "      absolute or relative to the update folder.\n"
    "  velumbra-pack inspect APP\n"
    "      Prints the icon's sizes, the version texts, the options as the shell loads them\n"
    "      and the archive's entries.\n"
    "  velumbra-pack extract APP ENTRY [--output FILE] [--offset N] [--length N]\n"
    "      Writes one entry of the archive, or N bytes of it from byte --offset on, to FILE\n"
    "      (or standard output).\n"
    "  velumbra-pack add-resource EXE [--rcdata NAME=FILE]... [--version 1.2.0.15]\n"
    "      Adds resources to a Linux shell image (used by the build). On a Windows shell\n"
    "      only --version is taken: it sets the file version in place.\n"
    "  velumbra-pack serve APP [--port N] [--whole-entry yes]\n"
    "      Serves APP's content on the local server and prints its start page URL;\n"
    "      runs until interrupted.\n"
    "  velumbra-pack dev --content FOLDER --options OPTIONS.json [--shell SHELL]\n"
    "      Runs FOLDER in the shell (the one beside the packer unless SHELL names another)\n"
    "      without packing; a saved file reloads the page, a saved options file restarts\n"
    "      the shell; problems print here. Ends with the window or Ctrl+C.\n"
    "  velumbra-pack help [VERB]\n"
    "      Prints this text, or the part about VERB (also --help and -h).\n";

// The part of the usage about `verb`: its command line and the lines explaining it.
std::string UsageOf(const std::string& verb) {
  const std::string usage = kUsage;
  const std::string start = "  velumbra-pack " + verb;
  // A space or a newline must follow the verb, so a prefix such as sign matches neither form and
  // is refused instead of finding sign-update.
  std::size_t from = usage.find(start + " ");
  if (from == std::string::npos) from = usage.find(start + "\n");
  if (from == std::string::npos) throw UsageError("no such verb: " + verb + "\n" + usage);
  // The block ends just after the newline before the next verb's line; help, the last block, has
  // no such line and runs to the end of the text.
  std::size_t to = usage.find("\n  velumbra-pack ", from + 1);
  to = to == std::string::npos ? usage.size() : to + 1;
  return "usage:\n" + usage.substr(from, to - from);
}

// Prints a line when the percentage moves on, for content large enough to take a while.
class ProgressPrinter {
 public:
  // Small jobs print nothing: below 16 MiB in all the call returns at once. With 40 MiB in all and
  // 10 MiB done, percent is 25, printed only when it differs from the last printed value or when
  // every file is done, which also ends the line.
  void operator()(const PackProgress& progress) {
    constexpr std::uint64_t kLarge = std::uint64_t{16} * 1024 * 1024;
    if (progress.bytes_total < kLarge) return;
    const auto percent = progress.bytes_done * 100 / progress.bytes_total;
    const bool done = progress.files_done == progress.files_total;
    if (percent == last_percent_ && !done) return;
    last_percent_ = percent;
    // The leading carriage return rewrites the same terminal line instead of adding one per
    // percent.
    std::fprintf(stderr, "\rpacking: %llu of %llu files, %llu%%",
                 static_cast<unsigned long long>(progress.files_done),
                 static_cast<unsigned long long>(progress.files_total),
                 static_cast<unsigned long long>(percent));
    if (done) std::fputc('\n', stderr);
  }

 private:
  // 101 matches no percent the division yields while bytes_done stays within bytes_total, so the
  // first large call prints.
  std::uint64_t last_percent_ = 101;  // no percentage printed yet
};

// An absent update key or icon becomes an empty string, while the brand texts stay unset
// optionals, so an omitted text can fall back to its option as the usage describes. Warnings go to
// the error stream; the signature note and the final line go to the output.
int RunPack(const CommandLine& line, std::ostream& out, std::ostream& err) {
  PackRequest request;
  request.shell_path = line.Required("shell");
  request.content_folder = line.Required("content");
  request.options_path = line.Required("options");
  request.output_path = line.Required("output");
  request.update_key_path = line.Optional("update-key").value_or("");
  request.allow_unknown = line.Has("allow-unknown");
  request.brand.icon_path = line.Optional("icon").value_or("");
  request.brand.product_name = line.Optional("product-name");
  request.brand.file_description = line.Optional("file-description");
  request.brand.company = line.Optional("company");
  request.brand.copyright = line.Optional("copyright");
  request.brand.original_filename = line.Optional("original-filename");
  const PackOutcome outcome = PackApplication(request, ProgressPrinter());
  for (const std::string& warning : outcome.warnings) err << "velumbra-pack: " << warning << "\n";
  if (outcome.signature_removed) out << RemovedSignatureNote(request.shell_path) << "\n";
  out << "packed " << request.output_path << "\n";
  return 0;
}

int RunInit(const CommandLine& line, std::ostream& out) {
  // Exactly one FOLDER and no options; anything else gets init's part of the usage.
  if (line.positional.size() != 1 || !line.options.empty()) throw UsageError(UsageOf("init"));
  WriteStarterApp(line.positional[0]);
  out << "wrote a starter app into " << line.positional[0] << "\n";
  return 0;
}

int RunSchema(const CommandLine& line, std::ostream& out) {
  if (!line.positional.empty() || !line.options.empty()) throw UsageError(UsageOf("schema"));
  out << (line.Has("markdown") ? OptionsReferenceMarkdown() : OptionsSchemaJson());
  return 0;
}

int RunKeygen(const CommandLine& line, std::ostream& out) {
  if (!line.positional.empty()) throw UsageError(UsageOf("keygen"));
  const std::string private_path = line.Required("private");
  const std::string public_path = line.Required("public");
  GenerateUpdateKeys(private_path, public_path);
  out << "private key " << private_path << " (keep it secret), public key " << public_path << "\n";
  return 0;
}

int RunSignUpdate(const CommandLine& line, std::ostream& out) {
  if (!line.positional.empty()) throw UsageError(UsageOf("sign-update"));
  SignUpdateRequest request;
  request.private_key_path = line.Required("key");
  request.executable_path = line.Required("exe");
  request.notes_path = line.Required("notes");
  request.address = line.Required("url");
  request.output_path = line.Required("output");
  request.version = line.Optional("version").value_or("");
  request.display = line.Optional("display").value_or("");
  // SignUpdate returns the version it announced, the executable's own file version when --version
  // was not given.
  const std::string version = SignUpdate(request);
  out << "signed " << request.output_path << " announcing " << version << "\n";
  return 0;
}

Bytes ReadWholeFile(const std::string& path) {
  platform::FileStream file(path, platform::FileAccess::kRead,
                            platform::FileCreation::kOpenExisting, platform::kShareRead);
  return platform::ReadAll(file);
}

// A Windows shell keeps the resources of its resource script; only the version, which tells
// one release from the next, is set in place.
int SetWindowsVersion(const CommandLine& line, std::ostream& out) {
  const auto version = line.Optional("version");
  // A missing --version is refused too, since then there is nothing to change; --rcdata is refused
  // rather than ignored.
  if (!version || !line.All("rcdata").empty()) {
    throw PackError(
        "a Windows executable takes only --version: its other resources come from "
        "its resource script");
  }
  const WindowsVersionChange change =
      SetWindowsFileVersion(line.positional[0], ParseFileVersion(*version));
  if (change.signature_removed) out << RemovedSignatureNote(line.positional[0]) << "\n";
  // Each version text that SetWindowsFileVersion left as built, because the new text does not fit
  // its room, gets its own note.
  for (const std::string& name : change.kept_texts) {
    out << "note: the version text " << name << " is left as built: \"" << *version
        << "\" is longer than its room\n";
  }
  return 0;
}

int RunAddResource(const CommandLine& line, std::ostream& out) {
  if (line.positional.size() != 1) throw UsageError(kUsage);
  // The image is checked before any --rcdata file is read, so on a Windows shell those files are
  // never opened.
  if (IsWindowsImage(line.positional[0])) return SetWindowsVersion(line, out);
  std::vector<ResourceEntry> entries;
  for (const std::string& argument : line.All("rcdata")) {
    const auto equals = argument.find('=');
    // The split is at the first '=', so FILE may itself contain '='; an argument without '=' or
    // with an empty NAME, such as =logo.png, is refused.
    if (equals == std::string::npos || equals == 0) throw PackError("--rcdata takes NAME=FILE");
    entries.push_back({kResourceTypeRcData, argument.substr(0, equals),
                       ReadWholeFile(argument.substr(equals + 1))});
  }
  // The version resource goes after the rcdata entries, named VS_VERSION_INFO and built from the
  // parsed version.
  if (const auto version = line.Optional("version")) {
    entries.push_back(
        {kResourceTypeVersion, "VS_VERSION_INFO", BuildVersionInfo(ParseFileVersion(*version))});
  }
  AddResourcesToImage(line.positional[0], entries);
  return 0;
}

int RunInspect(const CommandLine& line, std::ostream& out) {
  if (line.positional.size() != 1) throw UsageError(kUsage);
  InspectPackage(line.positional[0], out);
  return 0;
}

// Written beside the target and moved into place, so a failed extraction leaves it as it was.
void ExtractToFile(const std::string& app, const std::string& entry, const std::string& output,
                   const EntrySlice& slice) {
  platform::PartialFile partial(output);
  StreamOutBuffer buffer(partial.stream());
  std::ostream file(&buffer);
  file.exceptions(std::ios::badbit);  // the file's own error text, not a bare failure
  // Commit must stay after ExtractEntry: any throw from it, such as a CRC-32 mismatch at the
  // entry's end or a write failure raised through badbit, skips the move.
  ExtractEntry(app, entry, file, slice);
  partial.Commit();
}

int RunExtract(const CommandLine& line, std::ostream& out) {
  if (line.positional.size() != 2) throw UsageError(kUsage);
  EntrySlice slice;
  // Offset and length accept the whole unsigned 64-bit range; fitting them to the entry is
  // ExtractEntry's job. With --offset 100 --length 50 the slice is the entry's bytes 100 to 149.
  constexpr std::uint64_t kAny = std::numeric_limits<std::uint64_t>::max();
  if (const auto offset = line.Optional("offset"))
    slice.first = ParseNumberOption("offset", *offset, 0, kAny);
  if (const auto length = line.Optional("length"))
    slice.length = ParseNumberOption("length", *length, 0, kAny);
  if (const auto output = line.Optional("output")) {
    ExtractToFile(line.positional[0], line.positional[1], *output, slice);
    return 0;
  }
  // Without --output the bytes go straight to the given stream, with no temporary file.
  ExtractEntry(line.positional[0], line.positional[1], out, slice);
  return 0;
}

int RunServe(const CommandLine& line, std::ostream& out) {
  if (line.positional.size() != 1) throw UsageError(kUsage);
  ServeRequest request{line.positional[0], std::nullopt};
  if (const auto port = line.Optional("port")) {
    // The range 1 to 65535 checked by ParseNumberOption is what makes the narrowing cast to
    // uint16_t lossless.
    request.port = static_cast<std::uint16_t>(ParseNumberOption("port", *port, 1, 65535));
  }
  // --whole-entry defaults to no; the value is captured by the handler factory that ServePackage
  // calls with the app path.
  const bool whole_entry =
      ParseYesNoOption("whole-entry", line.Optional("whole-entry").value_or("no"));
  ServePackage(
      request,
      [whole_entry](const std::string& app) { return PackagedContentHandlers(app, whole_entry); },
      out, WaitForInterrupt);
  return 0;
}

int RunDev(const CommandLine& line, std::ostream& out, std::ostream& err) {
  if (!line.positional.empty()) throw UsageError(UsageOf("dev"));
  const DevRequest request{
      line.Required("content"), line.Required("options"),
      line.Optional("shell").value_or(ShellBesidePacker(platform::ExecutablePath()))};
  return RunDevelopment(request, out, err, InterruptedByUser);
}

bool AsksForHelp(const std::string& word) { return word == "--help" || word == "-h"; }

int Run(const std::vector<std::string>& words, std::ostream& out, std::ostream& err) {
  if (words.empty()) throw UsageError(kUsage);
  const std::string& verb = words[0];
  if (verb == "help" || AsksForHelp(verb)) {
    // help takes at most one VERB; an unknown VERB makes UsageOf throw a usage error carrying the
    // full usage.
    if (words.size() > 2) throw UsageError(kUsage);
    out << (words.size() == 2 ? UsageOf(words[1]) : std::string(kUsage));
    return 0;
  }
  // A --help or -h anywhere after the verb is answered before parsing, so pack --help prints
  // pack's part even though pack's required options are missing.
  if (std::any_of(words.begin() + 1, words.end(), AsksForHelp)) {
    out << UsageOf(verb);
    return 0;
  }
  // allow-unknown and markdown are passed to the parser apart from the other names; they are the
  // two options the verbs only test with Has.
  const CommandLine line =
      ParseCommandLine({words.begin() + 1, words.end()}, {"allow-unknown", "markdown"});
  if (verb == "pack") return RunPack(line, out, err);
  if (verb == "init") return RunInit(line, out);
  if (verb == "schema") return RunSchema(line, out);
  if (verb == "inspect") return RunInspect(line, out);
  if (verb == "extract") return RunExtract(line, out);
  if (verb == "add-resource") return RunAddResource(line, out);
  if (verb == "serve") return RunServe(line, out);
  if (verb == "dev") return RunDev(line, out, err);
  if (verb == "keygen") return RunKeygen(line, out);
  if (verb == "sign-update") return RunSignUpdate(line, out);
  throw UsageError(kUsage);
}

}  // namespace

int RunPackerCommand(const std::vector<std::string>& words, std::ostream& out, std::ostream& err) {
  try {
    return Run(words, out, err);
  } catch (const UsageError& error) {
    err << "velumbra-pack: " << error.what() << "\n";
    return 2;
  } catch (const std::exception& error) {
    // One line per problem, each marked as the packer's.
    std::istringstream lines(error.what());
    // A message listing several problems, one per line, becomes several prefixed lines; an empty
    // message prints nothing but still returns 1.
    for (std::string message; std::getline(lines, message);) {
      err << "velumbra-pack: " << message << "\n";
    }
    return 1;
  }
}

}  // namespace velumbra::packer
