// Finding and checking a chart's logo file.
#include "helm_package/logo.hpp"

#include "codec/base64.hpp"
#include "common/common.hpp"
#include "files/files.hpp"
#include "gostd/path.hpp"
#include "gostd/regexp.hpp"
#include "helm_package/handler.hpp"
#include "sniff/sniff.hpp"

namespace zuziradi::helm {

bool isLogoName(std::string_view name) {
  static const gostd::regexp::Regexp pattern =
      gostd::regexp::Regexp::MustCompile(R"(^logo\.(jpg|jpeg|png|svg|JPG|JPEG|PNG|SVG)$)");
  return pattern.MatchString(name);
}

std::string acceptedLogoType(std::string_view name, std::string_view data) {
  // Everything after "logo": the extension with its point.
  const std::string_view expected = sniff::TypeByExtension(name.substr(std::min<std::size_t>(4, name.size())));
  // Sniffing calls an SVG document text or XML, so SVG is recognised apart.
  const std::string detected = common::IsSVG(data) ? "image/svg+xml" : sniff::DetectContentType(data);
  if (detected != expected || !detected.starts_with("image/")) return std::string();
  return detected;
}

Status helmLoader::getLogoData(const std::string& path) {
  auto names = files::ReadDirNames(path);
  if (!names.ok()) return Error("error reading directory " + path);
  for (const std::string& name : *names) {
    if (!isLogoName(name)) continue;
    auto data = files::ReadFile(gostd::path::Join({path, name}));
    if (!data.ok()) return Wrap("error reading file " + name, data.error());
    std::string type = acceptedLogoType(name, *data);
    if (type.empty()) continue;
    logo.MediaType = std::move(type);
    logo.Data = codec::base64Encode(*data);
    return Ok();
  }
  return Ok();
}

}  // namespace zuziradi::helm
