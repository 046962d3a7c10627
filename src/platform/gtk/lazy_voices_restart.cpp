#include "lazy_voices_restart.h"

#include <glib.h>
#include <link.h>
#include <unistd.h>

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "gobject_ptr.h"
#include "lazy_voices.h"
#include "lazy_voices_config.h"
#include "own_paths.h"

namespace qorvane::gtk {
namespace {

constexpr const char* kSearchPath = "LD_LIBRARY_PATH";
// GStreamer's list of plugins, which it keeps per user and shares among
// programs: a plugin that links a speech library and fails to load beside the
// stand-ins would be written there as broken for every program. The program
// keeps a list of its own instead.
constexpr const char* kGstRegistry = "GST_REGISTRY_1_0";
// A stand-in always built; its presence tells a folder of stand-ins.
constexpr const char* kProbeStub = "libflite_cmu_us_awb.so.1";

// The loaded libraries that the stand-ins were made for: file name and build ID.
using Loaded = std::vector<std::pair<std::string, std::string>>;

int readBuildId(dl_phdr_info* info, size_t /*size*/, void* data) {
  const std::string_view name = info->dlpi_name != nullptr ? info->dlpi_name : "";
  const std::string_view base = name.substr(name.rfind('/') + 1);  // npos + 1 == 0
  bool wanted = false;
  for (const lazy_voices::LibraryBuild& made : lazy_voices_config::kMadeFor) wanted = wanted || made.library == base;
  if (!wanted) return 0;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& header = info->dlpi_phdr[i];
    if (header.p_type != PT_NOTE) continue;
    const auto* bytes = reinterpret_cast<const unsigned char*>(info->dlpi_addr + header.p_vaddr);
    if (auto id = lazy_voices::gnuBuildId(std::span(bytes, header.p_memsz), header.p_align)) {
      static_cast<Loaded*>(data)->emplace_back(base, std::move(*id));
      break;
    }
  }
  return 0;
}

std::string directoryOf(const std::string& path) { return GCharPtr(g_path_get_dirname(path.c_str())).get(); }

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
  if (lazy_voices_config::kMadeFor.empty()) return;
  const char* current = g_getenv(kSearchPath);
  // Started again from its own file by its path, the program keeps its process name.
  const std::string program = ownExecutable();
  const std::string stubDir = stubDirectory(program);
  Loaded loaded;
  dl_iterate_phdr(readBuildId, &loaded);
  std::vector<lazy_voices::LibraryBuild> running;
  for (const auto& [library, id] : loaded) running.push_back({library, id});
  lazy_voices::Situation found;
  found.stubDir = stubDir;
  found.madeFor = lazy_voices_config::kMadeFor;
  found.runningWith = running;
  found.realVoicesPresent = realVoicesPresent();
  found.searchPath = current != nullptr ? current : "";
  const std::optional<std::string> path = lazy_voices::searchPathToRestartWith(found);
  if (!path) return;

  // The new environment is a copy: this process's own is left as it is (a
  // library may already have started a thread that reads it).
  gchar** environment = g_get_environ();
  if (g_environ_getenv(environment, kGstRegistry) == nullptr) {
    const std::string registry = cacheDirectory() + "/gstreamer-registry.bin";
    environment = g_environ_setenv(environment, kGstRegistry, registry.c_str(), TRUE);
  }
  environment = g_environ_setenv(environment, kSearchPath, path->c_str(), TRUE);
  execve(program.c_str(), argv, environment);
  // Not started again: go on as started.
  g_strfreev(environment);
}

}  // namespace qorvane::gtk
