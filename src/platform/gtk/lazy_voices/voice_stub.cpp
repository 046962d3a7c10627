// A stand-in for one of the speech synthesiser's libraries, under that
// library's name. Built with QORVANE_VOICE_REGISTER, it stands for a voice: the
// voice's register function loads the real library the first time it is
// called and passes the call on. Without it, it stands for a library the
// engine loads but never calls, and holds nothing.
#ifdef QORVANE_VOICE_REGISTER
#include <dlfcn.h>

#define QORVANE_STR2(x) #x
#define QORVANE_STR(x) QORVANE_STR2(x)

extern "C" __attribute__((visibility("default"))) void* QORVANE_VOICE_REGISTER(const char* voxdir) {
  using Register = void* (*)(const char*);
  // By its full path: its name alone would find this stand-in. The handle is
  // kept for the life of the process, as the voice the call returns lives in it.
  static void* const real = dlopen(QORVANE_VOICE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  if (real == nullptr) return nullptr;
  auto registerVoice = reinterpret_cast<Register>(dlsym(real, QORVANE_STR(QORVANE_VOICE_REGISTER)));
  return registerVoice != nullptr ? registerVoice(voxdir) : nullptr;
}
#endif
