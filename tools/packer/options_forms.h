// The forms vendors write, turned into the forms the shell stores: EX_Hotkey as text
// becomes its code, and a file without EX_BuildTime gets the packing time. Every other byte
// stays as written.
#pragma once

#include <string>
#include <string_view>

namespace velumbra::packer {

// The text must be a valid JSON object. `packing_time` is an OLE Automation date.
std::string WithStoredForms(std::string_view json_object, double packing_time);

}  // namespace velumbra::packer
