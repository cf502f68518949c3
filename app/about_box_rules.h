// What the About box (TForm_About_Reward) shows. The field captions and the button are
// Chinese in every language; only the window caption follows EX_Language_ID.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "payload/option_set.h"

namespace velumbra {

inline constexpr std::string_view kAboutVersionSuffix = " ( win32 )";

struct AboutBoxTexts {
  std::string caption;           // "关于", "About" for language 2
  std::string version_label;     // Label1
  std::string version;           // Label_version: EX_Version + " ( win32 )"
  std::string build_time_label;  // Label2
  std::string build_time;        // Label_createtime: EX_BuildTime as "YYYY-MM-DD hh:mm:ss"
  std::string soft_name_label;   // Label3
  std::string soft_name;         // Label_SoftName: EX_SoftName
  std::string company_label;     // Label8
  std::string company;           // Label_Company: EX_Company
  std::string close_button;      // SpeedButton1

  bool operator==(const AboutBoxTexts&) const = default;
};

std::string AboutBoxCaption(std::int32_t language_id);

// EX_SoftDescript and EX_SoftCopyright are not shown.
AboutBoxTexts AboutBoxTextsFor(const OptionSet& options);

}  // namespace velumbra
