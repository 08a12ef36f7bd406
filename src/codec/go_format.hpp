// Number and text formatting as Go's strconv and fmt do it, for the codecs.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zuziradi::codec {

// strconv.FormatFloat(v, 'g', -1, bits) with bits 64 or 32: the shortest
// digits that read back; exponent form when the decimal exponent is below -4
// or at least 6 (1e+06, 1.5e-07, 123456.5); "+Inf", "-Inf", "NaN".
std::string FormatFloatG(double value, int bits = 64);

// Length of the valid UTF-8 sequence starting at `p` (at most `n` bytes
// available), or 0 when the bytes there are not valid UTF-8 by Go's rules
// (no surrogates, no overlong forms, nothing above U+10FFFF).
std::size_t ValidUtf8Length(const unsigned char* p, std::size_t n);

// Whether `text` is valid UTF-8 throughout.
bool IsValidUtf8(std::string_view text);

// `text` with every byte that does not start a valid UTF-8 sequence replaced
// by U+FFFD, as Go's encoders do.
std::string ToValidUtf8(std::string_view text);

// Appends the UTF-8 form of a code point.
void AppendUtf8(std::string& out, char32_t cp);

// strconv.Quote: a double-quoted Go string literal.
std::string GoQuote(std::string_view text);

}  // namespace zuziradi::codec
