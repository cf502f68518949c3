/*
 * Builds the update's addresses from text alone: FolderOf gives the folder with one trailing
 * slash, and the control file name is appended to it. File is kept as it is when it is an http or
 * https address, or appended to the folder when it is a plain relative path.
 */
#include "update/update_location.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace velumbra {
namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(), [](char lower, char c) {
           // Only the text's character is lowered, so each prefix must be written in lowercase.
           return std::tolower(static_cast<unsigned char>(c)) == lower;
         });
}

std::string FolderOf(const std::string& update_url) {
  return update_url.ends_with('/') ? update_url : update_url + "/";
}

bool IsPlainRelativePath(std::string_view path) {
  if (path.empty() || path.front() == '/') return false;
  if (path.find_first_of("\\?#: \t") != std::string_view::npos) return false;
  std::size_t start = 0;
  // Running to size inclusive also checks the part after the last slash, so "a/" ends in an empty
  // segment and is refused, as are "a//b" and "../x".
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    const std::string_view segment = path.substr(start, end - start);
    if (segment.empty() || segment == "." || segment == "..") return false;
    start = end + 1;
  }
  return true;
}

}  // namespace

std::string UpdateControlFileLocation(const std::string& update_url) {
  return FolderOf(update_url) + "NewVersion.txt";
}

bool IsHttpAddress(const std::string& address) {
  const bool http = StartsWithNoCase(address, "http://");
  const bool https = StartsWithNoCase(address, "https://");
  const std::size_t host_start = http ? 7 : https ? 8 : 0;
  return host_start != 0 && address.size() > host_start && address[host_start] != '/';
}

std::optional<std::string> ResolveUpdateFileAddress(const std::string& update_url,
                                                    const std::string& file) {
  if (IsHttpAddress(file)) return file;
  if (!IsPlainRelativePath(file)) return std::nullopt;
  return FolderOf(update_url) + file;
}

}  // namespace velumbra
