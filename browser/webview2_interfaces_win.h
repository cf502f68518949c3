// The WebView2 COM interfaces the shell uses, declared by us: only the methods we call (or
// that the engine calls on objects we implement) carry their signatures; every other method
// keeps its place as an unused_ slot, so each method sits at its slot of the published API.
// Later versions derive from the interface their reference names, which is not always the
// previous version (the second environment options interface derives from IUnknown).
#pragma once

#include <windows.h>

#include <eventtoken.h>
#include <oaidl.h>
#include <objidl.h>
#include <unknwn.h>

#include <cstdint>

namespace velumbra::webview2 {

// The fixed 32-bit underlying type gives every enum here the same size as the engine's enum
// parameters. Values run from 0 in declaration order, so SystemKeyDown is 2; get_KeyEventKind
// writes these numbers, and reordering the members would change what each number means.
enum class KeyEventKind : std::int32_t { KeyDown, KeyUp, SystemKeyDown, SystemKeyUp };
// Passed to MoveFocus; Programmatic is 0, Next 1 and Previous 2, so member order fixes the values
// the engine receives.
enum class MoveFocusReason : std::int32_t { Programmatic, Next, Previous };
// What the key message's LPARAM says about the key.
struct PhysicalKeyStatus {
  // The fields are two UINT32s and four BOOLs, each 4 bytes, giving a 24-byte struct with no
  // padding that get_PhysicalKeyStatus fills in place. Field order and types set that layout, so
  // changing either would put the engine's data in the wrong fields.
  UINT32 RepeatCount;
  UINT32 ScanCode;
  BOOL IsExtendedKey;
  BOOL IsMenuKeyDown;
  BOOL WasKeyDown;
  BOOL IsKeyReleased;
};
// Used in both directions: CreateContextMenuItem takes it when the shell makes an item, and
// get_Kind reports it for the engine's items. Counting from 0 makes Separator 3 and Submenu 4.
enum class ContextMenuItemKind : std::int32_t { Command, CheckBox, Radio, Separator, Submenu };
// Passed to put_DefaultDownloadDialogCornerAlignment; TopLeft is 0 and BottomRight is 3.
enum class DownloadDialogCornerAlignment : std::int32_t {
  TopLeft,
  TopRight,
  BottomLeft,
  BottomRight
};
// Read through get_ProcessFailedKind. The ten values run 0 to 9 in this order, so
// UnknownProcessExited is 9; inserting a member anywhere but the end would shift every later
// value.
enum class ProcessFailedKind : std::int32_t {
  BrowserProcessExited,
  RenderProcessExited,
  RenderProcessUnresponsive,
  FrameRenderProcessExited,
  UtilityProcessExited,
  SandboxHelperProcessExited,
  GpuProcessExited,
  PpapiPluginProcessExited,
  PpapiBrokerProcessExited,
  UnknownProcessExited
};
// Read through get_BrowserProcessExitKind: Normal is 0 and Failed is 1.
enum class BrowserProcessExitKind : std::int32_t { Normal, Failed };

// Flags of the browsing data kinds; only those the shell clears.
enum class BrowsingDataKinds : std::int32_t {
  // Values are written out because these are single-bit flags, not a count; the gaps between them
  // belong to kinds that are not listed, and each listed value must stay its exact bit.
  CacheStorage = 0x10,
  DiskCache = 0x100,
  GeneralAutofill = 0x400,
  PasswordAutosave = 0x800,
};
// Lets flags be combined into one argument for ClearBrowsingData. DiskCache | CacheStorage gives
// 0x100 | 0x10 = 0x110; that number names no enumerator, but an enum with a fixed underlying type
// can hold any value of that type, so the cast back is well defined. No operator& is declared, so
// testing a bit means casting to std::int32_t first.
constexpr BrowsingDataKinds operator|(BrowsingDataKinds a, BrowsingDataKinds b) {
  return static_cast<BrowsingDataKinds>(static_cast<std::int32_t>(a) |
                                        static_cast<std::int32_t>(b));
}

// Argument objects the shell never reads.
struct ICoreWebView2DOMContentLoadedEventArgs;

// Declaring every interface up front lets each definition below name types defined later, as
// ICoreWebView2Environment's CreateCoreWebView2Controller does with the controller-completed
// handler declared further down; it also lets other code pass these as pointers without their full
// definitions.
struct ICoreWebView2EnvironmentOptions;
struct ICoreWebView2EnvironmentOptions2;
struct ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler;
struct ICoreWebView2Environment;
struct ICoreWebView2Environment2;
struct ICoreWebView2Environment3;
struct ICoreWebView2Environment4;
struct ICoreWebView2Environment5;
struct ICoreWebView2Environment6;
struct ICoreWebView2Environment7;
struct ICoreWebView2Environment8;
struct ICoreWebView2Environment9;
struct ICoreWebView2Environment10;
struct ICoreWebView2BrowserProcessExitedEventHandler;
struct ICoreWebView2BrowserProcessExitedEventArgs;
struct ICoreWebView2ControllerOptions;
struct ICoreWebView2CreateCoreWebView2ControllerCompletedHandler;
struct ICoreWebView2Controller;
struct ICoreWebView2AcceleratorKeyPressedEventHandler;
struct ICoreWebView2AcceleratorKeyPressedEventArgs;
struct ICoreWebView2;
struct ICoreWebView2_2;
struct ICoreWebView2_3;
struct ICoreWebView2_4;
struct ICoreWebView2_5;
struct ICoreWebView2_6;
struct ICoreWebView2_7;
struct ICoreWebView2_8;
struct ICoreWebView2_9;
struct ICoreWebView2_10;
struct ICoreWebView2_11;
struct ICoreWebView2_12;
struct ICoreWebView2_13;
struct ICoreWebView2NewWindowRequestedEventHandler;
struct ICoreWebView2NewWindowRequestedEventArgs;
struct ICoreWebView2DocumentTitleChangedEventHandler;
struct ICoreWebView2ProcessFailedEventHandler;
struct ICoreWebView2ProcessFailedEventArgs;
struct ICoreWebView2DOMContentLoadedEventHandler;
struct ICoreWebView2ContextMenuRequestedEventHandler;
struct ICoreWebView2CallDevToolsProtocolMethodCompletedHandler;
struct ICoreWebView2DevToolsProtocolEventReceiver;
struct ICoreWebView2DevToolsProtocolEventReceivedEventHandler;
struct ICoreWebView2DevToolsProtocolEventReceivedEventArgs;
struct ICoreWebView2ContextMenuRequestedEventArgs;
struct ICoreWebView2ContextMenuItemCollection;
struct ICoreWebView2ContextMenuItem;
struct ICoreWebView2CustomItemSelectedEventHandler;
struct ICoreWebView2Settings;
struct ICoreWebView2Settings2;
struct ICoreWebView2Settings3;
struct ICoreWebView2Settings4;
struct ICoreWebView2Settings5;
struct ICoreWebView2Settings6;
struct ICoreWebView2Profile;
struct ICoreWebView2Profile2;
struct ICoreWebView2ClearBrowsingDataCompletedHandler;

// Options handed to the loader with the profile folder; implemented by the shell, read by the
// engine.
struct ICoreWebView2EnvironmentOptions : IUnknown {
  // A static constexpr member adds neither a vtable slot nor an instance field, so the struct's
  // layout stays IUnknown's three methods followed by the eight below. kIid is the identifier
  // compared in QueryInterface; the shell's EnvironmentOptions has to answer for it.
  static constexpr IID kIid = {
      0x2fde08a8, 0x1e9a, 0x4766, {0x8c, 0x05, 0x95, 0xa9, 0xce, 0xb9, 0xd1, 0xc5}};
  // These eight methods take vtable slots 3 to 10 in exactly this order; the shell's
  // EnvironmentOptions overrides each one, and the engine calls them by slot.
  virtual HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL allow) = 0;
};

