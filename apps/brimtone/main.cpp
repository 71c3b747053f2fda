// Placeholder until the dialog lands.
#include <cstdio>

int main() {
  std::puts("Brimtone: the dialog is not built yet.");
  return 0;
}
