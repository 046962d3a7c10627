// A dcomp.dll of our own whose objects keep DirectComposition's documented
// contract and record what the program did with them: the devices made, the
// targets bound to windows, each target's root visual as set and as committed
// (what the system would show), the window's extended style at each commit,
// and the web view's connection to a visual (through the export of
// composition_stand_in.h). Methods it does not model answer E_NOTIMPL and are
// listed under "unimplemented"; a broken rule of reference counting is a
// violation. Objects are never freed, so a misuse is reported, not a crash.
//
// The objects derive from mingw-w64's dcomp.h. Where an interface overloads a
// method (IDCompositionVisual's SetOffsetX, SetTransform, SetClip …), that
// header declares the overloads for GCC in the order in which the Windows SDK's
// compiler lays them out in the vtable (overloads grouped, in reverse order of
// their declaration in the SDK's header): the overload taking an animation, a
// transform or a clip object comes first. A caller built against the SDK (the
// WebView2 runtime) therefore finds each method in the slot it expects; the
// stand-in's test calls the visual's slots by number to hold that.
#include <dxgi.h>
#include <windows.h>

#include <algorithm>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "composition_stand_in.h"

namespace {

using nlohmann::json;

// DCOMPOSITION_ERROR_WINDOW_ALREADY_COMPOSED, which mingw-w64's headers lack.
constexpr HRESULT kWindowAlreadyComposed = static_cast<HRESULT>(0x88980800L);

class Object;
class Device;
class Target;
class Visual;

struct Globals {
  std::recursive_mutex mutex;
  std::vector<Object*> objects;
  std::vector<Device*> devices;
  std::vector<Target*> targets;
  std::vector<Visual*> visuals;
  json violations = json::array();
  json unimplemented = json::array();
  int nextId = 0;
};

// Made once, never destroyed: the state is read at the process's end, after
// this module's own detach.
Globals& globals() {
  static auto* g = new Globals();
  return *g;
}

using Lock = std::lock_guard<std::recursive_mutex>;

void violation(const std::string& text) {
  Lock lock(globals().mutex);
  globals().violations.push_back(text);
}

void unimplementedName(const std::string& name) {
  Lock lock(globals().mutex);
  auto& list = globals().unimplemented;
  if (std::find(list.begin(), list.end(), json(name)) == list.end()) list.push_back(name);
}

// The bookkeeping of one COM object: its references as its callers hold them.
class Object {
 public:
  explicit Object(const char* className) : className_(className) {
    Lock lock(globals().mutex);
    id_ = ++globals().nextId;
    globals().objects.push_back(this);
  }
  virtual ~Object() = default;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  ULONG addRef() {
    Lock lock(globals().mutex);
    if (refs_ == 0 && everHeld_) violation(std::string(className_) + " used after its last release");
    everHeld_ = true;
    return static_cast<ULONG>(++refs_);
  }
  ULONG release() {
    Lock lock(globals().mutex);
    if (refs_ <= 0) {
      violation(std::string(className_) + " released once too often");
      return 0;
    }
    if (--refs_ == 0) lastReleased();
    return static_cast<ULONG>(refs_);
  }
  // Every method starts here.
  void enter() {
    Lock lock(globals().mutex);
    if (refs_ == 0 && everHeld_) violation(std::string(className_) + " used after its last release");
  }
  HRESULT unimplemented(const char* method) {
    enter();
    unimplementedName(method);
    return E_NOTIMPL;
  }

  int id() const { return id_; }
  const char* className() const { return className_; }
  LONG references() const { return refs_; }
  bool released() const { return everHeld_ && refs_ == 0; }

 protected:
  virtual void lastReleased() {}

