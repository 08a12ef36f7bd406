// Splitting list-valued annotations.
#include "common/common.hpp"
#include "gostd/strings.hpp"

namespace zuziradi::common {

List<std::string> AttributesFromAnnotation(const Map<std::string>& annotations, std::string_view k) {
  List<std::string> out = List<std::string>::Empty();
  const std::string* value = annotations.find(k);
  if (!value) return out;
  std::string_view rest = *value;
  while (true) {
    auto comma = rest.find(',');
    // Without a further comma `comma` is npos and substr takes the whole rest, so the last piece
    // is added before the loop ends. "a, ,b" gives "a", "", "b"; an empty value gives one empty
    // piece.
    out.push_back(std::string(gostd::strings::TrimSpace(rest.substr(0, comma))));
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return out;
}

}  // namespace zuziradi::common