// Shared or exclusive use of the profile folder. Not derived from the first options interface.
struct ICoreWebView2EnvironmentOptions2 : IUnknown {
  // Because this interface derives from IUnknown rather than the first options interface, a class
  // implementing both, like EnvironmentOptions, carries two separate vtables. A query for this
  // kIid must return the pointer converted to this base, not the first one, or the engine's calls
  // would land on the other interface's methods.
  static constexpr IID kIid = {
      0xff85c98a, 0x1ba7, 0x4a6b, {0x90, 0xc8, 0x2b, 0x75, 0x2c, 0x89, 0xe9, 0xe2}};
  // Slots 3 and 4 of this interface; the shell stores FALSE here by default, which is how the
  // folder is shared between processes.
  virtual HRESULT STDMETHODCALLTYPE get_ExclusiveUserDataFolderAccess(BOOL* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_ExclusiveUserDataFolderAccess(BOOL value) = 0;
};

// Called once the environment exists (or could not be made).
struct ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler : IUnknown {
  // A handler the shell implements and hands to the loader's CreateEnvironmentWithOptions entry
  // point; the engine calls Invoke once with the outcome.
  static constexpr IID kIid = {
      0x4e8a3389, 0xc9d8, 0x4bd2, {0xb6, 0xb5, 0x12, 0x4f, 0xee, 0x6c, 0xc1, 0x4d}};
  // error_code says whether creation worked; result is only worth using when it reports success.
  // Under COM rules result is borrowed for the call, so code that keeps it must AddRef it.
  virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT error_code,
                                           ICoreWebView2Environment* result) = 0;
};

// One engine process group with its profile folder.
struct ICoreWebView2Environment : IUnknown {
  // The base environment; newer features are reached by querying for the numbered versions below,
  // each of which includes every slot of this one.
  static constexpr IID kIid = {
      0xb96d755e, 0x0319, 0x4e92, {0xa2, 0x96, 0x23, 0x43, 0x6f, 0x46, 0xa1, 0xfc}};
  // Slot 3, the first after IUnknown. The controller itself arrives later through the handler's
  // Invoke, not through this call's return value.
  virtual HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
      HWND parent_window, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) = 0;
  // An unused_ slot keeps only its position: it is declared without the real parameters, so it
  // must not be called. Removing one would move every later slot, in this interface and in every
  // interface derived from it.
  virtual HRESULT STDMETHODCALLTYPE unused_CreateWebResourceResponse() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_get_BrowserVersionString() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_add_NewBrowserVersionAvailable() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_remove_NewBrowserVersionAvailable() = 0;
};

// Deriving from the previous version appends this interface's slots after the base's five,
// matching the engine's layout; its single slot is 8.
struct ICoreWebView2Environment2 : ICoreWebView2Environment {
  static constexpr IID kIid = {
      0x41f3632b, 0x5ef4, 0x404f, {0xad, 0x82, 0x2d, 0x60, 0x6c, 0x5a, 0x9a, 0x21}};
  virtual HRESULT STDMETHODCALLTYPE unused_CreateWebResourceRequest() = 0;
};

// Each numbered version extends the one before, so a successful query for a later version also
// gives every method of the earlier ones.
struct ICoreWebView2Environment3 : ICoreWebView2Environment2 {
  static constexpr IID kIid = {
      0x80a22ae3, 0xbe7c, 0x4ce2, {0xaf, 0xe1, 0x5a, 0x50, 0x05, 0x6c, 0xde, 0xeb}};
  virtual HRESULT STDMETHODCALLTYPE unused_CreateCoreWebView2CompositionController() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_CreateCoreWebView2PointerInfo() = 0;
};

struct ICoreWebView2Environment4 : ICoreWebView2Environment3 {
  static constexpr IID kIid = {
      0x20944379, 0x6dcf, 0x41d6, {0xa0, 0xa0, 0xab, 0xc0, 0xfc, 0x50, 0xde, 0x0d}};
  virtual HRESULT STDMETHODCALLTYPE unused_GetAutomationProviderForWindow() = 0;
};

struct ICoreWebView2Environment5 : ICoreWebView2Environment4 {
  static constexpr IID kIid = {
      0x319e423d, 0xe0d7, 0x4b8d, {0x92, 0x54, 0xae, 0x94, 0x75, 0xde, 0x9b, 0x17}};
  // Registering returns a token through the out parameter; the same token is what
  // remove_BrowserProcessExited needs to unregister the handler.
  virtual HRESULT STDMETHODCALLTYPE add_BrowserProcessExited(
      ICoreWebView2BrowserProcessExitedEventHandler* handler, EventRegistrationToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_BrowserProcessExited(EventRegistrationToken token) = 0;
};

// The browser process of an environment and all its children have ended, and released the
// profile folder.
struct ICoreWebView2BrowserProcessExitedEventHandler : IUnknown {
  // Implemented by the shell; per the comment above, when it runs the profile folder is free
  // again, so it is the point after which the folder can be reused.
  static constexpr IID kIid = {
      0xfa504257, 0xa216, 0x4911, {0xa8, 0x60, 0xfe, 0x88, 0x25, 0x71, 0x28, 0x61}};
  // sender is the environment whose processes ended; args carries how and which process.
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2Environment* sender,
                                           ICoreWebView2BrowserProcessExitedEventArgs* args) = 0;
};

