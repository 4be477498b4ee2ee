// VenduleViewer: plays a packaged e-learning title.
#include <cstdio>

int main(int argc, char** argv) {
  std::fprintf(stderr, "VenduleViewer cannot open titles yet%s%s\n", argc > 1 ? ": " : "", argc > 1 ? argv[1] : "");
  return 1;
}
