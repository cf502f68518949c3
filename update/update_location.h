// Where the online update looks: the control file in the update folder, and the new
// executable's address, absolute or relative to that folder.
#pragma once

#include <optional>
#include <string>

namespace velumbra {

// `update_url` with "NewVersion.txt" appended, after a "/" unless it already ends with one.
// An empty folder gives "/NewVersion.txt", which no client can fetch.
std::string UpdateControlFileLocation(const std::string& update_url);

// An absolute http or https address as it is; any other text is a path relative to the
// update folder (no "..", no "\", no query or fragment, no leading "/"). Nullopt for what is
// neither.
std::optional<std::string> ResolveUpdateFileAddress(const std::string& update_url,
                                                    const std::string& file);

// True for an address whose scheme is http or https (letter case ignored).
bool IsHttpAddress(const std::string& address);

}  // namespace velumbra