 private:
  const char* className_;
  int id_ = 0;
  LONG refs_ = 0;
  bool everHeld_ = false;
};

template <typename T>
HRESULT give(T* made, T** out) {
  made->AddRef();
  *out = made;
  return S_OK;
}

#define COMPOSITION_REFS                                               \
  ULONG STDMETHODCALLTYPE AddRef() override { return this->addRef(); } \
  ULONG STDMETHODCALLTYPE Release() override { return this->release(); }

#define COMPOSITION_STUB(Interface, Method, Signature, Params) \
  HRESULT STDMETHODCALLTYPE Method Params override { return unimplemented(#Interface "::" #Method Signature); }

class Visual final : public IDCompositionVisual2, public Object {
 public:
  explicit Visual(Device* device_) : Object("IDCompositionVisual"), device(device_) {
    Lock lock(globals().mutex);
    globals().visuals.push_back(this);
  }
  COMPOSITION_REFS
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    enter();
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, __uuidof(IDCompositionVisual)) ||
        IsEqualIID(iid, __uuidof(IDCompositionVisual2))) {
      *out = static_cast<IDCompositionVisual2*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  COMPOSITION_STUB(IDCompositionVisual, SetOffsetX, "(IDCompositionAnimation*)", (IDCompositionAnimation*))
  COMPOSITION_STUB(IDCompositionVisual, SetOffsetX, "(float)", (float))
  COMPOSITION_STUB(IDCompositionVisual, SetOffsetY, "(IDCompositionAnimation*)", (IDCompositionAnimation*))
  COMPOSITION_STUB(IDCompositionVisual, SetOffsetY, "(float)", (float))
  COMPOSITION_STUB(IDCompositionVisual, SetTransform, "(IDCompositionTransform*)", (IDCompositionTransform*))
  COMPOSITION_STUB(IDCompositionVisual, SetTransform, "(const D2D_MATRIX_3X2_F&)", (const D2D_MATRIX_3X2_F&))
  COMPOSITION_STUB(IDCompositionVisual, SetTransformParent, "", (IDCompositionVisual*))
  COMPOSITION_STUB(IDCompositionVisual, SetEffect, "", (IDCompositionEffect*))
  COMPOSITION_STUB(IDCompositionVisual, SetBitmapInterpolationMode, "", (DCOMPOSITION_BITMAP_INTERPOLATION_MODE))
  COMPOSITION_STUB(IDCompositionVisual, SetBorderMode, "", (DCOMPOSITION_BORDER_MODE))
  COMPOSITION_STUB(IDCompositionVisual, SetClip, "(IDCompositionClip*)", (IDCompositionClip*))
  COMPOSITION_STUB(IDCompositionVisual, SetClip, "(const D2D_RECT_F&)", (const D2D_RECT_F&))
  COMPOSITION_STUB(IDCompositionVisual, SetContent, "", (IUnknown*))
  COMPOSITION_STUB(IDCompositionVisual, AddVisual, "", (IDCompositionVisual*, BOOL, IDCompositionVisual*))
  COMPOSITION_STUB(IDCompositionVisual, RemoveVisual, "", (IDCompositionVisual*))
  COMPOSITION_STUB(IDCompositionVisual, RemoveAllVisuals, "", ())
  COMPOSITION_STUB(IDCompositionVisual, SetCompositeMode, "", (DCOMPOSITION_COMPOSITE_MODE))
  COMPOSITION_STUB(IDCompositionVisual2, SetOpacityMode, "", (DCOMPOSITION_OPACITY_MODE))
  COMPOSITION_STUB(IDCompositionVisual2, SetBackFaceVisibility, "", (DCOMPOSITION_BACKFACE_VISIBILITY))

  Device* device;
  Target* rootOf = nullptr;  // the target whose (uncommitted) root it is
  int webView = 0;           // the web view connected to it, as set
  int committedWebView = 0;  // and as committed
};

Visual* visualOf(IDCompositionVisual* pointer) {
  Lock lock(globals().mutex);
  for (auto* v : globals().visuals) {
    if (static_cast<IDCompositionVisual*>(v) == pointer) return v;
  }
  return nullptr;
}

class Target final : public IDCompositionTarget, public Object {
 public:
  Target(Device* device_, HWND window_, bool topmost_)
      : Object("IDCompositionTarget"), device(device_), window(window_), topmost(topmost_) {
    Lock lock(globals().mutex);
    globals().targets.push_back(this);
  }
  COMPOSITION_REFS
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    enter();
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, __uuidof(IDCompositionTarget))) {
      *out = static_cast<IDCompositionTarget*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // Documented: NULL empties the tree; a visual that is already the root of
  // another tree is refused. The change shows at the device's next Commit.
  HRESULT STDMETHODCALLTYPE SetRoot(IDCompositionVisual* visual) override {
    enter();
    Lock lock(globals().mutex);
    Visual* made = nullptr;
    if (visual) {
      made = visualOf(visual);
      if (!made) return E_INVALIDARG;
      if (made->rootOf && made->rootOf != this) return E_INVALIDARG;
    }
    if (root) root->rootOf = nullptr;
    root = made;
    if (made) made->rootOf = this;
    return S_OK;
  }

  Device* device;
  HWND window;
  bool topmost;
  Visual* root = nullptr;
  int committedRoot = 0;  // the visual's id, 0: none
  bool committed = false;
  LONG_PTR exStyleAtCommit = 0;

 protected:
  // The window's layer is free again and the root visual may be used elsewhere.
  void lastReleased() override {
    if (root) root->rootOf = nullptr;
  }
};

class Device final : public IDCompositionDesktopDevice, public Object {
 public:
  explicit Device(bool renderingDevice_) : Object("IDCompositionDesktopDevice"), renderingDevice(renderingDevice_) {
    Lock lock(globals().mutex);
    globals().devices.push_back(this);
  }
  COMPOSITION_REFS
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    enter();
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, __uuidof(IDCompositionDevice2)) ||
        IsEqualIID(iid, __uuidof(IDCompositionDesktopDevice))) {
      *out = static_cast<IDCompositionDesktopDevice*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }

  // Every change made since the last Commit takes effect at once: what is shown
  // is what was committed.
  HRESULT STDMETHODCALLTYPE Commit() override {
    enter();
    Lock lock(globals().mutex);
    ++commits;
    for (auto* t : globals().targets) {
      if (t->device != this || t->released()) continue;
      t->committedRoot = t->root ? t->root->id() : 0;
      t->committed = true;
      t->exStyleAtCommit = IsWindow(t->window) ? GetWindowLongPtrW(t->window, GWL_EXSTYLE) : 0;
    }
    for (auto* v : globals().visuals) {
      if (v->device == this) v->committedWebView = v->webView;
    }
    return S_OK;
  }
  // Commits here are composed at once: nothing to wait for.
  HRESULT STDMETHODCALLTYPE WaitForCommitCompletion() override {
    enter();
    return S_OK;
  }
  COMPOSITION_STUB(IDCompositionDevice2, GetFrameStatistics, "", (DCOMPOSITION_FRAME_STATISTICS*))
  HRESULT STDMETHODCALLTYPE CreateVisual(IDCompositionVisual2** out) override {
    enter();
    if (!out) return E_POINTER;
    return give<IDCompositionVisual2>(new Visual(this), out);
  }
  COMPOSITION_STUB(IDCompositionDevice2, CreateSurfaceFactory, "", (IUnknown*, IDCompositionSurfaceFactory**))
  // Documented: a device made without a rendering device cannot make surfaces.
  HRESULT STDMETHODCALLTYPE CreateSurface(UINT, UINT, DXGI_FORMAT, DXGI_ALPHA_MODE,
                                          IDCompositionSurface** out) override {
    if (!renderingDevice) return noSurface(out);
    return unimplemented("IDCompositionDevice2::CreateSurface");
  }
  HRESULT STDMETHODCALLTYPE CreateVirtualSurface(UINT, UINT, DXGI_FORMAT, DXGI_ALPHA_MODE,
                                                 IDCompositionVirtualSurface** out) override {
    if (!renderingDevice) return noSurface(out);
    return unimplemented("IDCompositionDevice2::CreateVirtualSurface");
  }
  COMPOSITION_STUB(IDCompositionDevice2, CreateTranslateTransform, "", (IDCompositionTranslateTransform**))
  COMPOSITION_STUB(IDCompositionDevice2, CreateScaleTransform, "", (IDCompositionScaleTransform**))
  COMPOSITION_STUB(IDCompositionDevice2, CreateRotateTransform, "", (IDCompositionRotateTransform**))
  COMPOSITION_STUB(IDCompositionDevice2, CreateSkewTransform, "", (IDCompositionSkewTransform**))
  COMPOSITION_STUB(IDCompositionDevice2, CreateMatrixTransform, "", (IDCompositionMatrixTransform**))
  COMPOSITION_STUB(IDCompositionDevice2, CreateTransformGroup, "",
                   (IDCompositionTransform**, UINT, IDCompositionTransform**))
  COMPOSITION_STUB(IDCompositionDevice2, CreateTranslateTransform3D, "", (IDCompositionTranslateTransform3D**))
  COMPOSITION_STUB(IDCompositionDevice2, CreateScaleTransform3D, "", (IDCompositionScaleTransform3D**))
  COMPOSITION_STUB(IDCompositionDevice2, CreateRotateTransform3D, "", (IDCompositionRotateTransform3D**))
  COMPOSITION_STUB(IDCompositionDevice2, CreateMatrixTransform3D, "", (IDCompositionMatrixTransform3D**))
  COMPOSITION_STUB(IDCompositionDevice2, CreateTransform3DGroup, "",
                   (IDCompositionTransform3D**, UINT, IDCompositionTransform3D**))
  COMPOSITION_STUB(IDCompositionDevice2, CreateEffectGroup, "", (IDCompositionEffectGroup**))
  COMPOSITION_STUB(IDCompositionDevice2, CreateRectangleClip, "", (IDCompositionRectangleClip**))
  COMPOSITION_STUB(IDCompositionDevice2, CreateAnimation, "", (IDCompositionAnimation**))

  // Documented: at most one topmost and one other target per window; a
  // target's destruction frees its layer.
  HRESULT STDMETHODCALLTYPE CreateTargetForHwnd(HWND window, BOOL topmost, IDCompositionTarget** out) override {
    enter();
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!window || !IsWindow(window)) return E_INVALIDARG;
    Lock lock(globals().mutex);
    for (const auto* t : globals().targets) {
      if (t->window == window && t->topmost == (topmost != FALSE) && !t->released()) return kWindowAlreadyComposed;
    }
    return give<IDCompositionTarget>(new Target(this, window, topmost != FALSE), out);
  }
  COMPOSITION_STUB(IDCompositionDesktopDevice, CreateSurfaceFromHandle, "", (HANDLE, IUnknown**))
  COMPOSITION_STUB(IDCompositionDesktopDevice, CreateSurfaceFromHwnd, "", (HWND, IUnknown**))

  bool renderingDevice;
  int commits = 0;

 private:
  template <typename T>
  HRESULT noSurface(T** out) {
    enter();
    if (out) *out = nullptr;
    return E_INVALIDARG;
  }
};

