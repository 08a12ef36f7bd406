// Loading a chart folder: a depth-first walk in byte order that follows
// symbolic links, filtered by the root's .helmignore.
#include <sys/stat.h>

#include <unistd.h>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <utility>

#include "files/files.hpp"
#include "gostd/path.hpp"
#include "helm/ignore.hpp"
#include "helm/loader_internal.hpp"

namespace zuziradi::helm {
namespace {

// filepath.EvalSymlinks: the path with every link resolved.
Result<std::string> EvalSymlinks(const std::string& path) {
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved) != nullptr) return std::string(resolved);
  int err = errno;
  if (err == ELOOP) return Error("EvalSymlinks: too many links");
  // Name the target that could not be looked at, as Go's walk of the link
  // chain does for the common case of a link to a missing file.
  char target[PATH_MAX];
  ssize_t n = ::readlink(path.c_str(), target, sizeof target - 1);
  if (n < 0) return files::PathError("lstat", path, err);
  std::string text(target, static_cast<std::size_t>(n));
  std::string where =
      gostd::path::IsAbs(text) ? gostd::path::Clean(text) : gostd::path::Join({gostd::path::Dir(path), text});
  return files::PathError("lstat", where, err);
}

// The walk of one load. Folders reached through links are tracked by
// device and inode while they are being walked, so that a link back to a
// folder above it ends the load instead of walking forever.
class DirWalker {
 public:
  DirWalker(std::string top, const IgnoreRules& rules, LoadContext& ctx)
      : top_(std::move(top)), rules_(rules), ctx_(ctx) {}

  Status Walk() {
    struct stat st;
    std::string root = top_ + "/";
    if (::lstat(root.c_str(), &st) != 0) return Ok();  // nothing to load: Chart.yaml will be missing
    Result<bool> walked = Visit(root, st);
    if (!walked.ok()) return walked.error();
    return Ok();
  }

  std::vector<File>& files() { return files_; }

 private:
  // true asks to skip the folder just visited.
  Result<bool> Visit(const std::string& path, struct stat st) {
    if (S_ISLNK(st.st_mode)) {
      auto resolved = EvalSymlinks(path);
      if (!resolved.ok()) return Wrap("error evaluating symlink " + path, resolved.error());
      ctx_.Warn("found symbolic link in path: " + path + " resolves to " + *resolved +
                ". Contents of linked file included and used");
      if (::lstat(resolved->c_str(), &st) != 0) return files::PathError("lstat", *resolved, errno);
      auto inner = Visit(path, st);
      if (!inner.ok()) return inner;
      return false;  // a skipped linked folder is not the caller's to skip
    }
    auto next = OnEntry(path, st);
    if (!next.ok() || *next || !S_ISDIR(st.st_mode)) return next;
    std::pair<dev_t, ino_t> id{st.st_dev, st.st_ino};
    for (const auto& open : open_) {
      if (open == id) return Wrap("error evaluating symlink " + path, Error("too many levels of symbolic links"));
    }
    auto names = files::ReadDirNames(path);
    if (!names.ok()) {
      if (Relative(path).empty()) return false;
      return names.error();
    }
    open_.push_back(id);
    for (const std::string& name : *names) {
      std::string child = gostd::path::Join({path, name});
      struct stat childSt;
      if (::lstat(child.c_str(), &childSt) != 0) {
        open_.pop_back();
        return files::PathError("lstat", child, errno);
      }
      auto visited = Visit(child, childSt);
      if (!visited.ok()) {
        open_.pop_back();
        return visited;
      }
    }
    open_.pop_back();
    return false;
  }

  std::string Relative(const std::string& path) const {
    std::string_view rel = path;
    std::string prefix = top_ + "/";
    if (rel.starts_with(prefix)) rel.remove_prefix(prefix.size());
    return std::string(rel);
  }

  // One file or folder (links already resolved in st): true skips a folder.
  Result<bool> OnEntry(const std::string& path, const struct stat& st) {
    std::string name = Relative(path);
    if (name.empty()) return false;
    if (S_ISDIR(st.st_mode)) return rules_.Ignore(name, true);
    if (rules_.Ignore(name, false)) return false;
    if (!S_ISREG(st.st_mode)) {
      return Error("cannot load irregular file " + path + " as it has file mode type bits set");
    }
    auto data = files::ReadFile(path);
    if (!data.ok()) return Wrap("error reading " + name, data.error());
    files_.push_back({std::move(name), WithoutByteOrderMark(std::move(data).value())});
    return false;
  }

  std::string top_;
  const IgnoreRules& rules_;
  LoadContext& ctx_;
  std::vector<File> files_;
  std::vector<std::pair<dev_t, ino_t>> open_;
};

}  // namespace

Result<Chart> LoadDirIn(const std::string& dir, LoadContext& ctx) {
  auto top = files::Abs(dir);
  if (!top.ok()) return top.error();
  IgnoreRules rules;
  std::string ignoreFile = gostd::path::Join({*top, ".helmignore"});
  struct stat st;
  if (::stat(ignoreFile.c_str(), &st) == 0) {
    auto text = files::ReadFile(ignoreFile);
    if (!text.ok()) return text.error();
    auto parsed = IgnoreRules::Parse(*text);
    if (!parsed.ok()) return parsed.error();
    rules = std::move(parsed).value();
  }
  rules.AddDefaults();
  DirWalker walker(*top, rules, ctx);
  ZZ_TRY(walker.Walk());
  return LoadFilesIn(std::move(walker.files()), ctx);
}

Result<Chart> LoadDir(const std::string& dir, Warnings* warnings) {
  LoadContext ctx;
  ctx.warnings = warnings;
  return LoadDirIn(dir, ctx);
}

}  // namespace zuziradi::helm
