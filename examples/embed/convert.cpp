// Converts a package into a Talvo package in process, and tells a chart that
// Helm's linter refuses apart from other failures by the error's kind.
#include <iostream>

#include "zuziradi/zuziradi.hpp"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: convert-package INPUT OUTPUT\n";
    return 2;
  }
  zuziradi::RegisterDefaultHandlers();
  const zuziradi::Status converted = zuziradi::Convert(argv[1], argv[2]);
  if (converted.ok()) {
    std::cout << "converted " << argv[1] << " into " << argv[2] << "\n";
    return 0;
  }
  const zuziradi::Error& error = converted.error();
  if (zuziradi::Is(error, zuziradi::errors::Lint)) std::cout << "the chart needs fixing first:\n";
  std::cout << error.message() << "\n";
  return 1;
}
