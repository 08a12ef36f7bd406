// The Talvo package reader and mapping over a package folder made from the
// input (see tree.hpp).
#include "fuzz.hpp"
#include "talvo/handler.hpp"
#include "tree.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string root = zzfuzz::ScratchFolder() + "/package";
  zzfuzz::WriteTree(zzfuzz::Text(data, size), root);
  (void)zuziradi::talvo::Handler().ConvertToServicePack(root);
  return 0;
}
