/*
 * Derives the entry name by removing "/Velumbra/" and the run segment through RemoveAll, then
 * dropping the first remaining character.
 */
#include "server/entry_name.h"

#include "payload/ascii_text.h"

namespace velumbra {

std::string EntryNameFromPath(std::string_view path, std::string_view run_segment) {
  std::string name = RemoveAll(RemoveAll(path, "/Velumbra/"), run_segment);
  if (!name.empty()) name.erase(0, 1);
  return name;
}

}  // namespace velumbra
