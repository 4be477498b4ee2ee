// ResultSender: submits the stored results that could not be sent.
#include <cstdio>

int main() {
  std::fprintf(stderr, "ResultSender cannot submit stored results yet\n");
  return 1;
}
