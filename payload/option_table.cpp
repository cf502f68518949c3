#include "payload/option_table.h"

#include <array>
#include <type_traits>

namespace velumbra {
namespace {

constexpr std::string_view kBoth = "both";
constexpr std::string_view kNeither = "neither: read, but nothing depends on it";

constexpr std::array<std::string_view, 4> kTitleThemeNames = {"Windows", "Sky", "Carbon",
                                                              "IcebergClassico"};

// The largest window side either desktop takes, and the last day the About box can show.
constexpr std::int64_t kLargestWindowSide = 32767;
constexpr std::int64_t kFirstOleDay = -693'593;  // 0001-01-01
constexpr std::int64_t kLastOleDay = 2'958'465;  // 9999-12-31
constexpr std::int64_t kLargestHotKeyCode = 0x1FFFF;

struct Range {
  std::int64_t minimum;
  std::int64_t maximum;
};

// The key is spelled from the field name, so the two cannot drift apart.
#define VELUMBRA_OPTION(name) #name, &OptionSet::name

template <typename Field>
OptionEntry Plain(std::string_view key, Field field, std::string_view summary,
                  std::string_view targets) {
  OptionEntry entry;
  entry.key = key;
  entry.field = field;
  entry.summary = summary;
  entry.targets = targets;
  return entry;
}

OptionEntry Ranged(std::string_view key, std::int32_t OptionSet::*field, Range range,
                   std::string_view summary, std::string_view targets) {
  OptionEntry entry = Plain(key, field, summary, targets);
  entry.minimum = range.minimum;
  entry.maximum = range.maximum;
  return entry;
}

const std::array<OptionEntry, 56>& Table() {
  static const std::array<OptionEntry, 56> kTable = [] {
    OptionEntry theme =
        Plain(VELUMBRA_OPTION(EX_Title_Theme),
              "Visual style of the main window, the splash and the About box; empty is \"Sky\".",
              "both: Windows through its visual styles, Linux through the shell's own theme table "
              "as GTK CSS");
    theme.names = kTitleThemeNames;
    OptionEntry hotkey = Ranged(
        VELUMBRA_OPTION(EX_Hotkey), {0, kLargestHotKeyCode},
        "Global hotkey that hides the main window and shows it again; 0 means none. Written as "
        "text (\"Ctrl+Alt+H\", \"Shift+F9\") or as the stored code: the virtual key in bits "
        "0-7, Shift 0x2000, Ctrl 0x4000, Alt 0x8000, Win 0x10000.",
        "both: Windows registers a system hotkey, Linux grabs the key on the X11 root window");
    hotkey.form = OptionForm::kHotKeyText;
    OptionEntry build_time =
        Plain(VELUMBRA_OPTION(EX_BuildTime),
              "Build time shown by the About box (\"YYYY-MM-DD hh:mm:ss\"), as an OLE Automation "
              "date: days since 1899-12-30, the time of day as the fraction. Left out, the packer "
              "stamps the packing time.",
              kBoth);
    build_time.minimum = kFirstOleDay;
    build_time.maximum = kLastOleDay;
    OptionEntry public_key = Plain(
        VELUMBRA_OPTION(EX_Update_PublicKey),
        "The vendor's public key that signs update control files (Base64 of the P-256 point).",
        "both; the packer writes it from --update-key, which wins over the file");

    return std::array<OptionEntry, 56>{
        Plain(VELUMBRA_OPTION(EX_is_URL),
              "True: the window opens EX_Web_URL_File instead of the packaged content.", kBoth),
        Plain(VELUMBRA_OPTION(EX_Web_URL_File), "Start address when EX_is_URL is true.", kBoth),
        Ranged(VELUMBRA_OPTION(EX_Init_Width), {1, kLargestWindowSide},
               "Initial width of the main window in pixels, its frame included.", kBoth),
        Ranged(VELUMBRA_OPTION(EX_init_Height), {1, kLargestWindowSide},
               "Initial height of the main window in pixels, its title bar included.", kBoth),
        Plain(VELUMBRA_OPTION(EX_Init_Pos_Center),
              "True: the main window starts centred on the screen.", kBoth),
        Plain(VELUMBRA_OPTION(EX_exeFileName),
              "File name the executable must keep while online update is on; a renamed copy "
              "refuses to start.",
              kBoth),
        // 0 and 3 are not mistakes: the shell has defined texts for them too.
        Ranged(VELUMBRA_OPTION(EX_Language_ID), {0, 3},
               "Language of the shell's texts: 1 Chinese, 2 English; 0 (left out) mostly "
               "Chinese; 3 stands for any other language, for which some texts stay empty "
               "(no About item in the system menu).",
               kBoth),
        Plain(VELUMBRA_OPTION(EX_Title_String), "Caption of the main window.", kBoth),
        Plain(VELUMBRA_OPTION(EX_Title_Mode), "No visible effect.", kNeither),
        Plain(VELUMBRA_OPTION(EX_Title_MinButton), "Minimize button on the title bar.", kBoth),
        Plain(VELUMBRA_OPTION(EX_Title_MaxButton), "Maximize button on the title bar.", kBoth),
        theme,
        Plain(VELUMBRA_OPTION(EX_Include_SplashForm), "Shows the splash window at start.", kBoth),
        Plain(VELUMBRA_OPTION(EX_Splash_Title), "Caption of the splash window.", kBoth),
        Plain(VELUMBRA_OPTION(EX_Splash_Detail), "Detail line of the splash window.", kBoth),
        Plain(VELUMBRA_OPTION(EX_Splash_Image),
              "Picture of the splash window: Base64 of the picture file's bytes.", kBoth),
        Ranged(VELUMBRA_OPTION(EX_SplashDelay), {-3600, 3600},
               "Seconds the splash stays up once the first page has loaded; 0 or less closes it "
               "at the first second after the page has loaded.",
               kBoth),
        Ranged(VELUMBRA_OPTION(EX_SplashScale), {1, 100},
               "Splash size in percent of the screen's width and height.", kBoth),
        Plain(VELUMBRA_OPTION(EX_Version),
              "Application version shown by the splash and the About box.", kBoth),
        Plain(VELUMBRA_OPTION(EX_Company), "Company shown by the About box.", kBoth),
        Plain(VELUMBRA_OPTION(EX_SoftName),
              "Application name: the exit question, the About menu entry, the About box.", kBoth),
        Plain(VELUMBRA_OPTION(EX_SoftDescript), "No visible effect.", kNeither),
        Plain(VELUMBRA_OPTION(EX_SoftCopyright), "No visible effect.", kNeither),
        Plain(VELUMBRA_OPTION(EX_SingleInstance),
              "A second start brings the running instance to the front and ends.", kBoth),
        Plain(VELUMBRA_OPTION(EX_Autostartonboot),
              "The program starts at log-on (on: registered; off: unregistered).",
              "both: Windows through the user's Run key, Linux through an XDG autostart entry"),
        Plain(VELUMBRA_OPTION(EX_TabStyle), "Pages and new windows open as tabs.", kBoth),
        Plain(VELUMBRA_OPTION(EX_Disabledebug), "The developer-tools keys do nothing.", kBoth),
        Plain(VELUMBRA_OPTION(EX_WindowResize),
              "True: the window can be resized; false: a fixed border.", kBoth),
        Plain(VELUMBRA_OPTION(EX_Keep_on_top), "The main window stays above other windows.", kBoth),
        Plain(VELUMBRA_OPTION(EX_LaunchMaximized), "The main window starts maximized.", kBoth),
        Plain(VELUMBRA_OPTION(EX_Launch_Fullscreen),
              "The window covers the whole screen without a border; the context menu offers "
              "Exit.",
              "both: Windows as a borderless maximized window, Linux as X11's full-screen state"),
        Plain(VELUMBRA_OPTION(EX_ReturnMenu), "Back and Forward in the page's context menu.",
              kBoth),
        Plain(VELUMBRA_OPTION(EX_Image_Related_Menu), "Picture entries in the page's context menu.",
              "both; on Linux only the entries WebKit offers"),
        Plain(VELUMBRA_OPTION(EX_RefreshMenu), "No visible effect.", kNeither),
        Plain(VELUMBRA_OPTION(EX_InprivateMode),
              "The browser keeps no data between runs; the menus take light icons.", kBoth),
        Plain(VELUMBRA_OPTION(EX_AboutDialog), "The page's context menu offers the About box.",
              kBoth),
        Plain(VELUMBRA_OPTION(EX_Scroll_Wheel_Zoom),
              "Pages zoom with Ctrl+wheel and Ctrl+plus, minus and 0.",
              "both: Windows through the browser's zoom control, Linux by the shell"),
        Plain(VELUMBRA_OPTION(EX_Minimize_to_Tray_on_Close),
              "Closing the window hides it to the notification area instead of ending the "
              "program.",
              "both: Linux through an application indicator"),
        Plain(VELUMBRA_OPTION(EX_Clear_Data_on_Exit),
              "The browser's profile folder is deleted when the main window closes.", kBoth),
        Plain(VELUMBRA_OPTION(EX_No_Network_Notification_on_Homepage), "No visible effect.",
              kNeither),
        Plain(VELUMBRA_OPTION(EX_Prevent_Screen_Capture),
              "The main window is kept out of screenshots and screen recordings.",
              "Windows only: X11 has no way to keep a window out of captures"),
        Plain(VELUMBRA_OPTION(EX_Supports_API),
              "Page scripts get the host object \"Demo\" (close the program, power off, log "
              "off, restart).",
              kBoth),
        Plain(VELUMBRA_OPTION(EX_Save_Window_Pos_Size),
              "The window's place and size are saved at exit and restored at start.", kBoth),
        Plain(VELUMBRA_OPTION(EX_Display_Download_Dialog), "No visible effect.", kNeither),
        Plain(VELUMBRA_OPTION(EX_Installation_Mode), "No visible effect.", kNeither),
        Plain(VELUMBRA_OPTION(EX_Touch_Swipe_to_Turn_Pages),
              "True switches swiping back and forward off; false leaves the browser's own "
              "setting.",
              "both: Linux through WebKit's back-forward gesture setting"),
        Plain(VELUMBRA_OPTION(EX_Pinch_to_Zoom), "Pages zoom with a pinch on touch screens.",
              "Windows only: WebKitGTK has no pinch-zoom switch"),
        Plain(VELUMBRA_OPTION(EX_PasswordAutosave),
              "No visible effect: password saving is always on where the browser has it.",
              kNeither),
        Plain(VELUMBRA_OPTION(EX_Confirm_on_Exit),
              "Ending the program asks first: a question, or the exit password.", kBoth),
        Plain(VELUMBRA_OPTION(EX_ExitPassword),
              "With EX_Confirm_on_Exit on and this not empty, ending the program asks for this "
              "password.",
              kBoth),
        Plain(VELUMBRA_OPTION(EX_UserAgent),
              "When not empty, the browser's user agent: this text followed by \" (Chrome)\".",
              kBoth),
        hotkey,
        build_time,
        Plain(VELUMBRA_OPTION(EX_Create_Update),
              "Online update: at every showing of the main window the shell looks for a newer "
              "signed version and offers it. Packing needs --update-key.",
              kBoth),
        Plain(VELUMBRA_OPTION(EX_Update_URL),
              "Folder address of the update source; NewVersion.txt is read from there.", kBoth),
        public_key,
    };
  }();
  return kTable;
}

#undef VELUMBRA_OPTION

}  // namespace

std::span<const OptionEntry> OptionTable() { return Table(); }

OptionType TypeOf(const OptionEntry& option) {
  return std::visit(
      [](auto member) {
        using Field = std::remove_reference_t<decltype(OptionSet{}.*member)>;
        if constexpr (std::is_same_v<Field, bool>) return OptionType::kFlag;
        if constexpr (std::is_same_v<Field, std::int32_t>) return OptionType::kInteger;
        if constexpr (std::is_same_v<Field, std::string>) return OptionType::kText;
        if constexpr (std::is_same_v<Field, double>) return OptionType::kDateTime;
      },
      option.field);
}

const OptionEntry* FindOption(std::string_view key) {
  for (const OptionEntry& option : OptionTable()) {
    if (option.key == key) return &option;
  }
  return nullptr;
}

std::span<const std::string_view> TitleThemeNames() { return kTitleThemeNames; }

}  // namespace velumbra
