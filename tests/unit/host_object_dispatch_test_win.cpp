// The host object as the engine sees it: the type library this test program carries as
// TYPELIB 1 (built from the shell's IDL, as the shell carries it), the dispatch table read
// from it, and the caller check against the view's address at the time of each call.
#include "browser/host_object_dispatch_win.h"

#include <gtest/gtest.h>
#include <oleauto.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "browser/webview2_callback_win.h"

namespace velumbra {
namespace {

using webview2::ComPtr;

constexpr GUID kStandardOleLibraryId = {
    0x00020430, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

struct Counts {
  int terminations = 0, power_offs = 0, log_offs = 0, reboots = 0;
  int Total() const { return terminations + power_offs + log_offs + reboots; }
};

std::shared_ptr<TmyAutomation> Automation(Counts& counts, const std::string& start_url) {
  HostActions actions{[&] { ++counts.terminations; }, [&] { return ++counts.power_offs, true; },
                      [&] { return ++counts.log_offs, true; },
                      [&] { return ++counts.reboots, true; }};
  return std::make_shared<TmyAutomation>(actions, TrustedHostOrigin(start_url));
}

// A string that the automation functions own and free.
class Bstr {
 public:
  explicit Bstr(const wchar_t* text) : text_(::SysAllocString(text)) {}
  ~Bstr() { ::SysFreeString(text_); }
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  BSTR get() const { return text_; }

 private:
  BSTR text_;
};

std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

const char* const kStartUrl = "http://localhost:80/Velumbra/123456789012345678/index.html";

class HostObjectDispatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    source_ = kStartUrl;
    object_ = ComPtr<ImyAutomation>::Adopt(
        CreateHostObjectDispatch(Automation(counts_, kStartUrl), [this] { return source_; }));
  }

  DISPID IdOf(const std::string& name) {
    std::wstring wide = Wide(name);
    LPOLESTR names[] = {wide.data()};
    DISPID id = DISPID_UNKNOWN;
    last_ = object_->GetIDsOfNames(IID_NULL, names, 1, 0x409, &id);
    return id;
  }

  // A method call as a script makes it, with text arguments, last one first.
  HRESULT Call(DISPID id, const std::vector<std::wstring>& arguments) {
    std::vector<VARIANT> values(arguments.size());
    for (std::size_t index = 0; index < arguments.size(); ++index) {
      VARIANT& value = values[arguments.size() - 1 - index];
      ::VariantInit(&value);
      value.vt = VT_BSTR;
      value.bstrVal = ::SysAllocString(arguments[index].c_str());
    }
    DISPPARAMS parameters{values.data(), nullptr, static_cast<UINT>(values.size()), 0};
    VARIANT result;
    ::VariantInit(&result);
    EXCEPINFO exception{};
    UINT argument_error = 0;
    const HRESULT outcome = object_->Invoke(id, IID_NULL, 0x409, DISPATCH_METHOD, &parameters,
                                            &result, &exception, &argument_error);
    for (VARIANT& value : values) ::VariantClear(&value);
    ::VariantClear(&result);
    ::SysFreeString(exception.bstrSource);
    ::SysFreeString(exception.bstrDescription);
    ::SysFreeString(exception.bstrHelpFile);
    return outcome;
  }

