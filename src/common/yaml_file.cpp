// Writing a record as a YAML file.
#include "common/common.hpp"
#include "files/files.hpp"
#include "gostd/path.hpp"

namespace zuziradi::common::detail {

// A failed conversion returns before the disk is touched, so no folder or file is left behind by
// it. The folder comes before the file because opening a file does not create its parents.
Status writeYamlText(const Result<std::string>& yaml, std::string_view outputFilePath) {
  if (!yaml.ok()) return Wrap("error converting struct to yaml", yaml.error());
  std::string path(outputFilePath);
  if (auto made = files::MkdirAll(gostd::path::Dir(path), files::kDocumentFolderMode); !made.ok()) {
    return Wrap("error creating path", made.error(), " ");
  }
  if (auto written = files::WriteFile(path, *yaml); !written.ok()) {
    return Wrap("unable to write data into file " + path, written.error());
  }
  return Ok();
}

}  // namespace zuziradi::common::detail