std::string windowText(HWND window) { return std::to_string(reinterpret_cast<std::uintptr_t>(window)); }

json stateJson() {
  Lock lock(globals().mutex);
  json devices = json::array();
  for (const auto* d : globals().devices) {
    devices.push_back({{"id", d->id()},
                       {"references", d->references()},
                       {"renderingDevice", d->renderingDevice},
                       {"commits", d->commits}});
  }
  json targets = json::array();
  for (const auto* t : globals().targets) {
    targets.push_back({{"id", t->id()},
                       {"device", t->device->id()},
                       {"window", reinterpret_cast<std::uintptr_t>(t->window)},
                       {"topmost", t->topmost},
                       {"references", t->references()},
                       {"released", t->released()},
                       {"root", t->root ? json(t->root->id()) : json(nullptr)},
                       {"committedRoot", t->committed && t->committedRoot ? json(t->committedRoot) : json(nullptr)},
                       {"exStyleAtCommit", t->committed ? json(t->exStyleAtCommit) : json(nullptr)}});
  }
  json visuals = json::array();
  for (const auto* v : globals().visuals) {
    visuals.push_back({{"id", v->id()},
                       {"device", v->device->id()},
                       {"references", v->references()},
                       {"webView", v->webView ? json(v->webView) : json(nullptr)},
                       {"committedWebView", v->committedWebView ? json(v->committedWebView) : json(nullptr)}});
  }
  json referenced = json::array();
  for (const auto* o : globals().objects) {
    if (o->references() > 0) {
      referenced.push_back({{"class", o->className()}, {"id", o->id()}, {"references", o->references()}});
    }
  }
  // The targets of each window that are not released, by the window's handle.
  json windows = json::object();
  for (const auto* t : globals().targets) {
    if (!t->released()) windows[windowText(t->window)].push_back(t->id());
  }
  return {{"devices", devices},
          {"targets", targets},
          {"visuals", visuals},
          {"windows", windows},
          {"referenced", referenced},
          {"violations", globals().violations},
          {"unimplemented", globals().unimplemented}};
}

