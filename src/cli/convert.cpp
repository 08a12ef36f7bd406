#include "cli/convert.hpp"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <dirent.h>
#include <memory>
#include <ostream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "archive/os_path.hpp"
#include "cli/commands.hpp"
#include "zuziradi/archive.hpp"

namespace zuziradi::cli {
namespace {

using archive::BaseName;
using archive::DirName;
using archive::JoinPath;
using archive::PathErrorText;

// The names in a folder, sorted in byte order; Go-style error texts.
Result<std::vector<std::string>> ReadDirNames(const std::string& path) {
  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr) {
    const int err = errno;
    return Error(PathErrorText(err == ENOTDIR ? "readdirent" : "open", path, err));
  }
  std::vector<std::string> names;
  errno = 0;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  const int err = errno;
  ::closedir(dir);
  if (err != 0) return Error(PathErrorText("readdirent", path, err));
  std::sort(names.begin(), names.end());
  return names;
}

// Removes path and everything below it; a path that does not exist counts
// as removed. Symbolic links are removed, never followed.
Status RemoveAll(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) {
    if (errno == ENOENT) return Ok();
    return Error(PathErrorText("lstat", path, errno));
  }
  if (S_ISDIR(info.st_mode)) {
    Result<std::vector<std::string>> names = ReadDirNames(path);
    if (!names.ok()) return names.error();
    for (const std::string& name : names.value()) ZZ_TRY(RemoveAll(path + "/" + name));
    if (::rmdir(path.c_str()) != 0 && errno != ENOENT) return Error(PathErrorText("unlinkat", path, errno));
  } else if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
    return Error(PathErrorText("unlinkat", path, errno));
  }
  return Ok();
}

}  // namespace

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

int RunConvert(const ConvertFlags& flags, const ConvertSteps& steps, std::ostream& out,
               std::chrono::system_clock::time_point now) {
  const CompressionType inputCompressType = RecognizeCompressType(flags.input);
  const CompressionType outputCompressType = RecognizeCompressType(flags.output);
  const std::string tempFolder = JoinPath(DirName(flags.output), "temp-" + TempSuffix(now));

  std::string inputFolder = flags.input;
  if (!inputCompressType.empty()) {
    const std::string unpackFolder = JoinPath(tempFolder, BaseName(trimCompressionSuffix(flags.input)));
    if (Status unpacked = UnWrapArchivePackage(flags.input, unpackFolder); !unpacked.ok()) {
      return printAndExit(out, "error unwrapping compressed package: " + unpacked.error().message() + "\n");
    }
    Result<std::vector<std::string>> entries = ReadDirNames(unpackFolder);
    if (!entries.ok()) {
      return printAndExit(out, "error reading decompressed package: " + entries.error().message() + "\n");
    }
    if (entries->empty()) return printAndExit(out, "input file has no content");
    // An archive holds one top-level folder, the package; of several
    // entries the first by name is taken.
    inputFolder = JoinPath(unpackFolder, entries->front());
  }

  std::string outputFolder = flags.output;
  std::string outputCompression;
  if (!outputCompressType.empty()) {
    outputCompression = flags.output;
    outputFolder = JoinPath(tempFolder, BaseName(trimCompressionSuffix(flags.output)));
  }

  Result<ServicePackage> servicePack = steps.readPackage(inputFolder);
  if (!servicePack.ok()) {
    return printAndExit(out, "error converting source package to ServicePackage struct: " +
                                 servicePack.error().message() + "\n");
  }
  if (Status written = steps.writePackage(servicePack.value(), outputFolder); !written.ok()) {
    return printAndExit(out, "error constructing Talvo package: " + written.error().message() + "\n");
  }
  if (!outputCompressType.empty()) {
    Status packed = outputCompressType == kTgzType ? WrapTgzArchivePackage(outputFolder, outputCompression)
                                                   : WrapZipArchivePackage(outputFolder, outputCompression);
    if (!packed.ok()) {
      return printAndExit(out, "error compressing converted Talvo package: " + packed.error().message());
    }
  }
  out << "Successfully converted original package to Talvo package!\n";

  if (Status removed = RemoveAll(tempFolder); !removed.ok()) {
    return printAndExit(out, "cannot remove temporary folder " + tempFolder + ": " + removed.error().message());
  }
  return 0;
}

}  // namespace zuziradi::cli
