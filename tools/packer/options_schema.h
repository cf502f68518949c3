// The JSON Schema of the options file and its reference page, both written from the option
// table (docs/options.schema.json and docs/options.md are copies that a test compares).
#pragma once

#include <string>

namespace velumbra::packer {

// Draft 2020-12, two-space indented, ending with a newline.
std::string OptionsSchemaJson();

// Markdown: every key with its type, default, allowed values, what the user sees and which
// target honours it.
std::string OptionsReferenceMarkdown();

}  // namespace velumbra::packer