HRESULT createDevice(const char* function, IUnknown* renderingDevice, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // Documented: the rendering device, when given, is a DXGI or Direct2D device.
  if (renderingDevice) {
    IUnknown* probe = nullptr;
    if (FAILED(renderingDevice->QueryInterface(__uuidof(IDXGIDevice), reinterpret_cast<void**>(&probe))) &&
        FAILED(renderingDevice->QueryInterface(__uuidof(ID2D1Device), reinterpret_cast<void**>(&probe)))) {
      return E_INVALIDARG;
    }
    probe->Release();
  }
  if (IsEqualIID(iid, __uuidof(IDCompositionDevice)) || IsEqualIID(iid, __uuidof(IDCompositionDevice3))) {
    unimplementedName(
        std::string(function) + " for " +
        (IsEqualIID(iid, __uuidof(IDCompositionDevice)) ? "IDCompositionDevice" : "IDCompositionDevice3"));
    return E_NOTIMPL;
  }
  if (!IsEqualIID(iid, __uuidof(IDCompositionDevice2)) && !IsEqualIID(iid, __uuidof(IDCompositionDesktopDevice))) {
    return E_NOINTERFACE;
  }
  auto* device = new Device(renderingDevice != nullptr);
  device->AddRef();
  *out = static_cast<IDCompositionDesktopDevice*>(device);
  return S_OK;
}

