// The folder that an archive is unpacked into. Folders and files are made
// below it one path element at a time, relative to open folder descriptors,
// and symbolic links that already exist below it are never followed, so no
// entry can reach outside the folder. The folder itself is made (with its
// missing parents) when the first folder or file inside it is made.
#pragma once

#include <string>
#include <string_view>

#include "files/files.hpp"
#include "gostd/path.hpp"
#include "zuziradi/error.hpp"

namespace zuziradi::archive {

class TargetFolder {
 public:
  // root: an absolute, cleaned path.
  explicit TargetFolder(std::string root);

  const std::string& root() const { return root_; }
  // Whether a cleaned absolute path is the root or lies inside it.
  bool Contains(std::string_view path) const;
  // Makes the folder at path (inside the root) and its missing parents,
  // with permission 0777 before the file-creation mask.
  Status MakeFolders(std::string_view path);
  // Makes the parent folders of path, then opens the file for writing,
  // created with permission 0600 if absent and emptied if present.
  Result<files::UniqueFd> CreateFile(std::string_view path);

 private:
  Status OpenRoot();
  Result<files::UniqueFd> OpenFolder(std::string_view path);

  std::string root_;
  files::UniqueFd rootFd_;
};

}  // namespace zuziradi::archive