struct ICoreWebView2BrowserProcessExitedEventArgs : IUnknown {
  static constexpr IID kIid = {
      0x1f00663f, 0xaf8c, 0x4782, {0x9c, 0xdd, 0xdd, 0x01, 0xc5, 0x2e, 0x34, 0xcb}};
  // Tells a normal exit from a failure, using the BrowserProcessExitKind values above.
  virtual HRESULT STDMETHODCALLTYPE get_BrowserProcessExitKind(BrowserProcessExitKind* value) = 0;
  // The id of the browser process that exited.
  virtual HRESULT STDMETHODCALLTYPE get_BrowserProcessId(UINT32* value) = 0;
};

// Versions 6 through 8 add nothing the shell calls; they exist so the slots of versions 9 and 10
// land at the right positions.
struct ICoreWebView2Environment6 : ICoreWebView2Environment5 {
  static constexpr IID kIid = {
      0xe59ee362, 0xacbd, 0x4857, {0x9a, 0x8e, 0xd3, 0x64, 0x4d, 0x94, 0x59, 0xa9}};
  virtual HRESULT STDMETHODCALLTYPE unused_CreatePrintSettings() = 0;
};

struct ICoreWebView2Environment7 : ICoreWebView2Environment6 {
  static constexpr IID kIid = {
      0x43c22296, 0x3bbd, 0x43a4, {0x9c, 0x00, 0x5c, 0x0d, 0xf6, 0xdd, 0x29, 0xa2}};
  virtual HRESULT STDMETHODCALLTYPE unused_get_UserDataFolder() = 0;
};

struct ICoreWebView2Environment8 : ICoreWebView2Environment7 {
  static constexpr IID kIid = {
      0xd6eb91dd, 0xc3d2, 0x45e5, {0xbd, 0x29, 0x6d, 0xc2, 0xbc, 0x4d, 0xe9, 0xcf}};
  virtual HRESULT STDMETHODCALLTYPE unused_add_ProcessInfosChanged() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_remove_ProcessInfosChanged() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_GetProcessInfos() = 0;
};

// Custom context-menu items.
struct ICoreWebView2Environment9 : ICoreWebView2Environment8 {
  // Reaching CreateContextMenuItem needs a query for this kIid or a later version's, since the
  // base environment pointer lacks the slot.
  static constexpr IID kIid = {
      0xf06f41bf, 0x4b5a, 0x49d8, {0xb9, 0xf6, 0xfa, 0x16, 0xcd, 0x29, 0xf2, 0x74}};
  // Makes a new menu item from a label, an optional icon stream and a kind; the item is returned
  // through value and can then be inserted into a menu's item collection.
  virtual HRESULT STDMETHODCALLTYPE CreateContextMenuItem(LPCWSTR label, IStream* icon_stream,
                                                          ContextMenuItemKind kind,
                                                          ICoreWebView2ContextMenuItem** value) = 0;
};

// Controllers with per-control options (private mode).
struct ICoreWebView2Environment10 : ICoreWebView2Environment9 {
  // The environment version that offers per-controller options, used for private mode.
  static constexpr IID kIid = {
      0xee0eb9df, 0x6f12, 0x46ce, {0xb5, 0x3f, 0x3f, 0x47, 0xb9, 0xc9, 0x28, 0xe0}};
  // Creating a controller with options takes two calls: first obtain an options object here and
  // set it up (through put_IsInPrivateModeEnabled), then pass it to
  // CreateCoreWebView2ControllerWithOptions.
  virtual HRESULT STDMETHODCALLTYPE
  CreateCoreWebView2ControllerOptions(ICoreWebView2ControllerOptions** value) = 0;
  // Like CreateCoreWebView2Controller but with the options object; the result again comes through
  // the handler.
  virtual HRESULT STDMETHODCALLTYPE CreateCoreWebView2ControllerWithOptions(
      HWND parent_window, ICoreWebView2ControllerOptions* options,
      ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_CreateCoreWebView2CompositionControllerWithOptions() = 0;
};

// Per-control options.
struct ICoreWebView2ControllerOptions : IUnknown {
  // An object made by the engine through CreateCoreWebView2ControllerOptions; the shell only
  // writes one property of it.
  static constexpr IID kIid = {
      0x12aae616, 0x8ccb, 0x44ec, {0xbc, 0xb3, 0xeb, 0x18, 0x31, 0x88, 0x16, 0x35}};
  virtual HRESULT STDMETHODCALLTYPE unused_get_ProfileName() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_put_ProfileName() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_get_IsInPrivateModeEnabled() = 0;
  // The only method called here, in slot 6 after IUnknown's three and three unused slots; it must
  // be set before the options reach CreateCoreWebView2ControllerWithOptions.
  virtual HRESULT STDMETHODCALLTYPE put_IsInPrivateModeEnabled(BOOL value) = 0;
};

// Called once the controller exists (or could not be made).
struct ICoreWebView2CreateCoreWebView2ControllerCompletedHandler : IUnknown {
  // Implemented by the shell and called once per controller request.
  static constexpr IID kIid = {
      0x6c4819f3, 0xc9b7, 0x4260, {0x81, 0x27, 0xc9, 0xf5, 0xbd, 0xe7, 0xf6, 0x8c}};
  // As with the environment handler, result should be used only when error_code reports success,
  // and it must be AddRef'd to keep it past the call.
  virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT error_code, ICoreWebView2Controller* result) = 0;
};

