// Package folders as fuzz inputs: a text of "-- path --" lines, each
// followed by that file's content, written out as a folder. Paths that are
// absolute, hold "..", or have other than letters, digits, ".", "_", "-"
// and "/" are skipped, so every file lands inside the folder.
#pragma once

#include <string>
#include <string_view>

namespace zzfuzz {

// Writes the files of text into a fresh folder root (removed first).
void WriteTree(std::string_view text, const std::string& root);

}  // namespace zzfuzz
