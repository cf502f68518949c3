// The vendor's side of the control file: the whole signed text, as `velumbra-pack sign-update`
// writes it and the tests serve it.
#pragma once

#include <string>

#include "platform/signature.h"
#include "update/update_control_file.h"

namespace velumbra {

// FormatUpdateControlBody(fields) followed by its signature line, signed with `key`. Throws
// std::invalid_argument for fields the parser would refuse, and for a key whose public part is
// not its own (every package would refuse what it signs).
std::string SignUpdateControlFile(const UpdateControlFields& fields,
                                  const platform::EcP256KeyPair& key);

}  // namespace velumbra
