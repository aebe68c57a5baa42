#include <cstdio>

int main() {
  std::puts("qor");
  return 0;
}
