// The screenshot key's file names, on every host.
#include "host/screenshot_place.hpp"

#include <cstdio>

namespace pc::host {

std::string ScreenshotBaseName(const std::tm& local) {
  char name[64];
  std::snprintf(name, sizeof name, "zirkovan-%04d%02d%02d-%02d%02d%02d", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  return name;
}

}  // namespace pc::host
