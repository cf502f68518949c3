// The process-wide option record; kept apart from the parsing so that code which only
// parses documents does not pull in the resource lookup.
#include "payload/option_set.h"
#include "payload/own_resources.h"

namespace velumbra {
namespace {

OptionSet& ProcessOptionSet() {
  static OptionSet options;
  return options;
}

}  // namespace

void LoadOptionSet(std::string_view resource_name) {
  ProcessOptionSet() = OptionSetFromSealedResource(LoadOwnRcData(resource_name));
}

void LoadOptionSetFromDocument(std::string_view json_text) {
  ProcessOptionSet() = ParseOptionSet(json_text);
}

const OptionSet& CurrentOptionSet() { return ProcessOptionSet(); }

}  // namespace velumbra
