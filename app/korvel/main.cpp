// The game executable. The boot flow fills in as the game grows; for now it runs the frame loop
// headless for the requested game time.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"
#include "engine/data/json.h"
#include "engine/platform/platform.h"
#include "engine/render/render.h"
#include "engine/ui/ui_systems.h"
#include "engine/world/world_systems.h"
#include "save/savegame.h"

namespace {

struct Options {
  bool headless = false;
  double seconds = 10.0;
  long frames = -1;
  std::string dataDir;
  std::string backend;
  std::string screenshot;
  bool state = false;
  bool window = false;
};

void Usage() {
  std::fprintf(stderr,
               "usage: korvel [--headless] [--seconds N] [--data-dir DIR] [--backend URL] [--state]\n"
               "              [--window] [--screenshot FILE] [--frames N]\n");
}

bool ParseNumber(const char* text, double& out) {
  char* end = nullptr;
  const double v = std::strtod(text, &end);
  if (end == text || *end != '\0' || !std::isfinite(v) || v < 0) return false;
  out = v;
  return true;
}

// Returns false on a malformed command line.
bool Parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&](const char*& out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    const char* v = nullptr;
    if (a == "--headless") {
      o.headless = true;
    } else if (a == "--state") {
      o.state = true;
    } else if (a == "--window") {
      o.window = true;
    } else if (a == "--seconds") {
      if (!value(v) || !ParseNumber(v, o.seconds)) return false;
    } else if (a == "--frames") {
      double n = 0;
      if (!value(v) || !ParseNumber(v, n)) return false;
      o.frames = static_cast<long>(n);
    } else if (a == "--data-dir") {
      if (!value(v)) return false;
      o.dataDir = v;
    } else if (a == "--backend") {
      if (!value(v)) return false;
      o.backend = v;
    } else if (a == "--screenshot") {
      if (!value(v)) return false;
      o.screenshot = v;
    } else {
      std::fprintf(stderr, "unknown option: %s\n", a.c_str());
      return false;
    }
  }
  return true;
}

std::string DefaultDataDir() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg != '\0') {
    return std::string(xdg) + "/korvel";
  }
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    return std::string(home) + "/.local/share/korvel";
  }
  return "korvel-data";
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!Parse(argc, argv, o)) {
    Usage();
    return 2;
  }
  if (o.dataDir.empty()) o.dataDir = DefaultDataDir();
  std::error_code ec;
  std::filesystem::create_directories(o.dataDir, ec);
  if (ec) {
    engine::Log::Error("#### Cannot create the data folder " + o.dataDir + ": " + ec.message());
    return 1;
  }

  engine::Runtime runtime;
  engine::LocalPlatformConfig platformConfig;
  platformConfig.dataFolder = o.dataDir;
  platformConfig.adClock = [] { return engine::Time::realtimeSinceStartup(); };
  engine::LocalPlatform platform(std::move(platformConfig));
  engine::ScopedPlatform installed(platform.services());
  engine::WorldSystems world(runtime);
  engine::UiSystems ui(runtime);
  // HTTP completions and the simulated services answer on the main thread, once per frame.
  engine::Subscription pump = runtime.AddFrameHook(engine::FramePhase::PreUpdate, [&platform] { platform.Pump(); });

  const bool useWindow = o.window || (!o.headless && engine::render::DisplayAvailable());
  int rc = engine::render::kRunOk;
  if (useWindow) {
    engine::render::WindowOptions w;
    w.frames = o.frames;
    w.screenshotPath = o.screenshot;
    rc = engine::render::RunWindow(runtime, w);
  } else {
    // Fixed frames: the run takes as long as the machine needs, the game sees steady 1/60 s steps.
    engine::render::HeadlessOptions h;
    h.frames = o.frames > 0 ? o.frames : static_cast<long>(std::llround(o.seconds * 60.0));
    h.screenshotPath = o.screenshot;
    rc = engine::render::RunHeadless(runtime, h);
  }

  char line[160];
  std::snprintf(line, sizeof line, "#### korvel %s: %ld frames, %.2f s of game time", useWindow ? "window" : "headless",
                static_cast<long>(engine::Time::frameCount()), engine::Time::timeAsDouble());
  engine::Log::Info(line);

  if (o.state) {
    // The game state as the save holds it; empty until a planet has been booted.
    const auto& save = korvel::Savegame::Data;
    engine::Json state = engine::Json::object();
    state["planet"] = save.PlanetScene ? engine::Json(*save.PlanetScene) : engine::Json();
    state["frames"] = engine::Time::frameCount();
    state["gameSeconds"] = engine::Time::timeAsDouble();
    state["bases"] = save.Bases ? engine::WriteJson(*save.Bases) : engine::Json::object();
    state["wallet"] = save.Wallet ? engine::WriteJson(*save.Wallet) : engine::Json::object();
    state["counters"] = save.Progress ? engine::WriteJson(*save.Progress) : engine::Json::object();
    std::printf("%s\n", engine::DumpJson(state).c_str());
  }
  return rc;
}