// The browser's window inside its parent: size, visibility, focus, key events.
struct ICoreWebView2Controller : IUnknown {
  // The controller hosts the web view inside a parent window; the web view itself is fetched from
  // it with get_CoreWebView2.
  static constexpr IID kIid = {
      0x4d00c0d1, 0x9434, 0x4eb6, {0x80, 0x78, 0x86, 0x97, 0xa5, 0x60, 0x33, 0x4f}};
  virtual HRESULT STDMETHODCALLTYPE unused_get_IsVisible() = 0;
  // Slot 4: visibility is only written, never read, by the shell.
  virtual HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL is_visible) = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_get_Bounds() = 0;
  // Takes the rectangle by value; sizing the browser window follows the parent's size changes
  // through this call.
  virtual HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_get_ZoomFactor() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_put_ZoomFactor() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_add_ZoomFactorChanged() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_remove_ZoomFactorChanged() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_SetBoundsAndZoomFactor() = 0;
  // Moves keyboard focus into the browser; the reason picks a MoveFocusReason value.
  virtual HRESULT STDMETHODCALLTYPE MoveFocus(MoveFocusReason reason) = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_add_MoveFocusRequested() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_remove_MoveFocusRequested() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_add_GotFocus() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_remove_GotFocus() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_add_LostFocus() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_remove_LostFocus() = 0;
  // The registration returns a token; remove_AcceleratorKeyPressed takes that same token to stop
  // the handler.
  virtual HRESULT STDMETHODCALLTYPE
  add_AcceleratorKeyPressed(ICoreWebView2AcceleratorKeyPressedEventHandler* event_handler,
                            EventRegistrationToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_AcceleratorKeyPressed(EventRegistrationToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_get_ParentWindow() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_put_ParentWindow() = 0;
  // Tells the engine the parent window moved, since its position is not otherwise tracked through
  // put_Bounds.
  virtual HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() = 0;
  // Closes the controller and the web view it hosts.
  virtual HRESULT STDMETHODCALLTYPE Close() = 0;
  // Last slot of the controller; returns the base web view interface, from which the numbered
  // versions are obtained by QueryInterface with their kIid.
  virtual HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** core_web_view2) = 0;
};

// Keys the engine would treat as accelerators, before it does.
struct ICoreWebView2AcceleratorKeyPressedEventHandler : IUnknown {
  // Implemented by the shell; runs for keys the engine would treat as accelerators, before the
  // engine acts on them.
  static constexpr IID kIid = {
      0xb29c7e28, 0xfa79, 0x41a8, {0x8e, 0x44, 0x65, 0x81, 0x1c, 0x76, 0xdc, 0xb2}};
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2Controller* sender,
                                           ICoreWebView2AcceleratorKeyPressedEventArgs* args) = 0;
};

struct ICoreWebView2AcceleratorKeyPressedEventArgs : IUnknown {
  static constexpr IID kIid = {
      0x9f760f8a, 0xfb79, 0x42be, {0x99, 0x90, 0x7b, 0x56, 0x90, 0x0f, 0xa9, 0xc7}};
  // Whether this is a down or up event, ordinary or system, as KeyEventKind.
  virtual HRESULT STDMETHODCALLTYPE get_KeyEventKind(KeyEventKind* key_event_kind) = 0;
  // The virtual-key code of the key.
  virtual HRESULT STDMETHODCALLTYPE get_VirtualKey(UINT* virtual_key) = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_get_KeyEventLParam() = 0;
  // Fills the 24-byte PhysicalKeyStatus struct declared above.
  virtual HRESULT STDMETHODCALLTYPE get_PhysicalKeyStatus(PhysicalKeyStatus* status) = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_get_Handled() = 0;
  // Slot 8; passing TRUE marks the key as taken by the shell, which is how the shell claims a key
  // before the engine handles it.
  virtual HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) = 0;
};

