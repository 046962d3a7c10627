// The stand-in dcomp.dll, loaded in-process by its path as a program loads
// DirectComposition: each rule of the documented contract it keeps is shown
// both ways (kept, no complaint; broken, caught), and its state is read
// through its own export.
#include <dxgi.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "composition_stand_in.h"

namespace {

using nlohmann::json;
namespace stand_in = qorvane::composition_stand_in;

using CreateDeviceFn = HRESULT(STDAPICALLTYPE*)(IUnknown*, REFIID, void**);

// The literal exceeds a signed 32-bit long, so the cast to HRESULT is explicit. The top bit is
// set, which makes it a failure code. The tests expect it from CreateTargetForHwnd when a live
// target already holds that layer of the window.
constexpr HRESULT kWindowAlreadyComposed = static_cast<HRESULT>(0x88980800L);

// Wine maps drive Z: to the Unix root by default, so "/build/dcomp.dll" becomes
// "Z:\build\dcomp.dll". Each byte is widened on its own with no UTF-8 decoding, so the path has to
// be absolute and plain ASCII.
std::wstring windowsPath(const std::string& unixPath) {
  std::wstring path = L"Z:";
  for (char c : unixPath) path.push_back(c == '/' ? L'\\' : static_cast<wchar_t>(c));
  return path;
}

// Members are initialised in the order they are declared, and each find() call reads `module`, so
// `module` has to stay first.
struct Library {
  HMODULE module = LoadLibraryExW(windowsPath(QORVANE_DCOMP_STAND_IN_DLL).c_str(), nullptr, 0);
  template <typename Fn>
  Fn find(const char* name) const {
    // With no module the result is null instead of a lookup, so a failed load leaves every pointer
    // null for SetUp to report. The step through void* keeps the compiler from warning about a
    // cast between unrelated function types.
    return module ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
  }
  CreateDeviceFn create2 = find<CreateDeviceFn>("DCompositionCreateDevice2");
  CreateDeviceFn create3 = find<CreateDeviceFn>("DCompositionCreateDevice3");
  stand_in::StateFn stateFn = find<stand_in::StateFn>(stand_in::kStateExport);
  stand_in::ConnectFn connect = find<stand_in::ConnectFn>(stand_in::kConnectExport);
};

const Library& library() {
  static auto* once = new Library();
  return *once;
}

json state() {
  const std::size_t n = library().stateFn(nullptr, 0);
  std::string text(n, '\0');
  library().stateFn(text.data(), text.size());
  return json::parse(text);
}

// Violations accumulate over the whole process, so a test notes the list's size first and asks
// only for what came later. With `from` 2 and four entries it returns entries 2 and 3; with `from`
// equal to the size it returns nothing.
std::vector<std::string> violationsSince(std::size_t from) {
  std::vector<std::string> out;
  // Copied into a named value because the json returned by state() is a temporary that is gone
  // after this statement.
  const json all = state()["violations"];
  for (std::size_t i = from; i < all.size(); ++i) out.push_back(all[i]);
  return out;
}

bool listed(const json& list, const std::string& name) {
  for (const auto& item : list) {
    if (item == name) return true;
  }
  return false;
}

// An id that is not in the list gives a JSON null, and looking up a name in that null yields null
// again instead of throwing.
json byId(const json& list, int id) {
  for (const auto& item : list) {
    if (item["id"] == id) return item;
  }
  return nullptr;
}

// The stand-in's id of an object: the last one made of its kind.
int newestId(const char* list) {
  // Relies on the list being in order of creation, so call it right after making the object and
  // before making another of the same kind. An empty list gives 0.
  const json all = state()[list];
  return all.empty() ? 0 : all.back()["id"].get<int>();
}

// A plain COM object that is no DirectX device.
class NotADevice final : public IUnknown {
 public:
  // Answers for IUnknown alone, so a query for any DirectX interface fails and clears `out`, as
  // COM requires.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (IsEqualIID(iid, IID_IUnknown)) {
      *out = this;
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // The count is constant because the tests keep these objects on the stack: no Release may ever
  // delete one.
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
};

// A popup without WS_VISIBLE never appears on screen, and STATIC is a system class, so nothing has
// to be registered. The caller destroys the window.
HWND makeWindow(DWORD exStyle = 0) {
  return CreateWindowExW(exStyle, L"STATIC", L"composed", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
}

// The HRESULT is dropped, so callers check the pointer for null before use. They own the one
// reference and release it.
IDCompositionDesktopDevice* makeDevice() {
  IDCompositionDesktopDevice* device = nullptr;
  library().create2(nullptr, __uuidof(IDCompositionDesktopDevice), reinterpret_cast<void**>(&device));
  return device;
}

class CompositionStandIn : public ::testing::Test {
 protected:
  // A failed ASSERT here keeps the test body from running, so tests can call these pointers
  // unchecked. The module is checked before the state export, so that a failed load and a
  // different dcomp.dll give different messages.
  void SetUp() override {
    ASSERT_NE(library().module, nullptr) << "the stand-in's dcomp.dll did not load";
    ASSERT_NE(library().stateFn, nullptr)
        << "the dcomp.dll loaded is not the stand-in (is WINEDLLOVERRIDES=dcomp=n set for this process?)";
    ASSERT_NE(library().create2, nullptr);
    ASSERT_NE(library().create3, nullptr);
  }
};

TEST_F(CompositionStandIn, DevicesAreMadeForTheDocumentedInterfacesOnly) {
  NotADevice notADevice;
  struct Case {
    const char* what;
    CreateDeviceFn create;
    IUnknown* renderingDevice;
    IID iid;
    bool out;
    HRESULT expected;
  } cases[] = {
      {"desktop device", library().create2, nullptr, __uuidof(IDCompositionDesktopDevice), true, S_OK},
      {"device 2", library().create2, nullptr, __uuidof(IDCompositionDevice2), true, S_OK},
      {"desktop device by the third function", library().create3, nullptr, __uuidof(IDCompositionDesktopDevice), true,
       S_OK},
      {"no place for the device", library().create2, nullptr, __uuidof(IDCompositionDesktopDevice), false, E_POINTER},
      {"a rendering device that is none", library().create2, &notADevice, __uuidof(IDCompositionDesktopDevice), true,
       E_INVALIDARG},
      {"an interface that is no device", library().create2, nullptr, __uuidof(IDCompositionTarget), true,
       E_NOINTERFACE},
      {"the first version's device", library().create2, nullptr, __uuidof(IDCompositionDevice), true, E_NOTIMPL},
  };
  for (const auto& c : cases) {
    // Starts as a non-null dummy so that the null check after a failure proves the function itself
    // cleared the pointer.
    void* made = reinterpret_cast<void*>(1);
    EXPECT_EQ(c.create(c.renderingDevice, c.iid, c.out ? &made : nullptr), c.expected) << c.what;
    // The case that passes no out pointer has nothing left to inspect or release.
    if (!c.out) continue;
    if (SUCCEEDED(c.expected)) {
      ASSERT_NE(made, nullptr) << c.what;
      static_cast<IUnknown*>(made)->Release();
    } else {
      EXPECT_EQ(made, nullptr) << c.what;
    }
  }
  EXPECT_TRUE(listed(state()["unimplemented"], "DCompositionCreateDevice2 for IDCompositionDevice"));
  // Without a rendering device no surface can be made, whatever is asked.
  IDCompositionDesktopDevice* device = makeDevice();
  ASSERT_NE(device, nullptr);
  IDCompositionSurface* surface = reinterpret_cast<IDCompositionSurface*>(1);
  EXPECT_EQ(device->CreateSurface(64, 64, DXGI_FORMAT_B8G8R8A8_UNORM, DXGI_ALPHA_MODE_PREMULTIPLIED, &surface),
            E_INVALIDARG);
  EXPECT_EQ(surface, nullptr);
  IDCompositionDevice3* newer = nullptr;
  EXPECT_EQ(device->QueryInterface(__uuidof(IDCompositionDevice3), reinterpret_cast<void**>(&newer)), E_NOINTERFACE);
  device->Release();
}

TEST_F(CompositionStandIn, AWindowTakesOneTargetOfEachLayerUntilItsTargetIsReleased) {
  IDCompositionDesktopDevice* device = makeDevice();
  IDCompositionDesktopDevice* other = makeDevice();
  ASSERT_TRUE(device && other);
  HWND window = makeWindow();
  // Destroyed at once, this gives a handle that is not null yet names no window, a different case
  // from nullptr.
  HWND gone = makeWindow();
  DestroyWindow(gone);
  IDCompositionTarget* target = nullptr;
  EXPECT_EQ(device->CreateTargetForHwnd(nullptr, TRUE, &target), E_INVALIDARG);
  EXPECT_EQ(device->CreateTargetForHwnd(gone, TRUE, &target), E_INVALIDARG);
  EXPECT_EQ(device->CreateTargetForHwnd(window, TRUE, nullptr), E_POINTER);
  ASSERT_EQ(device->CreateTargetForHwnd(window, TRUE, &target), S_OK);
  IDCompositionTarget* again = nullptr;
  EXPECT_EQ(device->CreateTargetForHwnd(window, TRUE, &again), kWindowAlreadyComposed);
  EXPECT_EQ(other->CreateTargetForHwnd(window, TRUE, &again), kWindowAlreadyComposed) << "another device's target";
  IDCompositionTarget* beneath = nullptr;
  EXPECT_EQ(device->CreateTargetForHwnd(window, FALSE, &beneath), S_OK) << "the layer beneath the children is free";
  // JSON object keys are strings, so the window is looked up by its handle written in decimal.
  const std::string key = std::to_string(reinterpret_cast<std::uintptr_t>(window));
  // One target above the window's children and one beneath them.
  EXPECT_EQ(state()["windows"][key].size(), 2u);
  // Kept alive by a second reference, the window stays composed.
  target->AddRef();
  // The count goes from one to two and back to one, so the topmost layer must still be taken. Only
  // the next Release, the last, frees it.
  target->Release();
  EXPECT_EQ(other->CreateTargetForHwnd(window, TRUE, &again), kWindowAlreadyComposed);
  target->Release();
  ASSERT_EQ(other->CreateTargetForHwnd(window, TRUE, &again), S_OK) << "the released target still holds the window";
  again->Release();
  beneath->Release();
  device->Release();
  other->Release();
  DestroyWindow(window);
}

// What the window shows is what was committed: the root set, the web view's
// connection, and the window's extended style then.
TEST_F(CompositionStandIn, OnlyACommitShowsTheRootAndTheWebViewsConnection) {
  IDCompositionDesktopDevice* device = makeDevice();
  ASSERT_NE(device, nullptr);
  HWND window = makeWindow(WS_EX_TOOLWINDOW);
  IDCompositionTarget* target = nullptr;
  ASSERT_EQ(device->CreateTargetForHwnd(window, TRUE, &target), S_OK);
  const int targetId = newestId("targets");
  IDCompositionVisual2* visual = nullptr;
  ASSERT_EQ(device->CreateVisual(&visual), S_OK);
  const int visualId = newestId("visuals");
  ASSERT_EQ(target->SetRoot(visual), S_OK);
  // 7 is an arbitrary view number. It must come back as committedWebView, but only after the
  // commit.
  EXPECT_EQ(library().connect(visual, 7), visualId);

  json t = byId(state()["targets"], targetId);
  EXPECT_EQ(t["root"], visualId);
  EXPECT_EQ(t["committedRoot"], nullptr) << "shown before the commit";
  EXPECT_EQ(byId(state()["visuals"], visualId)["committedWebView"], nullptr);

  ASSERT_EQ(device->Commit(), S_OK);
  // Changed after the commit on purpose: the recorded style must still lack WS_EX_LAYERED. The
  // mask below ignores other style bits the system may have set.
  SetWindowLongPtrW(window, GWL_EXSTYLE, WS_EX_TOOLWINDOW | WS_EX_LAYERED);
  t = byId(state()["targets"], targetId);
  EXPECT_EQ(t["committedRoot"], visualId);
  EXPECT_EQ(t["exStyleAtCommit"].get<LONG_PTR>() & (WS_EX_TOOLWINDOW | WS_EX_LAYERED), WS_EX_TOOLWINDOW)
      << "the style is the one at the commit";
  EXPECT_EQ(byId(state()["visuals"], visualId)["committedWebView"], 7);

  // Emptied and committed, the window shows nothing again.
  ASSERT_EQ(target->SetRoot(nullptr), S_OK);
  // SetRoot(nullptr) is pending like any other change, so the old root stays shown until the next
  // Commit. That Commit also records the style anew, now with WS_EX_LAYERED.
  EXPECT_EQ(byId(state()["targets"], targetId)["committedRoot"], visualId);
  ASSERT_EQ(device->Commit(), S_OK);
  t = byId(state()["targets"], targetId);
  EXPECT_EQ(t["committedRoot"], nullptr);
  EXPECT_EQ(t["exStyleAtCommit"].get<LONG_PTR>() & WS_EX_LAYERED, WS_EX_LAYERED);
  EXPECT_EQ(library().connect(visual, 0), visualId);
  visual->Release();
  target->Release();
  device->Release();
  DestroyWindow(window);
}

TEST_F(CompositionStandIn, AVisualIsTheRootOfOneTreeAtATime) {
  IDCompositionDesktopDevice* device = makeDevice();
  ASSERT_NE(device, nullptr);
  HWND first = makeWindow();
  HWND second = makeWindow();
  IDCompositionTarget* a = nullptr;
  IDCompositionTarget* b = nullptr;
  ASSERT_EQ(device->CreateTargetForHwnd(first, TRUE, &a), S_OK);
  ASSERT_EQ(device->CreateTargetForHwnd(second, TRUE, &b), S_OK);
  IDCompositionVisual2* visual = nullptr;
  ASSERT_EQ(device->CreateVisual(&visual), S_OK);
  ASSERT_EQ(a->SetRoot(visual), S_OK);
  EXPECT_EQ(a->SetRoot(visual), S_OK) << "set again on its own tree";
  EXPECT_EQ(b->SetRoot(visual), E_INVALIDARG);
  // Not one of the device's visuals at all.
  NotADevice foreign;
  EXPECT_EQ(b->SetRoot(reinterpret_cast<IDCompositionVisual*>(&foreign)), E_INVALIDARG);
  EXPECT_EQ(library().connect(&foreign, 1), 0);
  // This is the last reference to the first target, so its hold on the visual ends although
  // SetRoot(nullptr) was never called.
  a->Release();
  EXPECT_EQ(b->SetRoot(visual), S_OK) << "the released target's root is free again";
  visual->Release();
  b->Release();
  device->Release();
  DestroyWindow(first);
  DestroyWindow(second);
}

TEST_F(CompositionStandIn, ReferenceCountingMisuseIsReportedAndWhatIsHeldIsListed) {
  IDCompositionDesktopDevice* device = makeDevice();
  ASSERT_NE(device, nullptr);
  IDCompositionVisual2* visual = nullptr;
  ASSERT_EQ(device->CreateVisual(&visual), S_OK);
  const int visualId = newestId("visuals");
  // Reads the state anew at each call, so the same check serves before and after the release.
  const auto held = [&] {
    const json referenced = state()["referenced"];
    for (const auto& r : referenced) {
      if (r["id"] == visualId) return true;
    }
    return false;
  };
  EXPECT_TRUE(held()) << state().dump();
  const std::size_t before = state()["violations"].size();
  // The test holds the only reference, so the count returned must be exactly zero.
  EXPECT_EQ(visual->Release(), 0u);
  EXPECT_FALSE(held());
  EXPECT_EQ(violationsSince(before), std::vector<std::string>{});
  visual->SetOpacityMode(DCOMPOSITION_OPACITY_MODE_LAYER);
  visual->Release();
  const auto after = violationsSince(before);
  // The whole list is compared, so both the order and the absence of further complaints matter:
  // first the method call, then the surplus Release.
  EXPECT_EQ(after, (std::vector<std::string>{"IDCompositionVisual used after its last release",
                                             "IDCompositionVisual released once too often"}));
  device->Release();
}

// Every method the stand-in does not model says so under its own name, and a
// caller built against the Windows SDK finds each overload of the visual in the
// vtable slot it expects (IUnknown's three first).
TEST_F(CompositionStandIn, MethodsNotModelledAreListedAndTheVisualsOverloadsSitInTheirSlots) {
  IDCompositionDesktopDevice* device = makeDevice();
  ASSERT_NE(device, nullptr);
  IDCompositionVisual2* visual = nullptr;
  ASSERT_EQ(device->CreateVisual(&visual), S_OK);
  using ObjectSlot = HRESULT(STDMETHODCALLTYPE*)(void*, void*);
  using FloatSlot = HRESULT(STDMETHODCALLTYPE*)(void*, float);
  // A COM object begins with the pointer to its vtable. Slots 0 to 2 are IUnknown's, so the
  // visual's own methods start at 3, and 20 is the first that IDCompositionVisual2 adds.
  void** table = *reinterpret_cast<void***>(visual);
  const struct {
    int slot;
    bool floatArgument;
    const char* name;
  } slots[] = {
      {3, false, "IDCompositionVisual::SetOffsetX(IDCompositionAnimation*)"},
      {4, true, "IDCompositionVisual::SetOffsetX(float)"},
      {5, false, "IDCompositionVisual::SetOffsetY(IDCompositionAnimation*)"},
      {6, true, "IDCompositionVisual::SetOffsetY(float)"},
      {7, false, "IDCompositionVisual::SetTransform(IDCompositionTransform*)"},
      {13, false, "IDCompositionVisual::SetClip(IDCompositionClip*)"},
      {15, false, "IDCompositionVisual::SetContent"},
      {20, false, "IDCompositionVisual2::SetOpacityMode"},
  };
  for (const auto& s : slots) {
    // The call has to use the right signature, since on x64 a float and a pointer travel in
    // different registers. Every slot here answers E_NOTIMPL, so only the listed name can reveal
    // two swapped overloads: slot 4 must add "SetOffsetX(float)", not the animation one.
    const HRESULT answer = s.floatArgument ? reinterpret_cast<FloatSlot>(table[s.slot])(visual, 1.5f)
                                           : reinterpret_cast<ObjectSlot>(table[s.slot])(visual, nullptr);
    EXPECT_EQ(answer, E_NOTIMPL) << s.name;
    EXPECT_TRUE(listed(state()["unimplemented"], s.name)) << "slot " << s.slot << " is not " << s.name;
  }
  // These go through the header's own declarations instead of raw slots. std::function lets
  // lambdas of different types share one table; they capture by reference, so they must run before
  // the visual and device are released.
  const struct {
    const char* name;
    std::function<HRESULT()> call;
  } calls[] = {
      {"IDCompositionDevice2::CreateAnimation",
       [&] {
         IDCompositionAnimation* made = nullptr;
         return device->CreateAnimation(&made);
       }},
      {"IDCompositionDesktopDevice::CreateSurfaceFromHwnd",
       [&] {
         IUnknown* made = nullptr;
         return device->CreateSurfaceFromHwnd(nullptr, &made);
       }},
      {"IDCompositionVisual::AddVisual", [&] { return visual->AddVisual(nullptr, TRUE, nullptr); }},
  };
  for (const auto& c : calls) {
    EXPECT_EQ(c.call(), E_NOTIMPL) << c.name;
    EXPECT_TRUE(listed(state()["unimplemented"], c.name)) << c.name;
  }
  visual->Release();
  device->Release();
}

}  // namespace
