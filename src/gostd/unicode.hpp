// Character classes and case mapping of Go's unicode package, over tables
// generated from the Unicode Character Database (see unicode_tables.cpp for
// the Unicode version and how it differs from Go's).
#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace zuziradi::gostd::unicode {

inline constexpr char32_t MaxRune = 0x10FFFF;
inline constexpr char32_t ReplacementChar = 0xFFFD;
inline constexpr char32_t MaxASCII = 0x7F;
inline constexpr char32_t MaxLatin1 = 0xFF;

bool IsLetter(char32_t r);   // category L
bool IsDigit(char32_t r);    // category Nd
bool IsNumber(char32_t r);   // category N
bool IsUpper(char32_t r);    // category Lu
bool IsLower(char32_t r);    // category Ll
bool IsTitle(char32_t r);    // category Lt
bool IsMark(char32_t r);     // category M
bool IsPunct(char32_t r);    // category P
bool IsSymbol(char32_t r);   // category S
bool IsControl(char32_t r);  // C0 and C1 controls only, as Go defines it
// White space as Go defines it: the White_Space property, that is '\t' '\n'
// '\v' '\f' '\r' ' ' U+0085 U+00A0, category Zs, U+2028 and U+2029.
bool IsSpace(char32_t r);
// L, M, N, P, S and Zs.
bool IsGraphic(char32_t r);
// L, M, N, P, S and the ASCII space U+0020 only.
bool IsPrint(char32_t r);

char32_t ToUpper(char32_t r);
char32_t ToLower(char32_t r);
char32_t ToTitle(char32_t r);
// The next rune of r's case-folding orbit (Go's unicode.SimpleFold); r itself
// when it has no other case form. Invalid runes are returned unchanged.
char32_t SimpleFold(char32_t r);

// An inclusive range of code points.
struct Range {
  char32_t lo;
  char32_t hi;
};
// The code points of the table that Go's unicode.Categories or
// unicode.Scripts holds under name ("Lu", "L", "Greek"), as sorted ranges
// with adjacent ones merged; nullopt for a name neither holds. Like Go's,
// the categories leave out Cn, and a one-letter category is the union of its
// two-letter ones.
std::optional<std::vector<Range>> NamedTable(std::string_view name);

}  // namespace zuziradi::gostd::unicode
