// The IUnknown side shared by the shell's COM objects: reference counting that ends the
// object with its last release, and QueryInterface answering exactly the listed interfaces.
#include "browser/com_object_win.h"

#include <gtest/gtest.h>
#include <oaidl.h>

namespace velumbra {
namespace {

struct ITestParent : public IUnknown {
  static constexpr IID kIid = {
      0xdea8d008, 0x0597, 0x4857, {0xaa, 0x92, 0xd0, 0xd6, 0x32, 0x91, 0x99, 0x80}};
  virtual int STDMETHODCALLTYPE Answer() = 0;
};

struct ITestChild : public ITestParent {
  static constexpr IID kIid = {
      0x948026d0, 0xc97d, 0x4c8b, {0xa3, 0xd8, 0x14, 0xc2, 0xaf, 0x39, 0x5f, 0x7c}};
};

// An interface id nobody here implements.
constexpr IID kForeignIid = {
    0x29682672, 0xd646, 0x4d7c, {0xae, 0x9f, 0x13, 0xde, 0xcd, 0x9c, 0x6c, 0x63}};

class CountedObject final : public ComObject<ITestChild, ITestParent::kIid, ITestChild::kIid> {
 public:
  explicit CountedObject(int& destroyed) : destroyed_(destroyed) {}
  int STDMETHODCALLTYPE Answer() override { return 42; }

 private:
  ~CountedObject() override { ++destroyed_; }

  int& destroyed_;
};

TEST(ComObjectTest, TheLastReleaseEndsTheObjectAndNoEarlierOne) {
  int destroyed = 0;
  ITestChild* object = new CountedObject(destroyed);  // the creator's one reference
  EXPECT_EQ(object->AddRef(), 2u);
  EXPECT_EQ(object->AddRef(), 3u);
  EXPECT_EQ(object->Release(), 2u);
  EXPECT_EQ(object->Release(), 1u);
  EXPECT_EQ(destroyed, 0);
  EXPECT_EQ(object->Release(), 0u);
  EXPECT_EQ(destroyed, 1);
}

TEST(ComObjectTest, AnswersIUnknownAndTheListedInterfacesOnly) {
  struct Case {
    const char* name;
    IID iid;
    HRESULT expected;
  };
  const Case cases[] = {
      {"IUnknown", IID_IUnknown, S_OK},        {"parent", ITestParent::kIid, S_OK},
      {"child", ITestChild::kIid, S_OK},       {"IDispatch", IID_IDispatch, E_NOINTERFACE},
      {"foreign", kForeignIid, E_NOINTERFACE},
  };
  int destroyed = 0;
  ITestChild* object = new CountedObject(destroyed);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int sentinel = 0;
    void* answer = &sentinel;  // a refusal must not leave the caller's old value behind
    const HRESULT answered = object->QueryInterface(c.iid, &answer);
    EXPECT_EQ(answered, c.expected);
    if (answered == S_OK) {
      // The one interface pointer, with a reference of its own.
      EXPECT_EQ(answer, static_cast<void*>(object));
      EXPECT_EQ(static_cast<ITestChild*>(answer)->Answer(), 42);
      EXPECT_EQ(static_cast<IUnknown*>(answer)->Release(), 1u);
    } else {
      EXPECT_EQ(answer, nullptr);
      EXPECT_EQ(object->AddRef(), 2u);  // a refusal added no reference
      EXPECT_EQ(object->Release(), 1u);
    }
  }
  EXPECT_EQ(object->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
  EXPECT_EQ(object->Release(), 0u);
  EXPECT_EQ(destroyed, 1);
}

}  // namespace
}  // namespace velumbra
