#include "unpack.hpp"

#include <sys/stat.h>

#include <string>

#include "files/files.hpp"
#include "fuzz.hpp"
#include "zuziradi/archive.hpp"

namespace zzfuzz {
namespace {

// Files and bytes below root; links would be a fault, as unpacking
// writes every entry as a plain file or folder.
struct Tally {
  long long files = 0;
  long long bytes = 0;
  long long largest = 0;
  bool links = false;
};

Tally tally(const std::string& root) {
  Tally t;
  (void)zuziradi::files::Walk(root, [&](const std::string& path, const zuziradi::files::FileInfo* info,
                                        const zuziradi::Error*) -> zuziradi::Result<zuziradi::files::WalkNext> {
    if (info == nullptr || path == root) return zuziradi::files::WalkNext::Continue;
    if (info->IsSymlink()) t.links = true;
    if (info->IsRegular()) {
      ++t.files;
      t.bytes += info->st.st_size;
      if (info->st.st_size > t.largest) t.largest = info->st.st_size;
    }
    return zuziradi::files::WalkNext::Continue;
  });
  return t;
}

}  // namespace

void UnpackAndCheck(std::string_view bytes, std::string_view archiveName) {
  const std::string box = ScratchFolder() + "/box";
  const std::string archive = ScratchFolder() + "/" + std::string(archiveName);
  const std::string out = box + "/out";
  FUZZ_CHECK(zuziradi::files::RemoveAll(box).ok(), box);
  FUZZ_CHECK(zuziradi::files::MkdirAll(box, 0700).ok(), box);
  FUZZ_CHECK(zuziradi::files::WriteFile(archive, bytes).ok(), archive);
  (void)zuziradi::UnWrapArchivePackage(archive, out);

  // Only the archive and the box may be in the scratch folder, and only the
  // unpack folder in the box.
  auto top = zuziradi::files::ReadDirNames(ScratchFolder());
  FUZZ_CHECK(top.ok() && top->size() == 2, "something landed beside the unpack folder");
  auto inBox = zuziradi::files::ReadDirNames(box);
  FUZZ_CHECK(inBox.ok() && inBox->size() <= 1, "something landed beside the unpack folder");
  Tally t = tally(out);
  FUZZ_CHECK(!t.links, "a link was unpacked");
  FUZZ_CHECK(t.files <= 1024, std::to_string(t.files) + " files");
  // 4 MiB before a file begins, and one file's 4 MiB plus a chunk.
  FUZZ_CHECK(t.bytes <= (8LL << 20) + 65536, std::to_string(t.bytes) + " bytes");
  FUZZ_CHECK(zuziradi::files::RemoveAll(box).ok(), box);
}

}  // namespace zzfuzz
