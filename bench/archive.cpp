// Archive throughput and memory.
//
//   bench_archive gen <folder> <files> <bytes-per-file>   generate YAML-like data
//   bench_archive pack-tgz|pack-zip <folder> <archive>     one packing
//   bench_archive unpack <archive> <folder> [repeat]       unpacking; repeated into <folder>/<i>
//   bench_archive [benchmark flags]                         Google Benchmark runs
//
// The one-shot modes print the peak resident set size, so that bench/archive.sh
// can compare them, as whole processes, with tar, gzip, zip and unzip.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "zuziradi/archive.hpp"

namespace fs = std::filesystem;

namespace {

// Text that compresses about as well as chart templates do.
void Generate(const fs::path& folder, int files, size_t bytesPerFile) {
  static const char* const kWords[] = {"apiVersion", "kind", "metadata", "name", "labels", "spec", "replicas",
                                       "image", "containers", "ports", "value", "env", "resources", "limits",
                                       "requests", "memory", "cpu", "selector", "template", "annotations"};
  // The fixed seed and the single generator shared by all files make every run with the same
  // arguments write the same bytes, so results stay comparable.
  std::mt19937_64 random(42);
  for (int i = 0; i < files; ++i) {
    // Spreads the files over at most ten subfolders: file 23 becomes d3/file-23.yaml.
    fs::path file = folder / ("d" + std::to_string(i % 10)) / ("file-" + std::to_string(i) + ".yaml");
    fs::create_directories(file.parent_path());
    std::string text;
    // The loop stops at the first line that reaches the size, so the text overshoots by less than
    // one line. A line has at most 47 bytes (7 spaces, an 11-letter word, ": ", 5 digits, a dash,
    // 20 digits and the newline), so 64 spare bytes rule out a reallocation.
    text.reserve(bytesPerFile + 64);
    while (text.size() < bytesPerFile) {
      text.append(static_cast<size_t>(random() % 8), ' ');
      text += kWords[random() % 20];
      text += ": ";
      text += std::to_string(random() % 100000);
      // About one line in four gets a random 64-bit number, which hardly compresses and keeps the
      // repeated words from making the data too easy.
      text += random() % 4 == 0 ? "-" + std::to_string(random()) + "\n" : "\n";
    }
    // Cuts the overshoot so that each file has exactly the requested size, even if its last line
    // ends halfway.
    text.resize(bytesPerFile);
    std::ofstream(file, std::ios::binary) << text;
  }
}

// The value is a high-water mark in KiB on Linux: it never falls, so it covers everything the
// process did before the call.
long PeakKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

int Fail(const zuziradi::Status& status) {
  std::fprintf(stderr, "%s\n", status.error().message().c_str());
  return 1;
}

// An existing folder is reused without a look at its contents. The byte rates below rely on 40 *
// 100000 = 4,000,000, so a change here must also change that number in each benchmark.
fs::path BenchData() {
  fs::path folder = fs::temp_directory_path() / "zuziradi-bench-archive" / "pkg";
  if (!fs::exists(folder)) Generate(folder, 40, 100000);  // 4,000,000 bytes
  return folder;
}

void BM_PackTgz(benchmark::State& state) {
  fs::path source = BenchData();
  // The archive lies beside the pkg folder, not in it, so a later iteration doesn't pack the
  // previous archive.
  std::string archive = (source.parent_path() / "bm.tgz").string();
  for (auto _ : state) {
    if (!zuziradi::WrapTgzArchivePackage(source.string(), archive).ok()) state.SkipWithError("pack failed");
  }
  state.SetBytesProcessed(state.iterations() * 4000000);
}

void BM_PackZip(benchmark::State& state) {
  fs::path source = BenchData();
  std::string archive = (source.parent_path() / "bm.zip").string();
  for (auto _ : state) {
    if (!zuziradi::WrapZipArchivePackage(source.string(), archive).ok()) state.SkipWithError("pack failed");
  }
  state.SetBytesProcessed(state.iterations() * 4000000);
}

void BM_Unpack(benchmark::State& state, const char* name) {
  fs::path source = BenchData();
  std::string archive = (source.parent_path() / name).string();
  // The suffix of the name picks the packer. Packing happens once before the loop, so only
  // unpacking is timed.
  auto packed = std::string(name).ends_with(".zip") ? zuziradi::WrapZipArchivePackage(source.string(), archive)
                                                     : zuziradi::WrapTgzArchivePackage(source.string(), archive);
  if (!packed.ok()) state.SkipWithError("pack failed");
  fs::path target = source.parent_path() / "bm-out";
  for (auto _ : state) {
    if (!zuziradi::UnWrapArchivePackage(archive, target.string()).ok()) state.SkipWithError("unpack failed");
  }
  // Counts uncompressed bytes, which makes the tgz and zip rates comparable whatever their archive
  // sizes.
  state.SetBytesProcessed(state.iterations() * 4000000);
}

BENCHMARK(BM_PackTgz)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PackZip)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Unpack, tgz, "bm-unpack.tgz")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Unpack, zip, "bm-unpack.zip")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "gen" && argc == 5) {
    Generate(argv[2], std::atoi(argv[3]), static_cast<size_t>(std::atoll(argv[4])));
    return 0;
  }
  if ((mode == "pack-tgz" || mode == "pack-zip") && argc == 4) {
    auto status = mode == "pack-tgz" ? zuziradi::WrapTgzArchivePackage(argv[2], argv[3])
                                     : zuziradi::WrapZipArchivePackage(argv[2], argv[3]);
    if (!status.ok()) return Fail(status);
    std::printf("peak_rss_kib=%ld\n", PeakKiB());
    return 0;
  }
  if (mode == "unpack" && (argc == 4 || argc == 5)) {
    // A single round unpacks straight into the folder, while a repeat of 3 fills its subfolders 0,
    // 1 and 2. The peak printed afterwards spans all rounds, so memory kept from one round to the
    // next shows up in it.
    int repeat = argc == 5 ? std::atoi(argv[4]) : 1;
    for (int i = 0; i < repeat; ++i) {
      std::string target = repeat == 1 ? argv[3] : (fs::path(argv[3]) / std::to_string(i)).string();
      auto status = zuziradi::UnWrapArchivePackage(argv[2], target);
      if (!status.ok()) return Fail(status);
    }
    std::printf("peak_rss_kib=%ld\n", PeakKiB());
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // With an error code, a failed removal doesn't throw and leaves the exit status at 0.
  std::error_code ignored;
  fs::remove_all(fs::temp_directory_path() / "zuziradi-bench-archive", ignored);
  return 0;
}
