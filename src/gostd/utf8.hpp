// UTF-8 as Go's unicode/utf8 package reads and writes it: an invalid byte
// decodes as U+FFFD of width 1; surrogates, overlong forms and values above
// U+10FFFF are invalid.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zuziradi::gostd::utf8 {

inline constexpr char32_t RuneError = 0xFFFD;
inline constexpr char32_t MaxRune = 0x10FFFF;
inline constexpr char32_t RuneSelf = 0x80;
inline constexpr int UTFMax = 4;

struct Decoded {
  char32_t rune = RuneError;
  int size = 0;
};

// The first rune of s and its width: (RuneError, 0) for an empty text,
// (RuneError, 1) for a byte that does not start a valid sequence.
Decoded DecodeRune(std::string_view s);
// The rune that starts at s[offset] (offset < s.size()).
inline Decoded DecodeRuneAt(std::string_view s, std::size_t offset) { return DecodeRune(s.substr(offset)); }
// The last rune of s and its width, with the same conventions.
Decoded DecodeLastRune(std::string_view s);

bool ValidString(std::string_view s);
// Whether r is a Unicode scalar value (not a surrogate, at most MaxRune).
bool ValidRune(char32_t r);
// The number of bytes of r's encoding, -1 when r is not a valid rune.
int RuneLen(char32_t r);
std::size_t RuneCountInString(std::string_view s);

// Appends r's encoding; an invalid rune is written as RuneError.
void AppendRune(std::string& out, char32_t r);
std::string EncodeRune(char32_t r);

// s with every byte that does not start a valid sequence replaced by U+FFFD,
// as Go's range over a string and its JSON encoder read it.
std::string ReplaceInvalidBytes(std::string_view s);

}  // namespace zuziradi::gostd::utf8
