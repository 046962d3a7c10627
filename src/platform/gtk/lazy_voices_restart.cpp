#include "lazy_voices_restart.h"

#include <glib.h>
#include <link.h>
#include <unistd.h>

#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app_info.h"
#include "lazy_voices.h"
#include "lazy_voices_config.h"

namespace qorvane::gtk {
namespace {

constexpr const char* kSearchPath = "LD_LIBRARY_PATH";
// GStreamer's list of plugins, which it keeps per user and shares among
// programs: a plugin that links a speech library and fails to load beside the
// stand-ins would be written there as broken for every program. The program
// keeps a list of its own instead.
constexpr const char* kGstRegistry = "GST_REGISTRY_1_0";
constexpr std::string_view kWebKitLibrary = "libwebkit2gtk-4.1.so.0";
// A stand-in always built; its presence tells a folder of stand-ins.
constexpr const char* kProbeStub = "libflite_cmu_us_awb.so.1";

struct Search {
  std::optional<std::string> id;
};

int readBuildId(dl_phdr_info* info, size_t /*size*/, void* data) {
  const std::string_view name = info->dlpi_name != nullptr ? info->dlpi_name : "";
  const std::size_t slash = name.rfind('/');
  const std::string_view base = slash == std::string_view::npos ? name : name.substr(slash + 1);
  if (!base.starts_with(kWebKitLibrary)) return 0;
  auto* search = static_cast<Search*>(data);
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& header = info->dlpi_phdr[i];
    if (header.p_type != PT_NOTE) continue;
    const auto* bytes = reinterpret_cast<const unsigned char*>(info->dlpi_addr + header.p_vaddr);
    search->id = lazy_voices::gnuBuildId(std::span(bytes, header.p_memsz), header.p_align);
    if (search->id) break;
  }
  return 1;  // the engine library was found: stop
}

std::optional<std::string> runningWebKitBuildId() {
  Search search;
  dl_iterate_phdr(readBuildId, &search);
  return search.id;
}

std::string directoryOf(const std::string& path) {
  gchar* dir = g_path_get_dirname(path.c_str());
  std::string out(dir);
  g_free(dir);
  return out;
}

// The program's own file, by its path: started again from there, it keeps its
// process name.
std::string programFile() {
  gchar* self = g_file_read_link("/proc/self/exe", nullptr);
  const std::string path = self != nullptr ? self : "";
  g_free(self);
  return path;
}

// The stand-ins beside the program in its build folder, else the installed
// ones (bin/qorvane and lib/qorvane/lazy-voices under one prefix).
std::string stubDirectory(const std::string& program) {
  const auto holdsStubs = [](const std::string& dir) {
    return g_file_test((dir + "/" + kProbeStub).c_str(), G_FILE_TEST_IS_REGULAR);
  };
  if (program.empty()) return "";
  const std::string programDir = directoryOf(program);
  const std::string built = programDir + "/lazy-voices";
  if (built == lazy_voices_config::kBuildDir && holdsStubs(built)) return built;
  const std::string prefix = directoryOf(programDir);
  const std::string installed = (prefix == "/" ? "" : prefix) + "/" + std::string(lazy_voices_config::kInstalledDir);
  return holdsStubs(installed) ? installed : "";
}

bool realVoicesPresent() {
  for (const char* voice : lazy_voices_config::kRealVoices)
    if (voice[0] == '\0' || !g_file_test(voice, G_FILE_TEST_IS_REGULAR)) return false;
  return true;
}

}  // namespace

void restartWithLazyVoices(char** argv) {
  if (lazy_voices_config::kWebKitBuildId.empty()) return;
  const char* current = g_getenv(kSearchPath);
  const std::string currentPath = current != nullptr ? current : "";
  const std::string program = programFile();
  const std::string stubDir = stubDirectory(program);
  const std::optional<std::string> running = runningWebKitBuildId();
  lazy_voices::Situation found;
  found.stubDir = stubDir;
  found.madeFor = lazy_voices_config::kWebKitBuildId;
  if (running) found.runningWith = *running;
  found.realVoicesPresent = realVoicesPresent();
  found.searchPath = currentPath;
  const std::optional<std::string> path = lazy_voices::searchPathToRestartWith(found);
  if (!path) return;

  const bool ownRegistry = g_getenv(kGstRegistry) == nullptr;
  if (ownRegistry) {
    const std::string registry =
        std::string(g_get_user_cache_dir()) + "/" + std::string(kDataDirName) + "/gstreamer-registry.bin";
    g_setenv(kGstRegistry, registry.c_str(), TRUE);
  }
  g_setenv(kSearchPath, path->c_str(), TRUE);
  execv(program.c_str(), argv);
  // Not started again: go on as before, with the environment as it was.
  if (current != nullptr) {
    g_setenv(kSearchPath, currentPath.c_str(), TRUE);
  } else {
    g_unsetenv(kSearchPath);
  }
  if (ownRegistry) g_unsetenv(kGstRegistry);
}

}  // namespace qorvane::gtk
