#include "server/entry_name.h"

namespace velumbra {
namespace {

std::string RemoveAll(std::string_view text, std::string_view piece) {
  if (piece.empty()) return std::string(text);
  std::string result;
  result.reserve(text.size());
  std::size_t from = 0;
  for (std::size_t at = text.find(piece); at != std::string_view::npos;
       at = text.find(piece, from)) {
    result.append(text.substr(from, at - from));
    from = at + piece.size();
  }
  result.append(text.substr(from));
  return result;
}

}  // namespace

std::string EntryNameFromPath(std::string_view path, std::string_view run_segment) {
  std::string name = RemoveAll(RemoveAll(path, "/Velumbra/"), run_segment);
  if (!name.empty()) name.erase(0, 1);
  return name;
}

}  // namespace velumbra