  Counts counts_;
  std::string source_;
  ComPtr<ImyAutomation> object_;
  HRESULT last_ = S_OK;
};

TEST(HostObjectTypeLibraryTest, TheCarriedLibraryDescribesBaseAppAndItsDualInterface) {
  ITypeLib* raw_library = nullptr;
  wchar_t path[MAX_PATH];
  ASSERT_GT(::GetModuleFileNameW(nullptr, path, MAX_PATH), 0u);
  ASSERT_EQ(::LoadTypeLibEx(path, REGKIND_NONE, &raw_library), S_OK);
  const auto library = ComPtr<ITypeLib>::Adopt(raw_library);

  TLIBATTR* attributes = nullptr;
  ASSERT_EQ(library->GetLibAttr(&attributes), S_OK);
  EXPECT_TRUE(IsEqualGUID(attributes->guid, kBaseAppLibraryId));
  EXPECT_EQ(attributes->wMajorVerNum, 1);
  EXPECT_EQ(attributes->wMinorVerNum, 0);
  EXPECT_EQ(attributes->lcid, 0x409u);
  EXPECT_EQ(attributes->syskind, sizeof(void*) == 8 ? SYS_WIN64 : SYS_WIN32);
  library->ReleaseTLibAttr(attributes);
  BSTR name = nullptr;
  ASSERT_EQ(library->GetDocumentation(-1, &name, nullptr, nullptr, nullptr), S_OK);
  EXPECT_STREQ(name, L"Base_APP");
  ::SysFreeString(name);

  // The class: creatable, with ImyAutomation as its default interface.
  ITypeInfo* raw_class = nullptr;
  ASSERT_EQ(library->GetTypeInfoOfGuid(kMyAutomationClassId, &raw_class), S_OK);
  const auto class_info = ComPtr<ITypeInfo>::Adopt(raw_class);
  TYPEATTR* class_attributes = nullptr;
  ASSERT_EQ(class_info->GetTypeAttr(&class_attributes), S_OK);
  EXPECT_EQ(class_attributes->typekind, TKIND_COCLASS);
  EXPECT_TRUE(class_attributes->wTypeFlags & TYPEFLAG_FCANCREATE);
  class_info->ReleaseTypeAttr(class_attributes);
  BSTR class_help = nullptr;
  ASSERT_EQ(class_info->GetDocumentation(MEMBERID_NIL, &name, &class_help, nullptr, nullptr), S_OK);
  EXPECT_STREQ(name, L"myAutomation");
  EXPECT_STREQ(class_help, L"myAutomation Object");
  ::SysFreeString(name);
  ::SysFreeString(class_help);
  HREFTYPE default_interface = 0;
  ASSERT_EQ(class_info->GetRefTypeOfImplType(0, &default_interface), S_OK);
  ITypeInfo* raw_default = nullptr;
  ASSERT_EQ(class_info->GetRefTypeInfo(default_interface, &raw_default), S_OK);
  const auto default_info = ComPtr<ITypeInfo>::Adopt(raw_default);
  TYPEATTR* default_attributes = nullptr;
  ASSERT_EQ(default_info->GetTypeAttr(&default_attributes), S_OK);
  EXPECT_TRUE(IsEqualGUID(default_attributes->guid, kImyAutomationIid));
  EXPECT_TRUE(default_attributes->wTypeFlags & TYPEFLAG_FDUAL);
  default_info->ReleaseTypeAttr(default_attributes);

  // The interface derives from the standard OLE library's IDispatch.
  const auto interface_info = ComPtr<ITypeInfo>::Adopt(LoadHostObjectTypeInfo());
  TYPEATTR* interface_attributes = nullptr;
  ASSERT_EQ(interface_info->GetTypeAttr(&interface_attributes), S_OK);
  EXPECT_EQ(interface_attributes->typekind, TKIND_INTERFACE);
  EXPECT_EQ(interface_attributes->cFuncs, 5);
  // Seven slots of IUnknown and IDispatch, then the five methods.
  EXPECT_EQ(interface_attributes->cbSizeVft, 12 * sizeof(void*));
  interface_info->ReleaseTypeAttr(interface_attributes);
  BSTR interface_help = nullptr;
  ASSERT_EQ(
      interface_info->GetDocumentation(MEMBERID_NIL, &name, &interface_help, nullptr, nullptr),
      S_OK);
  EXPECT_STREQ(name, L"ImyAutomation");
  EXPECT_STREQ(interface_help, L"Dispatch interface for myAutomation Object");
  ::SysFreeString(name);
  ::SysFreeString(interface_help);
  HREFTYPE base = 0;
  ASSERT_EQ(interface_info->GetRefTypeOfImplType(0, &base), S_OK);
  ITypeInfo* raw_base = nullptr;
  ASSERT_EQ(interface_info->GetRefTypeInfo(base, &raw_base), S_OK);
  const auto base_info = ComPtr<ITypeInfo>::Adopt(raw_base);
  TYPEATTR* base_attributes = nullptr;
  ASSERT_EQ(base_info->GetTypeAttr(&base_attributes), S_OK);
  EXPECT_TRUE(IsEqualGUID(base_attributes->guid, IID_IDispatch));
  base_info->ReleaseTypeAttr(base_attributes);
  ITypeLib* raw_base_library = nullptr;
  UINT index = 0;
  ASSERT_EQ(base_info->GetContainingTypeLib(&raw_base_library, &index), S_OK);
  const auto base_library = ComPtr<ITypeLib>::Adopt(raw_base_library);
  TLIBATTR* base_library_attributes = nullptr;
  ASSERT_EQ(base_library->GetLibAttr(&base_library_attributes), S_OK);
  EXPECT_TRUE(IsEqualGUID(base_library_attributes->guid, kStandardOleLibraryId));
  base_library->ReleaseTLibAttr(base_library_attributes);
}

TEST(HostObjectTypeLibraryTest, EachMethodSitsInItsSlotWithItsIdAndParameters) {
  struct Method {
    const wchar_t* name;
    MEMBERID id;
    SHORT slot;  // counted from 1, after IUnknown's and IDispatch's seven
    SHORT parameters;
  };
  const Method table[] = {{L"CloseProgram", 201, 8, 0},
                          {L"PowerOff", 202, 9, 0},
                          {L"LogOff", 203, 10, 0},
                          {L"Reboot", 204, 11, 0},
                          {L"ChangeSkin", 205, 12, 1}};
  const auto info = ComPtr<ITypeInfo>::Adopt(LoadHostObjectTypeInfo());
  for (UINT index = 0; index < 5; ++index) {
    const Method& expected = table[index];
    SCOPED_TRACE(index);
    FUNCDESC* function = nullptr;
    ASSERT_EQ(info->GetFuncDesc(index, &function), S_OK);
    EXPECT_EQ(function->memid, expected.id);
    EXPECT_EQ(function->oVft, (expected.slot - 1) * static_cast<SHORT>(sizeof(void*)));
    EXPECT_EQ(function->cParams, expected.parameters);
    EXPECT_EQ(function->invkind, INVOKE_FUNC);
    EXPECT_EQ(function->elemdescFunc.tdesc.vt, VT_HRESULT);
    if (expected.parameters == 1) {
      EXPECT_EQ(function->lprgelemdescParam[0].tdesc.vt, VT_BSTR);
      EXPECT_TRUE(function->lprgelemdescParam[0].paramdesc.wParamFlags & PARAMFLAG_FIN);
    }
    const MEMBERID id = function->memid;
    info->ReleaseFuncDesc(function);
    BSTR name = nullptr;
    ASSERT_EQ(info->GetDocumentation(id, &name, nullptr, nullptr, nullptr), S_OK);
    EXPECT_STREQ(name, expected.name);
    ::SysFreeString(name);
  }
}

TEST_F(HostObjectDispatchTest, NamesMapToTheirIdsAndUnknownNamesAreRefused) {
  const std::vector<std::pair<std::string, DISPID>> table = {
      {"CloseProgram", 201}, {"PowerOff", 202},   {"LogOff", 203},
      {"Reboot", 204},       {"ChangeSkin", 205}, {"changeskin", 205}};
  for (const auto& [name, id] : table) {
    EXPECT_EQ(IdOf(name), id) << name;
    EXPECT_EQ(last_, S_OK) << name;
  }
  for (const char* unknown : {"Close", "ShutDown", "", "CloseProgram2"}) {
    IdOf(unknown);
    EXPECT_EQ(last_, DISP_E_UNKNOWNNAME) << unknown;
  }
  UINT count = 0;
  EXPECT_EQ(object_->GetTypeInfoCount(&count), S_OK);
  EXPECT_EQ(count, 1u);
}

// Callers such as the engine read the members' kinds from GetTypeInfo: every member is a
// method in the dispatch description.
TEST_F(HostObjectDispatchTest, TypeInfoIsTheDispatchDescriptionWithEveryMemberAMethod) {
  ITypeInfo* raw_info = nullptr;
  ASSERT_EQ(object_->GetTypeInfo(0, LOCALE_USER_DEFAULT, &raw_info), S_OK);
  const auto info = ComPtr<ITypeInfo>::Adopt(raw_info);
  TYPEATTR* attributes = nullptr;
  ASSERT_EQ(info->GetTypeAttr(&attributes), S_OK);
  EXPECT_EQ(attributes->typekind, TKIND_DISPATCH);
  EXPECT_TRUE(IsEqualGUID(attributes->guid, kImyAutomationIid));
  const UINT functions = attributes->cFuncs;
  info->ReleaseTypeAttr(attributes);
  std::map<MEMBERID, INVOKEKIND> kinds;
  for (UINT index = 0; index < functions; ++index) {
    FUNCDESC* function = nullptr;
    ASSERT_EQ(info->GetFuncDesc(index, &function), S_OK);
    EXPECT_EQ(function->funckind, FUNC_DISPATCH) << function->memid;
    kinds[function->memid] = function->invkind;
    info->ReleaseFuncDesc(function);
  }
  for (MEMBERID id = 201; id <= 205; ++id) {
    ASSERT_TRUE(kinds.contains(id)) << id;
    EXPECT_EQ(kinds[id], INVOKE_FUNC) << id;
  }
  ITypeInfo* none = nullptr;
  EXPECT_EQ(object_->GetTypeInfo(1, LOCALE_USER_DEFAULT, &none), DISP_E_BADINDEX);
  EXPECT_EQ(none, nullptr);
}

TEST_F(HostObjectDispatchTest, CallsFromTheOwnDocumentActAndArgumentsAreChecked) {
  struct Case {
    DISPID id;
    std::vector<std::wstring> arguments;
    HRESULT expected;
    Counts counts;  // after the call
  };
  const std::vector<Case> table = {
      {201, {}, S_OK, {1, 0, 0, 0}},
      {202, {}, S_OK, {0, 1, 0, 0}},
      {203, {}, S_OK, {0, 0, 1, 0}},
      {204, {}, S_OK, {0, 0, 0, 1}},
      {205, {L"Carbon"}, S_OK, {}},
      {205, {}, DISP_E_BADPARAMCOUNT, {}},
      {205, {L"a", L"b"}, DISP_E_BADPARAMCOUNT, {}},
      {201, {L"now"}, DISP_E_BADPARAMCOUNT, {}},
      {200, {}, DISP_E_MEMBERNOTFOUND, {}},
      {206, {}, DISP_E_MEMBERNOTFOUND, {}},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.id);
    counts_ = {};
    EXPECT_EQ(Call(c.id, c.arguments), c.expected);
    EXPECT_EQ(counts_.terminations, c.counts.terminations);
    EXPECT_EQ(counts_.power_offs, c.counts.power_offs);
    EXPECT_EQ(counts_.log_offs, c.counts.log_offs);
    EXPECT_EQ(counts_.reboots, c.counts.reboots);
  }
}