// The web view: navigation, title, events, host objects.
struct ICoreWebView2 : IUnknown {
  // Slot positions are counted from 3 after IUnknown's three methods: get_Settings is 3,
  // get_Source 4 and Navigate 5.
  static constexpr IID kIid = {
      0x76eceacb, 0x0462, 0x4d94, {0xac, 0x83, 0x42, 0x3a, 0x67, 0x93, 0x77, 0x5e}};
  // Returns the base settings interface; later settings versions come from QueryInterface on it.
  virtual HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) = 0;
  // Returns the current address as a string through the out parameter.
  virtual HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) = 0;
  // Starts loading the given address.
  virtual HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_NavigateToString() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_add_NavigationStarting() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_remove_NavigationStarting() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_add_ContentLoading() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_remove_ContentLoading() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_add_SourceChanged() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_remove_SourceChanged() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_add_HistoryChanged() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_remove_HistoryChanged() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_add_NavigationCompleted() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_remove_NavigationCompleted() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_add_FrameNavigationStarting() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_remove_FrameNavigationStarting() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_add_FrameNavigationCompleted() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_remove_FrameNavigationCompleted() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_add_ScriptDialogOpening() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_remove_ScriptDialogOpening() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_add_PermissionRequested() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_remove_PermissionRequested() = 0;
  // Registers a handler called when one of the engine's processes ends or stops answering; the
  // token undoes it through remove_ProcessFailed.
  virtual HRESULT STDMETHODCALLTYPE add_ProcessFailed(
      ICoreWebView2ProcessFailedEventHandler* handler, EventRegistrationToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_ProcessFailed(EventRegistrationToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_AddScriptToExecuteOnDocumentCreated() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_RemoveScriptToExecuteOnDocumentCreated() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_ExecuteScript() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_CapturePreview() = 0;
  // Reloads the current page.
  virtual HRESULT STDMETHODCALLTYPE Reload() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_PostWebMessageAsJson() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_PostWebMessageAsString() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_add_WebMessageReceived() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_remove_WebMessageReceived() = 0;
  // Sends one DevTools protocol method by name with its parameters as JSON; the reply arrives
  // through the handler, also as JSON.
  virtual HRESULT STDMETHODCALLTYPE
  CallDevToolsProtocolMethod(LPCWSTR method_name, LPCWSTR parameters_as_json,
                             ICoreWebView2CallDevToolsProtocolMethodCompletedHandler* handler) = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_get_BrowserProcessId() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_get_CanGoBack() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_get_CanGoForward() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_GoBack() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_GoForward() = 0;
  // Returns a receiver for one named DevTools protocol event; handlers are added on the receiver,
  // not on the web view.
  virtual HRESULT STDMETHODCALLTYPE GetDevToolsProtocolEventReceiver(
      LPCWSTR event_name, ICoreWebView2DevToolsProtocolEventReceiver** receiver) = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_Stop() = 0;
  // Registers the handler that decides what a page's new-window request does.
  virtual HRESULT STDMETHODCALLTYPE
  add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler* event_handler,
                         EventRegistrationToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_remove_NewWindowRequested() = 0;
  // Registers a handler for title changes; the new title is then read with get_DocumentTitle.
  virtual HRESULT STDMETHODCALLTYPE
  add_DocumentTitleChanged(ICoreWebView2DocumentTitleChangedEventHandler* event_handler,
                           EventRegistrationToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_remove_DocumentTitleChanged() = 0;
  // Returns the current document title through the out parameter.
  virtual HRESULT STDMETHODCALLTYPE get_DocumentTitle(LPWSTR* title) = 0;
  // Exposes a host object to page script under the given name, passed as a VARIANT.
  virtual HRESULT STDMETHODCALLTYPE AddHostObjectToScript(LPCWSTR name, VARIANT* object) = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_RemoveHostObjectFromScript() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_OpenDevToolsWindow() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_add_ContainsFullScreenElementChanged() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_remove_ContainsFullScreenElementChanged() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_get_ContainsFullScreenElement() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_add_WebResourceRequested() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_remove_WebResourceRequested() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_AddWebResourceRequestedFilter() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_RemoveWebResourceRequestedFilter() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_add_WindowCloseRequested() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_remove_WindowCloseRequested() = 0;
};

// DOM content loaded.
struct ICoreWebView2_2 : ICoreWebView2 {
  // The version adding DOM content loaded events.
  static constexpr IID kIid = {
      0x9e8f0cf8, 0xe670, 0x4b5e, {0xb2, 0xbc, 0x73, 0xe0, 0x61, 0xe3, 0x18, 0x4c}};
  virtual HRESULT STDMETHODCALLTYPE unused_add_WebResourceResponseReceived() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_remove_WebResourceResponseReceived() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_NavigateWithWebResourceRequest() = 0;
  // Registers the DOM content loaded handler; its event argument type is only declared, since the
  // shell never reads it.
  virtual HRESULT STDMETHODCALLTYPE add_DOMContentLoaded(
      ICoreWebView2DOMContentLoadedEventHandler* event_handler, EventRegistrationToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_remove_DOMContentLoaded() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_get_CookieManager() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_get_Environment() = 0;
};

// Versions 3 to 8 add no method the shell calls; they keep slot positions for the versions that
// follow.
struct ICoreWebView2_3 : ICoreWebView2_2 {
  static constexpr IID kIid = {
      0xa0d6df20, 0x3b92, 0x416d, {0xaa, 0x0c, 0x43, 0x7a, 0x9c, 0x72, 0x78, 0x57}};
  virtual HRESULT STDMETHODCALLTYPE unused_TrySuspend() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_Resume() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_get_IsSuspended() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_SetVirtualHostNameToFolderMapping() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_ClearVirtualHostNameToFolderMapping() = 0;
};

struct ICoreWebView2_4 : ICoreWebView2_3 {
  static constexpr IID kIid = {
      0x20d02d59, 0x6df2, 0x42dc, {0xbd, 0x06, 0xf9, 0x8a, 0x69, 0x4b, 0x13, 0x02}};
  virtual HRESULT STDMETHODCALLTYPE unused_add_FrameCreated() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_remove_FrameCreated() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_add_DownloadStarting() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_remove_DownloadStarting() = 0;
};

struct ICoreWebView2_5 : ICoreWebView2_4 {
  static constexpr IID kIid = {
      0xbedb11b8, 0xd63c, 0x11eb, {0xb8, 0xbc, 0x02, 0x42, 0xac, 0x13, 0x00, 0x03}};
  virtual HRESULT STDMETHODCALLTYPE unused_add_ClientCertificateRequested() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_remove_ClientCertificateRequested() = 0;
};

struct ICoreWebView2_6 : ICoreWebView2_5 {
  static constexpr IID kIid = {
      0x499aadac, 0xd92c, 0x4589, {0x8a, 0x75, 0x11, 0x1b, 0xfc, 0x16, 0x77, 0x95}};
  virtual HRESULT STDMETHODCALLTYPE unused_OpenTaskManagerWindow() = 0;
};

struct ICoreWebView2_7 : ICoreWebView2_6 {
  static constexpr IID kIid = {
      0x79c24d83, 0x09a3, 0x45ae, {0x94, 0x18, 0x48, 0x7f, 0x32, 0xa5, 0x87, 0x40}};
  virtual HRESULT STDMETHODCALLTYPE unused_PrintToPdf() = 0;
};

struct ICoreWebView2_8 : ICoreWebView2_7 {
  static constexpr IID kIid = {
      0xe9632730, 0x6e1e, 0x43ab, {0xb7, 0xb8, 0x7b, 0x2c, 0x9e, 0x62, 0xe0, 0x94}};
  virtual HRESULT STDMETHODCALLTYPE unused_add_IsMutedChanged() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_remove_IsMutedChanged() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_get_IsMuted() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_put_IsMuted() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_add_IsDocumentPlayingAudioChanged() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_remove_IsDocumentPlayingAudioChanged() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_get_IsDocumentPlayingAudio() = 0;
};

// Corner of the download dialog.
struct ICoreWebView2_9 : ICoreWebView2_8 {
  // Version 9, reached by query, holds the download dialog's position.
  static constexpr IID kIid = {
      0x4d7b2eab, 0x9fdc, 0x468d, {0xb9, 0x98, 0xa9, 0x26, 0x0b, 0x5e, 0xd6, 0x51}};
  virtual HRESULT STDMETHODCALLTYPE unused_add_IsDefaultDownloadDialogOpenChanged() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_remove_IsDefaultDownloadDialogOpenChanged() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_get_IsDefaultDownloadDialogOpen() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_OpenDefaultDownloadDialog() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_CloseDefaultDownloadDialog() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_get_DefaultDownloadDialogCornerAlignment() = 0;
  // The only method called on this version; its argument is one of the four corner values.
  virtual HRESULT STDMETHODCALLTYPE
  put_DefaultDownloadDialogCornerAlignment(DownloadDialogCornerAlignment value) = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_get_DefaultDownloadDialogMargin() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_put_DefaultDownloadDialogMargin() = 0;
};

struct ICoreWebView2_10 : ICoreWebView2_9 {
  static constexpr IID kIid = {
      0xb1690564, 0x6f5a, 0x4983, {0x8e, 0x48, 0x31, 0xd1, 0x14, 0x3f, 0xec, 0xdb}};
  virtual HRESULT STDMETHODCALLTYPE unused_add_BasicAuthenticationRequested() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_remove_BasicAuthenticationRequested() = 0;
};

// Context-menu requests.
struct ICoreWebView2_11 : ICoreWebView2_10 {
  // Version 11, reached by query, carries context-menu requests.
  static constexpr IID kIid = {
      0x0be78e56, 0xc193, 0x4051, {0xb9, 0x43, 0x23, 0xb4, 0x60, 0xc0, 0x8b, 0xdb}};
  virtual HRESULT STDMETHODCALLTYPE unused_CallDevToolsProtocolMethodForSession() = 0;
  // Registers the handler that edits the engine's menu items before the menu appears.
  virtual HRESULT STDMETHODCALLTYPE
  add_ContextMenuRequested(ICoreWebView2ContextMenuRequestedEventHandler* event_handler,
                           EventRegistrationToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_remove_ContextMenuRequested() = 0;
};

// Present only so version 13's slot follows it.
struct ICoreWebView2_12 : ICoreWebView2_11 {
  static constexpr IID kIid = {
      0x35d69927, 0xbcfa, 0x4566, {0x93, 0x49, 0x6b, 0x3e, 0x0d, 0x15, 0x4c, 0xac}};
  virtual HRESULT STDMETHODCALLTYPE unused_add_StatusBarTextChanged() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_remove_StatusBarTextChanged() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_get_StatusBarText() = 0;
};

// The profile, for clearing browsing data.
struct ICoreWebView2_13 : ICoreWebView2_12 {
  static constexpr IID kIid = {
      0xf75f09a8, 0x667e, 0x4983, {0x88, 0xd6, 0xc8, 0x77, 0x3f, 0x31, 0x5e, 0x84}};
  // Returns the profile; ClearBrowsingData lives on its second version, so a query for
  // ICoreWebView2Profile2's kIid follows.
  virtual HRESULT STDMETHODCALLTYPE get_Profile(ICoreWebView2Profile** value) = 0;
};

// A page asks for a new window.
struct ICoreWebView2NewWindowRequestedEventHandler : IUnknown {
  // Implemented by the shell and called for each new-window request.
  static constexpr IID kIid = {
      0xd4c185fe, 0xc81c, 0x4989, {0x97, 0xaf, 0x2d, 0x3f, 0xa7, 0xab, 0x56, 0x51}};
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                           ICoreWebView2NewWindowRequestedEventArgs* args) = 0;
};

// Lets an event's answer come later: the engine waits for Complete.
struct ICoreWebView2Deferral : IUnknown {
  // Returned by GetDeferral on some event arguments; the engine waits until Complete is called.
  static constexpr IID kIid = {
      0xc10e7f7b, 0xb585, 0x46f0, {0xa6, 0x23, 0x8b, 0xef, 0xbf, 0x3e, 0x4e, 0xe0}};
  // Ends the wait; until it runs, the engine holds the event's outcome open.
  virtual HRESULT STDMETHODCALLTYPE Complete() = 0;
};

struct ICoreWebView2NewWindowRequestedEventArgs : IUnknown {
  static constexpr IID kIid = {
      0x34acb11c, 0xfc37, 0x4418, {0x91, 0x32, 0xf9, 0xc2, 0x1d, 0x1e, 0xaf, 0xb9}};
  // The address the page wants to open.
  virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;
  // Hands the engine an existing web view to use as the new window.
  virtual HRESULT STDMETHODCALLTYPE put_NewWindow(ICoreWebView2* new_window) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_NewWindow(ICoreWebView2** new_window) = 0;
  // TRUE tells the engine the shell dealt with the request itself.
  virtual HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_get_IsUserInitiated() = 0;
  // Lets the shell answer after Invoke has returned, by keeping the deferral and calling Complete
  // later.
  virtual HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** deferral) = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_get_WindowFeatures() = 0;
};

struct ICoreWebView2DocumentTitleChangedEventHandler : IUnknown {
  // Implemented by the shell; the argument is a bare IUnknown since it carries nothing the shell
  // reads.
  static constexpr IID kIid = {
      0xf5f2b923, 0x953e, 0x4042, {0x9f, 0x95, 0xf3, 0xa1, 0x18, 0xe1, 0xaf, 0xd4}};
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, IUnknown* args) = 0;
};

// One of the engine's processes ended or stopped answering.
struct ICoreWebView2ProcessFailedEventHandler : IUnknown {
  // Implemented by the shell; registered through add_ProcessFailed.
  static constexpr IID kIid = {
      0x79e0aea4, 0x990b, 0x42d9, {0xaa, 0x1d, 0x0f, 0xcc, 0x2e, 0x5b, 0xc7, 0xf1}};
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                           ICoreWebView2ProcessFailedEventArgs* args) = 0;
};

