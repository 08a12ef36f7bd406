// Reads a package folder with the shipped handlers and prints its JSON form,
// or the reason it could not be read.
#include <iostream>

#include "zuziradi/zuziradi.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: recognize PACKAGE_FOLDER\n";
    return 2;
  }
  zuziradi::RegisterDefaultHandlers();
  auto pack = zuziradi::ConvertToServicePack(argv[1]);
  if (!pack.ok()) {
    std::cout << pack.error().message() << "\n";
    return 1;
  }
  auto json = zuziradi::ToJson(*pack);
  if (!json.ok()) {
    std::cerr << json.error().message() << "\n";
    return 1;
  }
  std::cout << *json << "\n";
  return 0;
}
