#include "convert/convert.hpp"

#include <cerrno>
#include <ctime>
#include <utility>
#include <vector>

#include "files/files.hpp"
#include "gostd/path.hpp"
#include "zuziradi/archive.hpp"
#include "zuziradi/framework.hpp"
#include "zuziradi/writer.hpp"

namespace zuziradi::convert {

std::string trimCompressionSuffix(std::string_view input) {
  for (std::string_view suffix : {".tgz", ".tar.gz", ".zip"}) {
    if (input.ends_with(suffix)) input.remove_suffix(suffix.size());
  }
  return std::string(input);
}

std::string TempSuffix(std::chrono::system_clock::time_point now) {
  using namespace std::chrono;
  const auto nanos = duration_cast<nanoseconds>(now.time_since_epoch()).count();
  std::time_t seconds = static_cast<std::time_t>(nanos / 1'000'000'000);
  long long fraction = nanos % 1'000'000'000;
  if (fraction < 0) {
    fraction += 1'000'000'000;
    --seconds;
  }
  std::tm local{};
  ::localtime_r(&seconds, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d%H%M%S", &local);
  std::string suffix = stamp;
  std::string digits = std::to_string(fraction / 10 + 100'000'000).substr(1);  // 8 digits, cut
  while (!digits.empty() && digits.back() == '0') digits.pop_back();
  if (!digits.empty()) suffix += "." + digits;
  return suffix;
}

namespace {

// The temporary folder beside the output, made on first use. It is created
// exclusively, so two runs never share one: when the name of this moment is
// taken, the next 10 ns step of the clock names it instead.
class TempFolder {
 public:
  TempFolder(std::string parent, std::chrono::system_clock::time_point now)
      : parent_(std::move(parent)), now_(now), path_(gostd::path::Join({parent_, "temp-" + TempSuffix(now_)})) {}

  const std::string& path() const { return path_; }
  bool created() const { return created_; }

  Status Create() {
    if (created_) return Ok();
    ZZ_TRY(files::MkdirAll(parent_, files::kDocumentFolderMode));
    for (int attempt = 0;; ++attempt) {
      Result<bool> made = files::MkdirExclusive(path_, files::kDocumentFolderMode);
      if (!made.ok()) return made.error();
      if (*made) break;
      if (attempt == kAttempts) return files::PathError("mkdir", path_, EEXIST);
      now_ += std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::nanoseconds(10));
      path_ = gostd::path::Join({parent_, "temp-" + TempSuffix(now_)});
    }
    created_ = true;
    return Ok();
  }

 private:
  static constexpr int kAttempts = 1000;
  std::string parent_;
  std::chrono::system_clock::time_point now_;
  std::string path_;
  bool created_ = false;
};

// A name that leads out of the folder it is joined to.
bool namesNoFolder(std::string_view name) { return name == "." || name == ".." || name == "/"; }

}  // namespace

}  // namespace zuziradi::convert

namespace zuziradi {

using convert::trimCompressionSuffix;

// The package is written into a folder inside the temporary folder and only
// put in place at the output path when it is complete (an archive renamed
// over the output, a folder moved or merged into it), so a failed run leaves
// what was at the output path as it was.
Status Convert(std::string_view inputPath, std::string_view outputPath, const ConvertOptions& options) {
  const std::string input(inputPath), output(outputPath);
  const auto readPackage = options.readPackage ? options.readPackage : [](const std::string& folder) {
    return ConvertToServicePack(folder);
  };
  const auto writePackage = options.writePackage ? options.writePackage
                                                 : [](ServicePackage pack, std::string folder) {
                                                     return ConvertServicePackToTalvoPackage(std::move(pack),
                                                                                             std::move(folder));
                                                   };
  const CompressionType inputCompressType = RecognizeCompressType(input);
  const CompressionType outputCompressType = RecognizeCompressType(output);
  const bool archiveOutput = outputCompressType != CompressionType::None;
  convert::TempFolder temp(gostd::path::Dir(output), options.now.value_or(std::chrono::system_clock::now()));

  std::string inputFolder = input;
  std::string unpackName;
  if (inputCompressType != CompressionType::None) {
    unpackName = gostd::path::Base(trimCompressionSuffix(input));
    Status unpacked = temp.Create();
    if (unpacked.ok()) unpacked = UnWrapArchivePackage(input, gostd::path::Join({temp.path(), unpackName}));
    if (!unpacked.ok()) return Wrap("error unwrapping compressed package", unpacked.error());
    const std::string unpackFolder = gostd::path::Join({temp.path(), unpackName});
    Result<std::vector<std::string>> entries = files::ReadDirNames(unpackFolder);
    if (!entries.ok()) return Wrap("error reading decompressed package", entries.error());
    if (entries->empty()) return Error(errors::EmptyArchive, "input file has no content");
    // An archive holds one top-level folder, the package; of several
    // entries the first by name is taken.
    inputFolder = gostd::path::Join({unpackFolder, entries->front()});
  }

  Result<ServicePackage> servicePack = readPackage(inputFolder);
  if (!servicePack.ok()) {
    return Wrap("error converting source package to ServicePackage struct", servicePack.error());
  }

  // An archive's entries begin with the output's name; a folder's staging
  // name is never seen. Staging moves aside from an unpacked input of the
  // same name, which it would otherwise write into.
  const std::string outputName = archiveOutput ? gostd::path::Base(trimCompressionSuffix(output)) : "package";
  const std::string archiveName = gostd::path::Base(output);
  if (convert::namesNoFolder(outputName)) {
    return Error("error constructing Talvo package: the output path " + output +
                 " leaves no name for the package folder");
  }
  if (Status made = temp.Create(); !made.ok()) return Wrap("error constructing Talvo package", made.error());
  std::string stage = temp.path();
  if (!unpackName.empty() && (outputName == unpackName || (archiveOutput && archiveName == unpackName))) {
    stage = gostd::path::Join({stage, unpackName + ".out"});
  }
  const std::string outputFolder = gostd::path::Join({stage, outputName});
  if (Status written = writePackage(std::move(servicePack).value(), outputFolder); !written.ok()) {
    return Wrap("error constructing Talvo package", written.error());
  }

  if (archiveOutput) {
    const std::string staged = gostd::path::Join({stage, archiveName});
    Status packed = outputCompressType == CompressionType::Tgz ? WrapTgzArchivePackage(outputFolder, staged)
                                                               : WrapZipArchivePackage(outputFolder, staged);
    if (packed.ok()) packed = files::Rename(staged, output);
    if (!packed.ok()) {
      return Error(errors::PackOutput, "error compressing converted Talvo package: " + packed.error().message(),
                   packed.error());
    }
  } else if (Status placed = files::MoveInto(outputFolder, output); !placed.ok()) {
    return Wrap("error constructing Talvo package", placed.error());
  }

  if (Status removed = files::RemoveAll(temp.path()); !removed.ok()) {
    return Error(errors::TemporaryFolder,
                 "cannot remove temporary folder " + temp.path() + ": " + removed.error().message(), removed.error());
  }
  return Ok();
}

}  // namespace zuziradi
