// Package archives: packing a folder into a gzip-compressed tar or a zip
// archive, and unpacking such an archive into a folder within fixed limits.
#pragma once

#include <string>
#include <string_view>

#include "zuziradi/error.hpp"

namespace zuziradi {

// An archive format, or None when no supported format was recognised.
enum class CompressionType { None, Tgz, Zip };

// The format's name: "tgz/tar.gz", "zip", or the empty text for None.
std::string_view CompressionTypeText(CompressionType type);

// Error kinds put in square brackets at the start of many archive messages.
inline constexpr std::string_view kCompressError = "CompressError";
inline constexpr std::string_view kDecompressError = "DecompressError";

// Limits of one unpacking and of one packed folder.
inline constexpr long long kMaxUnpackedBytes = 4194304;  // "4M"
inline constexpr long long kMaxEntries = 1024;
inline constexpr long long kCopyChunkBytes = 1024;

// The format that a file name asks for by its suffix (".tgz" or ".tar.gz",
// else ".zip"; letter case exact), or None.
CompressionType RecognizeCompressType(std::string_view archivePkgName);

// Packs the folder sourcePath into a new gzip-compressed tar at archivePkgPath.
// Entry names begin with the last element of sourcePath and "/".
Status WrapTgzArchivePackage(std::string_view sourcePath, std::string_view archivePkgPath);

// Packs the folder (or single file) sourcePath into a new zip at archivePkgPath.
Status WrapZipArchivePackage(std::string_view sourcePath, std::string_view archivePkgPath);

// Unpacks the archive sourceFile (format chosen by its name's suffix) into the
// folder targetPath, which is created as needed. Nothing is written outside it.
// Limits: 4 MiB of unpacked content and 1024 entries, folders included (a zip
// is refused before anything is written; a tgz stops where it passes the
// limit, leaving what it wrote in targetPath).
Status UnWrapArchivePackage(std::string_view sourceFile, std::string_view targetPath);

}  // namespace zuziradi