TEST_F(HostObjectDispatchTest, OtherDocumentsAreRefusedAtTheTimeOfTheCall) {
  const std::vector<std::string> strangers = {
      "https://example.org/",
      "http://localhost:8080/Velumbra/123456789012345678/index.html",
      "https://localhost/Velumbra/123456789012345678/index.html",
      "http://127.0.0.1/Velumbra/123456789012345678/index.html",
      "about:blank",
      "",  // the view is gone
  };
  for (const std::string& source : strangers) {
    SCOPED_TRACE(source);
    source_ = source;
    for (DISPID id : {201, 202, 203, 204, 999}) EXPECT_EQ(Call(id, {}), E_ACCESSDENIED) << id;
    EXPECT_EQ(Call(205, {L"Carbon"}), E_ACCESSDENIED);
    // Through the interface's own slots as well.
    EXPECT_EQ(object_->CloseProgram(), E_ACCESSDENIED);
    EXPECT_EQ(object_->Reboot(), E_ACCESSDENIED);
    Bstr skin(L"Carbon");
    EXPECT_EQ(object_->ChangeSkin(skin.get()), E_ACCESSDENIED);
    EXPECT_EQ(counts_.Total(), 0);
  }
  // Back on the application's own page (another path of the same origin), calls act again.
  source_ = "http://LOCALHOST/Velumbra/123456789012345678/about.html";
  EXPECT_EQ(Call(202, {}), S_OK);
  EXPECT_EQ(object_->LogOff(), S_OK);
  EXPECT_EQ(counts_.power_offs, 1);
  EXPECT_EQ(counts_.log_offs, 1);
}

TEST_F(HostObjectDispatchTest, TheObjectAnswersForItsInterfacesOnly) {
  const std::vector<std::pair<GUID, HRESULT>> table = {{IID_IUnknown, S_OK},
                                                       {IID_IDispatch, S_OK},
                                                       {kImyAutomationIid, S_OK},
                                                       {IID_IClassFactory, E_NOINTERFACE},
                                                       {IID_ITypeInfo, E_NOINTERFACE}};
  for (const auto& [iid, expected] : table) {
    void* raw = nullptr;
    EXPECT_EQ(object_->QueryInterface(iid, &raw), expected);
    EXPECT_EQ(raw != nullptr, expected == S_OK);
    if (raw != nullptr) static_cast<IUnknown*>(raw)->Release();
  }
}

}  // namespace
}  // namespace velumbra
