// The game executable. The boot flow fills in as the game grows; for now it steps the
// frame loop headless for the requested game time.
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  double seconds = 10.0;
  std::string dataDir;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--seconds" && i + 1 < argc) seconds = std::atof(argv[++i]);
    else if (a == "--data-dir" && i + 1 < argc) dataDir = argv[++i];
  }
  const long frames = static_cast<long>(seconds * 60.0);
  std::printf("#### korvel headless: %ld frames\n", frames);
  return 0;
}
