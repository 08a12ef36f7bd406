#include "cli/convert.hpp"

#include <ctime>
#include <ostream>
#include <vector>

#include "cli/commands.hpp"
#include "files/files.hpp"
#include "gostd/path.hpp"
#include "zuziradi/archive.hpp"

namespace zuziradi::cli {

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
  const std::string tempFolder = gostd::path::Join({gostd::path::Dir(flags.output), "temp-" + TempSuffix(now)});

  std::string inputFolder = flags.input;
  if (inputCompressType != CompressionType::None) {
    const std::string unpackFolder = gostd::path::Join({tempFolder, gostd::path::Base(trimCompressionSuffix(flags.input))});
    if (Status unpacked = UnWrapArchivePackage(flags.input, unpackFolder); !unpacked.ok()) {
      return printAndExit(out, "error unwrapping compressed package: " + unpacked.error().message() + "\n");
    }
    Result<std::vector<std::string>> entries = files::ReadDirNames(unpackFolder);
    if (!entries.ok()) {
      return printAndExit(out, "error reading decompressed package: " + entries.error().message() + "\n");
    }
    if (entries->empty()) return printAndExit(out, "input file has no content");
    // An archive holds one top-level folder, the package; of several
    // entries the first by name is taken.
    inputFolder = gostd::path::Join({unpackFolder, entries->front()});
  }

  std::string outputFolder = flags.output;
  std::string outputCompression;
  if (outputCompressType != CompressionType::None) {
    outputCompression = flags.output;
    outputFolder = gostd::path::Join({tempFolder, gostd::path::Base(trimCompressionSuffix(flags.output))});
  }

  Result<ServicePackage> servicePack = steps.readPackage(inputFolder);
  if (!servicePack.ok()) {
    return printAndExit(out, "error converting source package to ServicePackage struct: " +
                                 servicePack.error().message() + "\n");
  }
  if (Status written = steps.writePackage(servicePack.value(), outputFolder); !written.ok()) {
    return printAndExit(out, "error constructing Talvo package: " + written.error().message() + "\n");
  }
  if (outputCompressType != CompressionType::None) {
    Status packed = outputCompressType == CompressionType::Tgz ? WrapTgzArchivePackage(outputFolder, outputCompression)
                                                   : WrapZipArchivePackage(outputFolder, outputCompression);
    if (!packed.ok()) {
      return printAndExit(out, "error compressing converted Talvo package: " + packed.error().message());
    }
  }
  out << "Successfully converted original package to Talvo package!\n";

  if (Status removed = files::RemoveAll(tempFolder); !removed.ok()) {
    return printAndExit(out, "cannot remove temporary folder " + tempFolder + ": " + removed.error().message());
  }
  return 0;
}

}  // namespace zuziradi::cli
