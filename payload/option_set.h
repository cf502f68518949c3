// The packaged application's options: one field per configuration key, named exactly as
// the key. Filled once at start-up by LoadOptionSet and read-only afterwards.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/bytes.h"

namespace velumbra {

struct OptionSet {
  bool EX_is_URL = false;
  std::string EX_Web_URL_File;
  std::int32_t EX_Init_Width = 0;
  std::int32_t EX_init_Height = 0;
  bool EX_Init_Pos_Center = false;
  std::string EX_exeFileName;
  std::int32_t EX_Language_ID = 0;
  std::string EX_Title_String;
  bool EX_Title_Mode = false;
  bool EX_Title_MinButton = false;
  bool EX_Title_MaxButton = false;
  std::string EX_Title_Theme;
  bool EX_Include_SplashForm = false;
  std::string EX_Splash_Title;
  std::string EX_Splash_Detail;
  std::string EX_Splash_Image;
  std::int32_t EX_SplashDelay = 0;
  std::int32_t EX_SplashScale = 0;
  std::string EX_Version;
  std::string EX_Company;
  std::string EX_SoftName;
  std::string EX_SoftDescript;
  std::string EX_SoftCopyright;
  bool EX_SingleInstance = false;
  bool EX_Autostartonboot = false;
  bool EX_TabStyle = false;
  bool EX_Disabledebug = false;
  bool EX_WindowResize = false;
  bool EX_Keep_on_top = false;
  bool EX_LaunchMaximized = false;
  bool EX_Launch_Fullscreen = false;
  bool EX_ReturnMenu = false;
  bool EX_Image_Related_Menu = false;
  bool EX_RefreshMenu = false;
  bool EX_InprivateMode = false;
  bool EX_AboutDialog = false;
  bool EX_Scroll_Wheel_Zoom = false;
  bool EX_Minimize_to_Tray_on_Close = false;
  bool EX_Clear_Data_on_Exit = false;
  bool EX_No_Network_Notification_on_Homepage = false;
  bool EX_Prevent_Screen_Capture = false;
  bool EX_Supports_API = false;
  bool EX_Save_Window_Pos_Size = false;
  bool EX_Display_Download_Dialog = false;
  bool EX_Installation_Mode = false;
  bool EX_Touch_Swipe_to_Turn_Pages = false;
  bool EX_Pinch_to_Zoom = false;
  bool EX_PasswordAutosave = false;
  bool EX_Confirm_on_Exit = false;
  std::string EX_ExitPassword;
  std::string EX_UserAgent;
  std::int32_t EX_Hotkey = 0;
  double EX_BuildTime = 0.0;  // OLE Automation date: days since 1899-12-30
  bool EX_Create_Update = false;
  std::string EX_Update_URL;
  // Added by the packer, not by the vendor's options file: the vendor's public key that
  // signs update control files (Base64 of the uncompressed P-256 point).
  std::string EX_Update_PublicKey;

  bool operator==(const OptionSet&) const = default;
};

// Options from a JSON document. Empty text, a syntax error or a top-level value that is
// not an object gives all defaults; a member of the wrong type leaves its field default.
OptionSet ParseOptionSet(std::string_view json_text);

// Options from the sealed configuration resource; a missing resource or a failed
// integrity check gives all defaults. A ciphertext of bad length throws.
OptionSet OptionSetFromSealedResource(const std::optional<Bytes>& resource);

// Fills the process-wide record from the executable's own RCDATA resource.
// Called once at start-up, before any other thread exists.
void LoadOptionSet(std::string_view resource_name);
// The same from a plain options document: the development run's, which has no payload.
void LoadOptionSetFromDocument(std::string_view json_text);

// The process-wide record: all defaults until LoadOptionSet has run.
const OptionSet& CurrentOptionSet();

// Every option as key and value text, in the order the loader reads them.
std::vector<std::pair<std::string, std::string>> DescribeOptionSet(const OptionSet& options);

}  // namespace velumbra