struct ICoreWebView2ProcessFailedEventArgs : IUnknown {
  static constexpr IID kIid = {
      0x8155a9a4, 0x1474, 0x4a86, {0x8c, 0xae, 0x15, 0x1b, 0x0f, 0xa6, 0xb8, 0xca}};
  // Says which kind of process failed, as a ProcessFailedKind value.
  virtual HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(ProcessFailedKind* value) = 0;
};

struct ICoreWebView2DOMContentLoadedEventHandler : IUnknown {
  // Implemented by the shell; registered through add_DOMContentLoaded on version 2.
  static constexpr IID kIid = {
      0x4bac7e9c, 0x199e, 0x49ed, {0x87, 0xed, 0x24, 0x93, 0x03, 0xac, 0xf0, 0x19}};
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                           ICoreWebView2DOMContentLoadedEventArgs* args) = 0;
};

// The result of a DevTools protocol method, as JSON.
struct ICoreWebView2CallDevToolsProtocolMethodCompletedHandler : IUnknown {
  // Implemented by the shell; receives the result of CallDevToolsProtocolMethod.
  static constexpr IID kIid = {
      0x5c4889f0, 0x5ef6, 0x4c5a, {0x95, 0x2c, 0xd8, 0xf1, 0xb9, 0x2d, 0x05, 0x74}};
  // error_code reports failure; on success the result object is given as JSON text.
  virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT error_code, LPCWSTR return_object_as_json) = 0;
};

