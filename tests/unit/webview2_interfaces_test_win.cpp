// The declared WebView2 interfaces against the published API: each method must reach the
// slot the reference gives it (counting IUnknown's three), and each identifier must be the
// published one.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "browser/webview2_interfaces_win.h"

namespace velumbra::webview2 {
namespace {

// A COM-shaped object whose every slot records its own number.
struct SlotRecorder {
  const void* const* vtable;
  int called_slot = -1;
};

template <int Slot>
HRESULT STDMETHODCALLTYPE RecordSlot(SlotRecorder* self) {
  self->called_slot = Slot;
  return S_OK;
}

template <int... Slots>
constexpr std::array<const void*, sizeof...(Slots)> MakeRecordingTable(
    std::integer_sequence<int, Slots...>) {
  return {reinterpret_cast<const void*>(&RecordSlot<Slots>)...};
}

const auto kRecordingTable = MakeRecordingTable(std::make_integer_sequence<int, 128>());

struct SlotCase {
  const char* method;
  int slot;
  void (*call)(void* object);
};

TEST(WebView2InterfacesTest, EachMethodCallsItsPublishedSlot) {
  // The recording methods take only the object, so the caller must be the one to clear the
  // arguments off the stack: true of the x86_64 convention, not of 32-bit stdcall.
  if (sizeof(void*) != 8) GTEST_SKIP() << "needs a caller-cleaned calling convention";
  const std::vector<SlotCase> cases = {
      {"ICoreWebView2Environment::CreateCoreWebView2Controller", 3,
       [](void* o) {
         static_cast<ICoreWebView2Environment*>(o)->CreateCoreWebView2Controller(nullptr, nullptr);
       }},
      {"ICoreWebView2Environment9::CreateContextMenuItem", 19,
       [](void* o) {
         static_cast<ICoreWebView2Environment9*>(o)->CreateContextMenuItem(
             L"", nullptr, ContextMenuItemKind::Command, nullptr);
       }},
      {"ICoreWebView2Environment10::CreateCoreWebView2ControllerOptions", 20,
       [](void* o) {
         static_cast<ICoreWebView2Environment10*>(o)->CreateCoreWebView2ControllerOptions(nullptr);
       }},
      {"ICoreWebView2Environment10::CreateCoreWebView2ControllerWithOptions", 21,
       [](void* o) {
         static_cast<ICoreWebView2Environment10*>(o)->CreateCoreWebView2ControllerWithOptions(
             nullptr, nullptr, nullptr);
       }},
      {"ICoreWebView2ControllerOptions::put_IsInPrivateModeEnabled", 6,
       [](void* o) {
         static_cast<ICoreWebView2ControllerOptions*>(o)->put_IsInPrivateModeEnabled(TRUE);
       }},
      {"ICoreWebView2Controller::put_IsVisible", 4,
       [](void* o) { static_cast<ICoreWebView2Controller*>(o)->put_IsVisible(TRUE); }},
      {"ICoreWebView2Controller::put_Bounds", 6,
       [](void* o) { static_cast<ICoreWebView2Controller*>(o)->put_Bounds(RECT{}); }},
      {"ICoreWebView2Controller::MoveFocus", 12,
       [](void* o) {
         static_cast<ICoreWebView2Controller*>(o)->MoveFocus(MoveFocusReason::Programmatic);
       }},
      {"ICoreWebView2Controller::add_AcceleratorKeyPressed", 19,
       [](void* o) {
         static_cast<ICoreWebView2Controller*>(o)->add_AcceleratorKeyPressed(nullptr, nullptr);
       }},
      {"ICoreWebView2Controller::remove_AcceleratorKeyPressed", 20,
       [](void* o) {
         static_cast<ICoreWebView2Controller*>(o)->remove_AcceleratorKeyPressed(
             EventRegistrationToken{});
       }},
      {"ICoreWebView2Controller::NotifyParentWindowPositionChanged", 23,
       [](void* o) {
         static_cast<ICoreWebView2Controller*>(o)->NotifyParentWindowPositionChanged();
       }},
      {"ICoreWebView2Controller::Close", 24,
       [](void* o) { static_cast<ICoreWebView2Controller*>(o)->Close(); }},
      {"ICoreWebView2Controller::get_CoreWebView2", 25,
       [](void* o) { static_cast<ICoreWebView2Controller*>(o)->get_CoreWebView2(nullptr); }},
      {"ICoreWebView2AcceleratorKeyPressedEventArgs::get_KeyEventKind", 3,
       [](void* o) {
         static_cast<ICoreWebView2AcceleratorKeyPressedEventArgs*>(o)->get_KeyEventKind(nullptr);
       }},
      {"ICoreWebView2AcceleratorKeyPressedEventArgs::get_VirtualKey", 4,
       [](void* o) {
         static_cast<ICoreWebView2AcceleratorKeyPressedEventArgs*>(o)->get_VirtualKey(nullptr);
       }},
      {"ICoreWebView2AcceleratorKeyPressedEventArgs::put_Handled", 8,
       [](void* o) {
         static_cast<ICoreWebView2AcceleratorKeyPressedEventArgs*>(o)->put_Handled(TRUE);
       }},
      {"ICoreWebView2::get_Settings", 3,
       [](void* o) { static_cast<ICoreWebView2*>(o)->get_Settings(nullptr); }},
      {"ICoreWebView2::get_Source", 4,
       [](void* o) { static_cast<ICoreWebView2*>(o)->get_Source(nullptr); }},
      {"ICoreWebView2::Navigate", 5,
       [](void* o) { static_cast<ICoreWebView2*>(o)->Navigate(L""); }},
      {"ICoreWebView2::CallDevToolsProtocolMethod", 36,
       [](void* o) {
         static_cast<ICoreWebView2*>(o)->CallDevToolsProtocolMethod(L"", L"", nullptr);
       }},
      {"ICoreWebView2::GetDevToolsProtocolEventReceiver", 42,
       [](void* o) {
         static_cast<ICoreWebView2*>(o)->GetDevToolsProtocolEventReceiver(L"", nullptr);
       }},
      {"ICoreWebView2::add_NewWindowRequested", 44,
       [](void* o) { static_cast<ICoreWebView2*>(o)->add_NewWindowRequested(nullptr, nullptr); }},
      {"ICoreWebView2::add_DocumentTitleChanged", 46,
       [](void* o) { static_cast<ICoreWebView2*>(o)->add_DocumentTitleChanged(nullptr, nullptr); }},
      {"ICoreWebView2::get_DocumentTitle", 48,
       [](void* o) { static_cast<ICoreWebView2*>(o)->get_DocumentTitle(nullptr); }},
      {"ICoreWebView2::AddHostObjectToScript", 49,
       [](void* o) { static_cast<ICoreWebView2*>(o)->AddHostObjectToScript(L"", nullptr); }},
      {"ICoreWebView2_2::add_DOMContentLoaded", 64,
       [](void* o) { static_cast<ICoreWebView2_2*>(o)->add_DOMContentLoaded(nullptr, nullptr); }},
      {"ICoreWebView2_9::put_DefaultDownloadDialogCornerAlignment", 94,
       [](void* o) {
         static_cast<ICoreWebView2_9*>(o)->put_DefaultDownloadDialogCornerAlignment(
             DownloadDialogCornerAlignment::BottomRight);
       }},
      {"ICoreWebView2_11::add_ContextMenuRequested", 100,
       [](void* o) {
         static_cast<ICoreWebView2_11*>(o)->add_ContextMenuRequested(nullptr, nullptr);
       }},
      {"ICoreWebView2_13::get_Profile", 105,
       [](void* o) { static_cast<ICoreWebView2_13*>(o)->get_Profile(nullptr); }},
      {"ICoreWebView2NewWindowRequestedEventArgs::get_Uri", 3,
       [](void* o) {
         static_cast<ICoreWebView2NewWindowRequestedEventArgs*>(o)->get_Uri(nullptr);
       }},
      {"ICoreWebView2NewWindowRequestedEventArgs::put_NewWindow", 4,
       [](void* o) {
         static_cast<ICoreWebView2NewWindowRequestedEventArgs*>(o)->put_NewWindow(nullptr);
       }},
      {"ICoreWebView2NewWindowRequestedEventArgs::put_Handled", 6,
       [](void* o) {
         static_cast<ICoreWebView2NewWindowRequestedEventArgs*>(o)->put_Handled(TRUE);
       }},
      {"ICoreWebView2NewWindowRequestedEventArgs::GetDeferral", 9,
       [](void* o) {
         static_cast<ICoreWebView2NewWindowRequestedEventArgs*>(o)->GetDeferral(nullptr);
       }},
      {"ICoreWebView2Deferral::Complete", 3,
       [](void* o) { static_cast<ICoreWebView2Deferral*>(o)->Complete(); }},
      {"ICoreWebView2ContextMenuRequestedEventArgs::get_MenuItems", 3,
       [](void* o) {
         static_cast<ICoreWebView2ContextMenuRequestedEventArgs*>(o)->get_MenuItems(nullptr);
       }},
      {"ICoreWebView2ContextMenuItemCollection::get_Count", 3,
       [](void* o) {
         static_cast<ICoreWebView2ContextMenuItemCollection*>(o)->get_Count(nullptr);
       }},
      {"ICoreWebView2ContextMenuItemCollection::GetValueAtIndex", 4,
       [](void* o) {
         static_cast<ICoreWebView2ContextMenuItemCollection*>(o)->GetValueAtIndex(0, nullptr);
       }},
      {"ICoreWebView2ContextMenuItemCollection::RemoveValueAtIndex", 5,
       [](void* o) {
         static_cast<ICoreWebView2ContextMenuItemCollection*>(o)->RemoveValueAtIndex(0);
       }},
      {"ICoreWebView2ContextMenuItemCollection::InsertValueAtIndex", 6,
       [](void* o) {
         static_cast<ICoreWebView2ContextMenuItemCollection*>(o)->InsertValueAtIndex(0, nullptr);
       }},
      {"ICoreWebView2ContextMenuItem::get_Name", 3,
       [](void* o) { static_cast<ICoreWebView2ContextMenuItem*>(o)->get_Name(nullptr); }},
      {"ICoreWebView2ContextMenuItem::get_Kind", 8,
       [](void* o) { static_cast<ICoreWebView2ContextMenuItem*>(o)->get_Kind(nullptr); }},
      {"ICoreWebView2ContextMenuItem::add_CustomItemSelected", 14,
       [](void* o) {
         static_cast<ICoreWebView2ContextMenuItem*>(o)->add_CustomItemSelected(nullptr, nullptr);
       }},
      {"ICoreWebView2Settings::put_IsStatusBarEnabled", 10,
       [](void* o) { static_cast<ICoreWebView2Settings*>(o)->put_IsStatusBarEnabled(FALSE); }},
      {"ICoreWebView2Settings::put_IsZoomControlEnabled", 18,
       [](void* o) { static_cast<ICoreWebView2Settings*>(o)->put_IsZoomControlEnabled(FALSE); }},
      {"ICoreWebView2Settings2::put_UserAgent", 22,
       [](void* o) { static_cast<ICoreWebView2Settings2*>(o)->put_UserAgent(L""); }},
      {"ICoreWebView2Settings4::put_IsPasswordAutosaveEnabled", 26,
       [](void* o) {
         static_cast<ICoreWebView2Settings4*>(o)->put_IsPasswordAutosaveEnabled(TRUE);
       }},
      {"ICoreWebView2Settings4::put_IsGeneralAutofillEnabled", 28,
       [](void* o) {
         static_cast<ICoreWebView2Settings4*>(o)->put_IsGeneralAutofillEnabled(TRUE);
       }},
      {"ICoreWebView2Settings5::put_IsPinchZoomEnabled", 30,
       [](void* o) { static_cast<ICoreWebView2Settings5*>(o)->put_IsPinchZoomEnabled(FALSE); }},
      {"ICoreWebView2Settings6::put_IsSwipeNavigationEnabled", 32,
       [](void* o) {
         static_cast<ICoreWebView2Settings6*>(o)->put_IsSwipeNavigationEnabled(FALSE);
       }},
      {"ICoreWebView2Profile2::ClearBrowsingData", 10,
       [](void* o) {
         static_cast<ICoreWebView2Profile2*>(o)->ClearBrowsingData(BrowsingDataKinds::DiskCache,
                                                                   nullptr);
       }},
      {"ICoreWebView2EnvironmentOptions::get_AdditionalBrowserArguments", 3,
       [](void* o) {
         static_cast<ICoreWebView2EnvironmentOptions*>(o)->get_AdditionalBrowserArguments(nullptr);
       }},
      {"ICoreWebView2EnvironmentOptions::put_AdditionalBrowserArguments", 4,
       [](void* o) {
         static_cast<ICoreWebView2EnvironmentOptions*>(o)->put_AdditionalBrowserArguments(L"");
       }},
      {"ICoreWebView2EnvironmentOptions::get_Language", 5,
       [](void* o) { static_cast<ICoreWebView2EnvironmentOptions*>(o)->get_Language(nullptr); }},
      {"ICoreWebView2EnvironmentOptions::put_Language", 6,
       [](void* o) { static_cast<ICoreWebView2EnvironmentOptions*>(o)->put_Language(L""); }},
      {"ICoreWebView2EnvironmentOptions::get_TargetCompatibleBrowserVersion", 7,
       [](void* o) {
         static_cast<ICoreWebView2EnvironmentOptions*>(o)->get_TargetCompatibleBrowserVersion(
             nullptr);
       }},
      {"ICoreWebView2EnvironmentOptions::put_TargetCompatibleBrowserVersion", 8,
       [](void* o) {
         static_cast<ICoreWebView2EnvironmentOptions*>(o)->put_TargetCompatibleBrowserVersion(L"");
       }},
      {"ICoreWebView2EnvironmentOptions::get_AllowSingleSignOnUsingOSPrimaryAccount", 9,
       [](void* o) {
         static_cast<ICoreWebView2EnvironmentOptions*>(o)
             ->get_AllowSingleSignOnUsingOSPrimaryAccount(nullptr);
       }},
      {"ICoreWebView2EnvironmentOptions::put_AllowSingleSignOnUsingOSPrimaryAccount", 10,
       [](void* o) {
         static_cast<ICoreWebView2EnvironmentOptions*>(o)
             ->put_AllowSingleSignOnUsingOSPrimaryAccount(FALSE);
       }},
      {"ICoreWebView2EnvironmentOptions2::get_ExclusiveUserDataFolderAccess", 3,
       [](void* o) {
         static_cast<ICoreWebView2EnvironmentOptions2*>(o)->get_ExclusiveUserDataFolderAccess(
             nullptr);
       }},
      {"ICoreWebView2EnvironmentOptions2::put_ExclusiveUserDataFolderAccess", 4,
       [](void* o) {
         static_cast<ICoreWebView2EnvironmentOptions2*>(o)->put_ExclusiveUserDataFolderAccess(
             FALSE);
       }},
      {"ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler::Invoke", 3,
       [](void* o) {
         static_cast<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*>(o)->Invoke(
             S_OK, nullptr);
       }},
      {"ICoreWebView2CreateCoreWebView2ControllerCompletedHandler::Invoke", 3,
       [](void* o) {
         static_cast<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler*>(o)->Invoke(
             S_OK, nullptr);
       }},
      {"ICoreWebView2AcceleratorKeyPressedEventHandler::Invoke", 3,
       [](void* o) {
         static_cast<ICoreWebView2AcceleratorKeyPressedEventHandler*>(o)->Invoke(nullptr, nullptr);
       }},
      {"ICoreWebView2NewWindowRequestedEventHandler::Invoke", 3,
       [](void* o) {
         static_cast<ICoreWebView2NewWindowRequestedEventHandler*>(o)->Invoke(nullptr, nullptr);
       }},
      {"ICoreWebView2DocumentTitleChangedEventHandler::Invoke", 3,
       [](void* o) {
         static_cast<ICoreWebView2DocumentTitleChangedEventHandler*>(o)->Invoke(nullptr, nullptr);
       }},
      {"ICoreWebView2DOMContentLoadedEventHandler::Invoke", 3,
       [](void* o) {
         static_cast<ICoreWebView2DOMContentLoadedEventHandler*>(o)->Invoke(nullptr, nullptr);
       }},
      {"ICoreWebView2ContextMenuRequestedEventHandler::Invoke", 3,
       [](void* o) {
         static_cast<ICoreWebView2ContextMenuRequestedEventHandler*>(o)->Invoke(nullptr, nullptr);
       }},
      {"ICoreWebView2CustomItemSelectedEventHandler::Invoke", 3,
       [](void* o) {
         static_cast<ICoreWebView2CustomItemSelectedEventHandler*>(o)->Invoke(nullptr, nullptr);
       }},
      {"ICoreWebView2DevToolsProtocolEventReceiver::add_DevToolsProtocolEventReceived", 3,
       [](void* o) {
         static_cast<ICoreWebView2DevToolsProtocolEventReceiver*>(o)
             ->add_DevToolsProtocolEventReceived(nullptr, nullptr);
       }},
      {"ICoreWebView2DevToolsProtocolEventReceiver::remove_DevToolsProtocolEventReceived", 4,
       [](void* o) {
         static_cast<ICoreWebView2DevToolsProtocolEventReceiver*>(o)
             ->remove_DevToolsProtocolEventReceived(EventRegistrationToken{});
       }},
      {"ICoreWebView2DevToolsProtocolEventReceivedEventHandler::Invoke", 3,
       [](void* o) {
         static_cast<ICoreWebView2DevToolsProtocolEventReceivedEventHandler*>(o)->Invoke(nullptr,
                                                                                         nullptr);
       }},
      {"ICoreWebView2DevToolsProtocolEventReceivedEventArgs::get_ParameterObjectAsJson", 3,
       [](void* o) {
         static_cast<ICoreWebView2DevToolsProtocolEventReceivedEventArgs*>(o)
             ->get_ParameterObjectAsJson(nullptr);
       }},
      {"ICoreWebView2CallDevToolsProtocolMethodCompletedHandler::Invoke", 3,
       [](void* o) {
         static_cast<ICoreWebView2CallDevToolsProtocolMethodCompletedHandler*>(o)->Invoke(S_OK,
                                                                                          nullptr);
       }},
      {"ICoreWebView2ClearBrowsingDataCompletedHandler::Invoke", 3,
       [](void* o) {
         static_cast<ICoreWebView2ClearBrowsingDataCompletedHandler*>(o)->Invoke(S_OK);
       }},
  };
  for (const SlotCase& c : cases) {
    SlotRecorder recorder{kRecordingTable.data()};
    c.call(&recorder);
    EXPECT_EQ(recorder.called_slot, c.slot) << c.method;
  }
}

TEST(WebView2InterfacesTest, IdentifiersAreThePublishedOnes) {
  struct IidCase {
    const char* name;
    IID declared;
    const wchar_t* published;
  };
  const std::vector<IidCase> cases = {
      {"ICoreWebView2EnvironmentOptions", ICoreWebView2EnvironmentOptions::kIid,
       L"{2FDE08A8-1E9A-4766-8C05-95A9CEB9D1C5}"},
      {"ICoreWebView2EnvironmentOptions2", ICoreWebView2EnvironmentOptions2::kIid,
       L"{FF85C98A-1BA7-4A6B-90C8-2B752C89E9E2}"},
      {"ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler",
       ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler::kIid,
       L"{4E8A3389-C9D8-4BD2-B6B5-124FEE6CC14D}"},
      {"ICoreWebView2Environment", ICoreWebView2Environment::kIid,
       L"{B96D755E-0319-4E92-A296-23436F46A1FC}"},
      {"ICoreWebView2Environment9", ICoreWebView2Environment9::kIid,
       L"{F06F41BF-4B5A-49D8-B9F6-FA16CD29F274}"},
      {"ICoreWebView2Environment10", ICoreWebView2Environment10::kIid,
       L"{EE0EB9DF-6F12-46CE-B53F-3F47B9C928E0}"},
      {"ICoreWebView2ControllerOptions", ICoreWebView2ControllerOptions::kIid,
       L"{12AAE616-8CCB-44EC-BCB3-EB1831881635}"},
      {"ICoreWebView2CreateCoreWebView2ControllerCompletedHandler",
       ICoreWebView2CreateCoreWebView2ControllerCompletedHandler::kIid,
       L"{6C4819F3-C9B7-4260-8127-C9F5BDE7F68C}"},
      {"ICoreWebView2Controller", ICoreWebView2Controller::kIid,
       L"{4D00C0D1-9434-4EB6-8078-8697A560334F}"},
      {"ICoreWebView2AcceleratorKeyPressedEventHandler",
       ICoreWebView2AcceleratorKeyPressedEventHandler::kIid,
       L"{B29C7E28-FA79-41A8-8E44-65811C76DCB2}"},
      {"ICoreWebView2AcceleratorKeyPressedEventArgs",
       ICoreWebView2AcceleratorKeyPressedEventArgs::kIid,
       L"{9F760F8A-FB79-42BE-9990-7B56900FA9C7}"},
      {"ICoreWebView2", ICoreWebView2::kIid, L"{76ECEACB-0462-4D94-AC83-423A6793775E}"},
      {"ICoreWebView2_2", ICoreWebView2_2::kIid, L"{9E8F0CF8-E670-4B5E-B2BC-73E061E3184C}"},
      {"ICoreWebView2_9", ICoreWebView2_9::kIid, L"{4D7B2EAB-9FDC-468D-B998-A9260B5ED651}"},
      {"ICoreWebView2_11", ICoreWebView2_11::kIid, L"{0BE78E56-C193-4051-B943-23B460C08BDB}"},
      {"ICoreWebView2_13", ICoreWebView2_13::kIid, L"{F75F09A8-667E-4983-88D6-C8773F315E84}"},
      {"ICoreWebView2NewWindowRequestedEventHandler",
       ICoreWebView2NewWindowRequestedEventHandler::kIid,
       L"{D4C185FE-C81C-4989-97AF-2D3FA7AB5651}"},
      {"ICoreWebView2NewWindowRequestedEventArgs", ICoreWebView2NewWindowRequestedEventArgs::kIid,
       L"{34ACB11C-FC37-4418-9132-F9C21D1EAFB9}"},
      {"ICoreWebView2Deferral", ICoreWebView2Deferral::kIid,
       L"{C10E7F7B-B585-46F0-A623-8BEFBF3E4EE0}"},
      {"ICoreWebView2DocumentTitleChangedEventHandler",
       ICoreWebView2DocumentTitleChangedEventHandler::kIid,
       L"{F5F2B923-953E-4042-9F95-F3A118E1AFD4}"},
      {"ICoreWebView2DOMContentLoadedEventHandler", ICoreWebView2DOMContentLoadedEventHandler::kIid,
       L"{4BAC7E9C-199E-49ED-87ED-249303ACF019}"},
      {"ICoreWebView2ContextMenuRequestedEventHandler",
       ICoreWebView2ContextMenuRequestedEventHandler::kIid,
       L"{04D3FE1D-AB87-42FB-A898-DA241D35B63C}"},
      {"ICoreWebView2ContextMenuRequestedEventArgs",
       ICoreWebView2ContextMenuRequestedEventArgs::kIid, L"{A1D309EE-C03F-11EB-8529-0242AC130003}"},
      {"ICoreWebView2ContextMenuItemCollection", ICoreWebView2ContextMenuItemCollection::kIid,
       L"{F562A2F5-C415-45CF-B909-D4B7C1E276D3}"},
      {"ICoreWebView2ContextMenuItem", ICoreWebView2ContextMenuItem::kIid,
       L"{7AED49E3-A93F-497A-811C-749C6B6B6C65}"},
      {"ICoreWebView2CustomItemSelectedEventHandler",
       ICoreWebView2CustomItemSelectedEventHandler::kIid,
       L"{49E1D0BC-FE9E-4481-B7C2-32324AA21998}"},
      {"ICoreWebView2Settings", ICoreWebView2Settings::kIid,
       L"{E562E4F0-D7FA-43AC-8D71-C05150499F00}"},
      {"ICoreWebView2Settings2", ICoreWebView2Settings2::kIid,
       L"{EE9A0F68-F46C-4E32-AC23-EF8CAC224D2A}"},
      {"ICoreWebView2Settings4", ICoreWebView2Settings4::kIid,
       L"{CB56846C-4168-4D53-B04F-03B6D6796FF2}"},
      {"ICoreWebView2Settings5", ICoreWebView2Settings5::kIid,
       L"{183E7052-1D03-43A0-AB99-98E043B66B39}"},
      {"ICoreWebView2Settings6", ICoreWebView2Settings6::kIid,
       L"{11CB3ACD-9BC8-43B8-83BF-F40753714F87}"},
      {"ICoreWebView2Profile2", ICoreWebView2Profile2::kIid,
       L"{FA740D4B-5EAE-4344-A8AD-74BE31925397}"},
      {"ICoreWebView2ClearBrowsingDataCompletedHandler",
       ICoreWebView2ClearBrowsingDataCompletedHandler::kIid,
       L"{E9710A06-1D1D-49B2-8234-226F35846AE5}"},
      {"ICoreWebView2CallDevToolsProtocolMethodCompletedHandler",
       ICoreWebView2CallDevToolsProtocolMethodCompletedHandler::kIid,
       L"{5C4889F0-5EF6-4C5A-952C-D8F1B92D0574}"},
      {"ICoreWebView2DevToolsProtocolEventReceiver",
       ICoreWebView2DevToolsProtocolEventReceiver::kIid, L"{B32CA51A-8371-45E9-9317-AF021D080367}"},
      {"ICoreWebView2DevToolsProtocolEventReceivedEventHandler",
       ICoreWebView2DevToolsProtocolEventReceivedEventHandler::kIid,
       L"{E2FDA4BE-5456-406C-A261-3D452138362C}"},
      {"ICoreWebView2DevToolsProtocolEventReceivedEventArgs",
       ICoreWebView2DevToolsProtocolEventReceivedEventArgs::kIid,
       L"{653C2959-BB3A-4377-8632-B58ADA4E66C4}"},
      // Versions declared only as the bases of the ones the shell asks for.
      {"ICoreWebView2Environment2", ICoreWebView2Environment2::kIid,
       L"{41F3632B-5EF4-404F-AD82-2D606C5A9A21}"},
      {"ICoreWebView2Environment3", ICoreWebView2Environment3::kIid,
       L"{80A22AE3-BE7C-4CE2-AFE1-5A50056CDEEB}"},
      {"ICoreWebView2Environment4", ICoreWebView2Environment4::kIid,
       L"{20944379-6DCF-41D6-A0A0-ABC0FC50DE0D}"},
      {"ICoreWebView2Environment5", ICoreWebView2Environment5::kIid,
       L"{319E423D-E0D7-4B8D-9254-AE9475DE9B17}"},
      {"ICoreWebView2Environment6", ICoreWebView2Environment6::kIid,
       L"{E59EE362-ACBD-4857-9A8E-D3644D9459A9}"},
      {"ICoreWebView2Environment7", ICoreWebView2Environment7::kIid,
       L"{43C22296-3BBD-43A4-9C00-5C0DF6DD29A2}"},
      {"ICoreWebView2Environment8", ICoreWebView2Environment8::kIid,
       L"{D6EB91DD-C3D2-45E5-BD29-6DC2BC4DE9CF}"},
      {"ICoreWebView2_3", ICoreWebView2_3::kIid, L"{A0D6DF20-3B92-416D-AA0C-437A9C727857}"},
      {"ICoreWebView2_4", ICoreWebView2_4::kIid, L"{20D02D59-6DF2-42DC-BD06-F98A694B1302}"},
      {"ICoreWebView2_5", ICoreWebView2_5::kIid, L"{BEDB11B8-D63C-11EB-B8BC-0242AC130003}"},
      {"ICoreWebView2_6", ICoreWebView2_6::kIid, L"{499AADAC-D92C-4589-8A75-111BFC167795}"},
      {"ICoreWebView2_7", ICoreWebView2_7::kIid, L"{79C24D83-09A3-45AE-9418-487F32A58740}"},
      {"ICoreWebView2_8", ICoreWebView2_8::kIid, L"{E9632730-6E1E-43AB-B7B8-7B2C9E62E094}"},
      {"ICoreWebView2_10", ICoreWebView2_10::kIid, L"{B1690564-6F5A-4983-8E48-31D1143FECDB}"},
      {"ICoreWebView2_12", ICoreWebView2_12::kIid, L"{35D69927-BCFA-4566-9349-6B3E0D154CAC}"},
      {"ICoreWebView2Settings3", ICoreWebView2Settings3::kIid,
       L"{FDB5AB74-AF33-4854-84F0-0A631DEB5EBA}"},
      {"ICoreWebView2Profile", ICoreWebView2Profile::kIid,
       L"{79110AD3-CD5D-4373-8BC3-C60658F17A5F}"},
  };
  for (const IidCase& c : cases) {
    std::array<wchar_t, 40> text{};
    ASSERT_GT(::StringFromGUID2(c.declared, text.data(), static_cast<int>(text.size())), 0);
    EXPECT_EQ(std::wstring(text.data()), std::wstring(c.published)) << c.name;
  }
}

}  // namespace
}  // namespace velumbra::webview2