HRESULT unimplementedExport(const char* function) {
  unimplementedName(function);
  return E_NOTIMPL;
}

}  // namespace

extern "C" {

__declspec(dllexport) HRESULT STDAPICALLTYPE DCompositionCreateDevice(IDXGIDevice*, REFIID, void** out) {
  if (out) *out = nullptr;
  return unimplementedExport("DCompositionCreateDevice");
}

__declspec(dllexport) HRESULT STDAPICALLTYPE
    DCompositionCreateDevice2(IUnknown* renderingDevice, REFIID iid, void** out) {
  return createDevice("DCompositionCreateDevice2", renderingDevice, iid, out);
}

__declspec(dllexport) HRESULT STDAPICALLTYPE
    DCompositionCreateDevice3(IUnknown* renderingDevice, REFIID iid, void** out) {
  return createDevice("DCompositionCreateDevice3", renderingDevice, iid, out);
}

__declspec(dllexport) HRESULT STDAPICALLTYPE
    DCompositionCreateSurfaceHandle(DWORD, SECURITY_ATTRIBUTES*, HANDLE* handle) {
  if (handle) *handle = nullptr;
  return unimplementedExport("DCompositionCreateSurfaceHandle");
}

__declspec(dllexport) HRESULT STDAPICALLTYPE DCompositionAttachMouseWheelToHwnd(IDCompositionVisual*, HWND, BOOL) {
  return unimplementedExport("DCompositionAttachMouseWheelToHwnd");
}

__declspec(dllexport) HRESULT STDAPICALLTYPE DCompositionAttachMouseDragToHwnd(IDCompositionVisual*, HWND, BOOL) {
  return unimplementedExport("DCompositionAttachMouseDragToHwnd");
}

__declspec(dllexport) std::size_t __cdecl QorvaneCompositionState(char* out, std::size_t capacity) {
  std::string text;
  try {
    text = stateJson().dump(-1, ' ', false, json::error_handler_t::replace);
  } catch (...) {
    text = "{}";
  }
  if (out && text.size() <= capacity) std::copy(text.begin(), text.end(), out);
  return text.size();
}

__declspec(dllexport) int __cdecl QorvaneCompositionConnect(IUnknown* visual, int view) {
  if (!visual) return 0;
  IDCompositionVisual* asked = nullptr;
  if (FAILED(visual->QueryInterface(__uuidof(IDCompositionVisual), reinterpret_cast<void**>(&asked)))) return 0;
  Visual* found = visualOf(asked);
  asked->Release();
  if (!found) return 0;
  Lock lock(globals().mutex);
  found->webView = view;
  return found->id();
}

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    // Its objects live until the process ends, whatever FreeLibrary the program
    // calls: their state is read then.
    HMODULE self = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                       reinterpret_cast<LPCWSTR>(&DllMain), &self);
  }
  return TRUE;
}

}  // extern "C"
