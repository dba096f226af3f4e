// The backend server executable.
#include <cstdio>

int main() {
  std::printf("korvel-server: not built yet\n");
  return 1;
}