// One DevTools protocol event of a web view, for its handlers.
struct ICoreWebView2DevToolsProtocolEventReceiver : IUnknown {
  // One receiver per named event, from GetDevToolsProtocolEventReceiver.
  static constexpr IID kIid = {
      0xb32ca51a, 0x8371, 0x45e9, {0x93, 0x17, 0xaf, 0x02, 0x1d, 0x08, 0x03, 0x67}};
  // Registers a handler for the receiver's event; the token undoes it through
  // remove_DevToolsProtocolEventReceived.
  virtual HRESULT STDMETHODCALLTYPE
  add_DevToolsProtocolEventReceived(ICoreWebView2DevToolsProtocolEventReceivedEventHandler* handler,
                                    EventRegistrationToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE
  remove_DevToolsProtocolEventReceived(EventRegistrationToken token) = 0;
};

struct ICoreWebView2DevToolsProtocolEventReceivedEventHandler : IUnknown {
  // Implemented by the shell; runs each time the subscribed DevTools event fires.
  static constexpr IID kIid = {
      0xe2fda4be, 0x5456, 0x406c, {0xa2, 0x61, 0x3d, 0x45, 0x21, 0x38, 0x36, 0x2c}};
  virtual HRESULT STDMETHODCALLTYPE
  Invoke(ICoreWebView2* sender, ICoreWebView2DevToolsProtocolEventReceivedEventArgs* args) = 0;
};

// The event's parameter object, as JSON.
struct ICoreWebView2DevToolsProtocolEventReceivedEventArgs : IUnknown {
  static constexpr IID kIid = {
      0x653c2959, 0xbb3a, 0x4377, {0x86, 0x32, 0xb5, 0x8a, 0xda, 0x4e, 0x66, 0xc4}};
  // The event's parameters as a JSON string, written through the out parameter.
  virtual HRESULT STDMETHODCALLTYPE get_ParameterObjectAsJson(LPWSTR* parameter_object_as_json) = 0;
};

struct ICoreWebView2ContextMenuRequestedEventHandler : IUnknown {
  // Implemented by the shell; registered through add_ContextMenuRequested.
  static constexpr IID kIid = {
      0x04d3fe1d, 0xab87, 0x42fb, {0xa8, 0x98, 0xda, 0x24, 0x1d, 0x35, 0xb6, 0x3c}};
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                           ICoreWebView2ContextMenuRequestedEventArgs* args) = 0;
};

struct ICoreWebView2ContextMenuRequestedEventArgs : IUnknown {
  static constexpr IID kIid = {
      0xa1d309ee, 0xc03f, 0x11eb, {0x85, 0x29, 0x02, 0x42, 0xac, 0x13, 0x00, 0x03}};
  // The only method used on these arguments: the engine's item collection, which the shell edits
  // in place.
  virtual HRESULT STDMETHODCALLTYPE
  get_MenuItems(ICoreWebView2ContextMenuItemCollection** value) = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_get_ContextMenuTarget() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_get_Location() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_put_SelectedCommandId() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_get_SelectedCommandId() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_put_Handled() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_get_Handled() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_GetDeferral() = 0;
};

// The engine's menu items, edited in place before the menu is shown.
struct ICoreWebView2ContextMenuItemCollection : IUnknown {
  // A list addressed by position, from 0 to get_Count minus one.
  static constexpr IID kIid = {
      0xf562a2f5, 0xc415, 0x45cf, {0xb9, 0x09, 0xd4, 0xb7, 0xc1, 0xe2, 0x76, 0xd3}};
  virtual HRESULT STDMETHODCALLTYPE get_Count(UINT32* value) = 0;
  // Returns the item at a position; indexes are checked against get_Count.
  virtual HRESULT STDMETHODCALLTYPE GetValueAtIndex(UINT32 index,
                                                    ICoreWebView2ContextMenuItem** value) = 0;
  // Removes the item at a position; items after it then sit at positions one lower, so a loop that
  // removes must adjust its index and count.
  virtual HRESULT STDMETHODCALLTYPE RemoveValueAtIndex(UINT32 index) = 0;
  // Inserts an item at a position, such as one made with CreateContextMenuItem.
  virtual HRESULT STDMETHODCALLTYPE InsertValueAtIndex(UINT32 index,
                                                       ICoreWebView2ContextMenuItem* value) = 0;
};

