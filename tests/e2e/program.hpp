// Runs the built zuziradi program in a folder and captures what it prints.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace zuziradi::e2e {

struct Outcome {
  std::string out;  // standard output
  std::string err;  // standard error
  int status = -1;  // exit status, -1 when the program did not exit normally
};

// Runs ZUZIRADI_BIN with args in the folder cwd.
Outcome RunProgram(const std::vector<std::string>& args, const std::filesystem::path& cwd);

// A new empty folder under the system temp folder, removed with everything
// in it on destruction.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Every entry below root as a relative path, folders with a trailing "/",
// sorted.
std::vector<std::string> ListTree(const std::filesystem::path& root);

std::string ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const std::string& content);

}  // namespace zuziradi::e2e
