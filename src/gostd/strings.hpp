// Go's strings package: the functions the template language and the Kubernetes
// tools apply to user texts, with Go's results on invalid UTF-8 (an invalid
// byte reads as U+FFFD of width 1) and its edge cases for empty separators.
//
// Functions returning std::string_view give a slice of their argument (or,
// where noted, a static text); the argument must outlive the result.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zuziradi/error.hpp"

namespace zuziradi::gostd::strings {

// s without leading and trailing white space (unicode::IsSpace).
std::string_view TrimSpace(std::string_view s);
// The runs of non-space runes of s (unicode::IsSpace separates them).
std::vector<std::string_view> Fields(std::string_view s);

// Whether s and t are equal under simple Unicode case folding; invalid bytes
// compare as U+FFFD, so "\xff" equals "\xfe".
bool EqualFold(std::string_view s, std::string_view t);

// Case mapping rune by rune; invalid bytes come out as U+FFFD.
std::string ToUpper(std::string_view s);
std::string ToLower(std::string_view s);
std::string ToTitle(std::string_view s);
// Go's deprecated strings.Title: the title case of each rune that follows a
// separator (anything but ASCII letters, digits and '_', Unicode letters and
// digits, where non-ASCII runes separate only when they are white space).
std::string Title(std::string_view s);

// count copies of s; fails with Go's panic texts for a negative count or a
// length that overflows.
Result<std::string> Repeat(std::string_view s, std::int64_t count);

// s with each run of invalid bytes replaced by replacement.
std::string ToValidUTF8(std::string_view s, std::string_view replacement);

// s without the leading and/or trailing runes found in cutset. An invalid
// byte in s counts as U+FFFD, so it is cut when cutset holds U+FFFD or an
// invalid byte.
std::string_view Trim(std::string_view s, std::string_view cutset);
std::string_view TrimLeft(std::string_view s, std::string_view cutset);
std::string_view TrimRight(std::string_view s, std::string_view cutset);
// s without the leading and/or trailing runes for which f holds.
std::string_view TrimFunc(std::string_view s, const std::function<bool(char32_t)>& f);
std::string_view TrimLeftFunc(std::string_view s, const std::function<bool(char32_t)>& f);
std::string_view TrimRightFunc(std::string_view s, const std::function<bool(char32_t)>& f);
std::string_view TrimPrefix(std::string_view s, std::string_view prefix);
std::string_view TrimSuffix(std::string_view s, std::string_view suffix);
bool HasPrefix(std::string_view s, std::string_view prefix);
bool HasSuffix(std::string_view s, std::string_view suffix);

// Go's Split family. An empty sep splits after each rune, where an invalid
// byte gives a view of a static "\uFFFD" rather than of s. n < 0 means no
// limit, n == 0 gives no items, n > 0 at most n items (the last one holds
// the rest of s). Split("", "") is empty; Split("", ",") is {""}.
std::vector<std::string_view> Split(std::string_view s, std::string_view sep);
std::vector<std::string_view> SplitN(std::string_view s, std::string_view sep, std::int64_t n);
// As Split, with each separator kept at the end of the item before it.
std::vector<std::string_view> SplitAfter(std::string_view s, std::string_view sep);
std::vector<std::string_view> SplitAfterN(std::string_view s, std::string_view sep, std::int64_t n);

std::string Join(std::span<const std::string> items, std::string_view sep);
std::string Join(std::span<const std::string_view> items, std::string_view sep);

// The first n (all when n < 0) non-overlapping instances of old replaced by
// replacement. An empty old matches at the start and after each rune.
std::string Replace(std::string_view s, std::string_view old, std::string_view replacement, std::int64_t n);
std::string ReplaceAll(std::string_view s, std::string_view old, std::string_view replacement);

// Byte offsets, -1 when absent; an empty substr is found at 0 (Index) and at
// s.size() (LastIndex).
std::ptrdiff_t Index(std::string_view s, std::string_view substr);
std::ptrdiff_t LastIndex(std::string_view s, std::string_view substr);
std::ptrdiff_t IndexByte(std::string_view s, char c);
// The offset of the first instance of r; U+FFFD also finds an invalid byte,
// and a rune that is not valid is never found.
std::ptrdiff_t IndexRune(std::string_view s, char32_t r);
bool Contains(std::string_view s, std::string_view substr);
bool ContainsRune(std::string_view s, char32_t r);
// Non-overlapping instances; an empty substr counts the runes of s plus one.
std::size_t Count(std::string_view s, std::string_view substr);

struct CutResult {
  std::string_view before;
  std::string_view after;
  bool found = false;
};
// s around the first instance of sep; (s, "", false) when there is none.
CutResult Cut(std::string_view s, std::string_view sep);

}  // namespace zuziradi::gostd::strings