struct ICoreWebView2ContextMenuItem : IUnknown {
  static constexpr IID kIid = {
      0x7aed49e3, 0xa93f, 0x497a, {0x81, 0x1c, 0x74, 0x9c, 0x6b, 0x6b, 0x6c, 0x65}};
  // The engine's internal name of the item, used to pick which items to keep.
  virtual HRESULT STDMETHODCALLTYPE get_Name(LPWSTR* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_get_Label() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_get_CommandId() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_get_ShortcutKeyDescription() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_get_Icon() = 0;
  // Reports the item's ContextMenuItemKind, such as Separator.
  virtual HRESULT STDMETHODCALLTYPE get_Kind(ContextMenuItemKind* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_put_IsEnabled() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_get_IsEnabled() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_put_IsChecked() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_get_IsChecked() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_get_Children() = 0;
  // Registers the handler that runs when the user picks one of the shell's own items.
  virtual HRESULT STDMETHODCALLTYPE
  add_CustomItemSelected(ICoreWebView2CustomItemSelectedEventHandler* event_handler,
                         EventRegistrationToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_remove_CustomItemSelected() = 0;
};

// One of the shell's own menu items was chosen.
struct ICoreWebView2CustomItemSelectedEventHandler : IUnknown {
  // Implemented by the shell; registered through add_CustomItemSelected.
  static constexpr IID kIid = {
      0x49e1d0bc, 0xfe9e, 0x4481, {0xb7, 0xc2, 0x32, 0x32, 0x4a, 0xa2, 0x19, 0x98}};
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2ContextMenuItem* sender,
                                           IUnknown* args) = 0;
};

// Status bar, developer tools and zoom control.
struct ICoreWebView2Settings : IUnknown {
  // Slot counting starts at 3: put_IsStatusBarEnabled is slot 10, put_AreDevToolsEnabled slot 12
  // and put_IsZoomControlEnabled slot 18.
  static constexpr IID kIid = {
      0xe562e4f0, 0xd7fa, 0x43ac, {0x8d, 0x71, 0xc0, 0x51, 0x50, 0x49, 0x9f, 0x00}};
  virtual HRESULT STDMETHODCALLTYPE unused_get_IsScriptEnabled() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_put_IsScriptEnabled() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_get_IsWebMessageEnabled() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_put_IsWebMessageEnabled() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_get_AreDefaultScriptDialogsEnabled() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_put_AreDefaultScriptDialogsEnabled() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_get_IsStatusBarEnabled() = 0;
  // Shows or hides the status bar.
  virtual HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled(BOOL is_status_bar_enabled) = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_get_AreDevToolsEnabled() = 0;
  // Turns developer tools on or off.
  virtual HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL are_dev_tools_enabled) = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_get_AreDefaultContextMenusEnabled() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_put_AreDefaultContextMenusEnabled() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_get_AreHostObjectsAllowed() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_put_AreHostObjectsAllowed() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_get_IsZoomControlEnabled() = 0;
  // Turns zoom control on or off.
  virtual HRESULT STDMETHODCALLTYPE put_IsZoomControlEnabled(BOOL enabled) = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_get_IsBuiltInErrorPageEnabled() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_put_IsBuiltInErrorPageEnabled() = 0;
};

// User agent.
struct ICoreWebView2Settings2 : ICoreWebView2Settings {
  // Settings versions each extend the previous one, so a query for version 6 reaches every setter
  // below.
  static constexpr IID kIid = {
      0xee9a0f68, 0xf46c, 0x4e32, {0xac, 0x23, 0xef, 0x8c, 0xac, 0x22, 0x4d, 0x2a}};
  virtual HRESULT STDMETHODCALLTYPE unused_get_UserAgent() = 0;
  // Sets the user agent string sent with requests.
  virtual HRESULT STDMETHODCALLTYPE put_UserAgent(LPCWSTR value) = 0;
};

struct ICoreWebView2Settings3 : ICoreWebView2Settings2 {
  // Version 3 adds no used method and keeps slots for versions 4 to 6.
  static constexpr IID kIid = {
      0xfdb5ab74, 0xaf33, 0x4854, {0x84, 0xf0, 0x0a, 0x63, 0x1d, 0xeb, 0x5e, 0xba}};
  virtual HRESULT STDMETHODCALLTYPE unused_get_AreBrowserAcceleratorKeysEnabled() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_put_AreBrowserAcceleratorKeysEnabled() = 0;
};

// Password autosave and general autofill.
struct ICoreWebView2Settings4 : ICoreWebView2Settings3 {
  static constexpr IID kIid = {
      0xcb56846c, 0x4168, 0x4d53, {0xb0, 0x4f, 0x03, 0xb6, 0xd6, 0x79, 0x6f, 0xf2}};
  virtual HRESULT STDMETHODCALLTYPE unused_get_IsPasswordAutosaveEnabled() = 0;
  // Turns password autosave on or off; the matching saved data can be removed with the
  // PasswordAutosave flag.
  virtual HRESULT STDMETHODCALLTYPE put_IsPasswordAutosaveEnabled(BOOL value) = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_get_IsGeneralAutofillEnabled() = 0;
  // Turns general autofill on or off; its data matches the GeneralAutofill flag.
  virtual HRESULT STDMETHODCALLTYPE put_IsGeneralAutofillEnabled(BOOL value) = 0;
};

// Pinch zoom.
struct ICoreWebView2Settings5 : ICoreWebView2Settings4 {
  static constexpr IID kIid = {
      0x183e7052, 0x1d03, 0x43a0, {0xab, 0x99, 0x98, 0xe0, 0x43, 0xb6, 0x6b, 0x39}};
  virtual HRESULT STDMETHODCALLTYPE unused_get_IsPinchZoomEnabled() = 0;
  // Turns pinch zoom on or off.
  virtual HRESULT STDMETHODCALLTYPE put_IsPinchZoomEnabled(BOOL value) = 0;
};

// Swipe navigation.
struct ICoreWebView2Settings6 : ICoreWebView2Settings5 {
  static constexpr IID kIid = {
      0x11cb3acd, 0x9bc8, 0x43b8, {0x83, 0xbf, 0xf4, 0x07, 0x53, 0x71, 0x4f, 0x87}};
  virtual HRESULT STDMETHODCALLTYPE unused_get_IsSwipeNavigationEnabled() = 0;
  // Turns swipe navigation on or off.
  virtual HRESULT STDMETHODCALLTYPE put_IsSwipeNavigationEnabled(BOOL value) = 0;
};

struct ICoreWebView2Profile : IUnknown {
  // The shell calls nothing here; its seven slots matter only because ICoreWebView2Profile2's
  // methods follow them.
  static constexpr IID kIid = {
      0x79110ad3, 0xcd5d, 0x4373, {0x8b, 0xc3, 0xc6, 0x06, 0x58, 0xf1, 0x7a, 0x5f}};
  virtual HRESULT STDMETHODCALLTYPE unused_get_ProfileName() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_get_IsInPrivateModeEnabled() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_get_ProfilePath() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_get_DefaultDownloadFolderPath() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_put_DefaultDownloadFolderPath() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_get_PreferredColorScheme() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_put_PreferredColorScheme() = 0;
};

// Clearing browsing data.
struct ICoreWebView2Profile2 : ICoreWebView2Profile {
  static constexpr IID kIid = {
      0xfa740d4b, 0x5eae, 0x4344, {0xa8, 0xad, 0x74, 0xbe, 0x31, 0x92, 0x53, 0x97}};
  // Clears the kinds named by data_kinds, combined with the operator| above; for example DiskCache
  // | CacheStorage passes 0x110. The outcome arrives through the handler.
  virtual HRESULT STDMETHODCALLTYPE ClearBrowsingData(
      BrowsingDataKinds data_kinds, ICoreWebView2ClearBrowsingDataCompletedHandler* handler) = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_ClearBrowsingDataInTimeRange() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_ClearBrowsingDataAll() = 0;
};

struct ICoreWebView2ClearBrowsingDataCompletedHandler : IUnknown {
  // Implemented by the shell and called once per ClearBrowsingData request.
  static constexpr IID kIid = {
      0xe9710a06, 0x1d1d, 0x49b2, {0x82, 0x34, 0x22, 0x6f, 0x35, 0x84, 0x6a, 0xe5}};
  // Receives only an error code, since clearing returns no data.
  virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT error_code) = 0;
};

// The loader's entry points.
using CreateEnvironmentWithOptionsFunction =
    HRESULT(STDAPICALLTYPE*)(PCWSTR browser_executable_folder, PCWSTR user_data_folder,
                             ICoreWebView2EnvironmentOptions* options,
                             ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);
using CreateEnvironmentFunction =
    HRESULT(STDAPICALLTYPE*)(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);
using GetAvailableBrowserVersionStringFunction =
    HRESULT(STDAPICALLTYPE*)(PCWSTR browser_executable_folder, LPWSTR* version_info);
using CompareBrowserVersionsFunction = HRESULT(STDAPICALLTYPE*)(PCWSTR version1, PCWSTR version2,
                                                                int* result);

}  // namespace velumbra::webview2
