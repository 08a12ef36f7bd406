// The Operator bundle loader and mapping over a bundle folder made from the
// input (see tree.hpp).
#include "fuzz.hpp"
#include "operator/handler.hpp"
#include "tree.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string root = zzfuzz::ScratchFolder() + "/bundle";
  zzfuzz::WriteTree(zzfuzz::Text(data, size), root);
  (void)zuziradi::operator_::Handler().ConvertToServicePack(root);
  return 0;
}
