/*
 * Converts bytes to padded base64 text and back. Both directions work in groups of 24 bits, three
 * bytes against four characters, and treat a short last group apart. The decoder stops at the
 * first failure and returns an error with an input offset instead of the bytes decoded so far.
 */
#include "codec/base64.hpp"

#include <cstdint>

namespace zuziradi::codec {

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
}

std::string base64Encode(std::string_view data) {
  std::string out;
  out.reserve((data.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 2 < data.size(); i += 3) {
    std::uint32_t n = (static_cast<unsigned char>(data[i]) << 16) | (static_cast<unsigned char>(data[i + 1]) << 8) |
                      static_cast<unsigned char>(data[i + 2]);
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += kAlphabet[(n >> 6) & 63];
    out += kAlphabet[n & 63];
  }
  // One byte left gives two characters and "==", two bytes give three characters and "=": the
  // single byte 0x41 becomes QQ==.
  if (std::size_t rest = data.size() - i; rest > 0) {
    std::uint32_t n = static_cast<unsigned char>(data[i]) << 16;
    if (rest == 2) n |= static_cast<unsigned char>(data[i + 1]) << 8;
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += rest == 2 ? kAlphabet[(n >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

namespace {

int base64Value(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

bool isLineBreak(char c) { return c == '\n' || c == '\r'; }

Error corruptBase64(std::size_t offset) { return Error("illegal base64 data at input byte " + std::to_string(offset)); }

// Standard base64 with padding, decoded quantum by quantum as Go's
// encoding/base64 does: line breaks are skipped, and a failure names the
// input offset that Go names.
}  // namespace

Result<std::string> base64Decode(std::string_view src) {
  std::string out;
  out.reserve(src.size() / 4 * 3);
  std::size_t si = 0;
  while (si < src.size()) {
    int quad[4] = {0, 0, 0, 0};
    int dlen = 4;
    for (int j = 0; j < 4; ++j) {
      if (si == src.size()) {
        // Reached when only line breaks were left, so no group has been started and the output is
        // complete.
        if (j == 0) return out;
        // Without line breaks, si - j is the start of the unfinished group: "QUI" fails at byte 0.
        return corruptBase64(si - j);  // padding is required
      }
      char in = src[si++];
      if (int v = base64Value(static_cast<unsigned char>(in)); v >= 0) {
        quad[j] = v;
        continue;
      }
      if (isLineBreak(in)) {
        // Cancels the loop's step, so a line break uses up no slot of the group.
        --j;
        continue;
      }
      // Padding can stand only in the last two slots, since even one byte needs two characters.
      // The index has already moved on, hence si - 1.
      if (in != '=' || j < 2) return corruptBase64(si - 1);
      if (j == 2) {  // a second "=" must follow
        while (si < src.size() && isLineBreak(src[si])) ++si;
        if (si == src.size()) return corruptBase64(src.size());
        if (src[si] != '=') return corruptBase64(si - 1);
        ++si;
      }
      while (si < src.size() && isLineBreak(src[si])) ++si;
      if (si < src.size()) return corruptBase64(si);  // data after the padding
      dlen = j;
      break;
    }
    // Unfilled slots stay zero and dlen - 1 bytes are kept: QQ== has dlen 2 and value 0x410000, so
    // the one byte 0x41 is appended.
    unsigned value = (quad[0] << 18) | (quad[1] << 12) | (quad[2] << 6) | quad[3];
    const char bytes[3] = {static_cast<char>(value >> 16), static_cast<char>(value >> 8), static_cast<char>(value)};
    out.append(bytes, static_cast<std::size_t>(dlen - 1));
  }
  return out;
}


}  // namespace zuziradi::codec
