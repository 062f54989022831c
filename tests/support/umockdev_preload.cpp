#include "umockdev_preload.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {
constexpr const char* preload_library = "libumockdev-preload.so.0";
}

bool umockdev_preloaded() {
  const char* preload = std::getenv("LD_PRELOAD");
  return preload && std::strstr(preload, "libumockdev-preload");
}

void add_umockdev_preload() {
  if (!umockdev_preloaded()) {
    const char* before = std::getenv("LD_PRELOAD");
    const std::string preload =
        before && *before ? std::string(before) + ":" + preload_library : preload_library;
    setenv("LD_PRELOAD", preload.c_str(), 1);
  }
  const char* asan = std::getenv("ASAN_OPTIONS");
  std::string options = asan ? asan : "";
  if (options.find("verify_asan_link_order") == std::string::npos)
    setenv("ASAN_OPTIONS",
           (options + (options.empty() ? "" : ":") + "verify_asan_link_order=0").c_str(), 1);
}
