// Go's encoding/base32 (standard alphabet, '=' padding).
#include "gostd/base32.hpp"

#include <array>
#include <cstdint>

namespace zuziradi::gostd::base32 {
namespace {

// Converts bytes to padded base32 text and back, one group of five bytes or eight digits at a
// time, each group held as a 40-bit number. Encoding indexes the alphabet, and decoding uses a
// table derived from it at compile time. Decoding drops line breaks first, then reads groups until
// the text ends, padding closes a group or an error stops it.
constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
constexpr char kPad = '=';

constexpr std::array<std::uint8_t, 256> makeDecodeMap() {
  std::array<std::uint8_t, 256> map{};
  // Digits are 0 to 31, so 0xFF can mark a foreign byte; zero would be taken for 'A'.
  for (auto& v : map) v = 0xFF;
  for (std::size_t i = 0; i < kAlphabet.size(); ++i)
    map[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::uint8_t>(i);
  return map;
}
constexpr std::array<std::uint8_t, 256> kDecodeMap = makeDecodeMap();

Error corrupt(std::size_t offset) { return Error("illegal base32 data at input byte " + std::to_string(offset)); }

}  // namespace

std::string EncodeToString(std::string_view data) {
  std::string out;
  out.reserve((data.size() + 4) / 5 * 8);
  for (std::size_t i = 0; i < data.size(); i += 5) {
    // Up to five bytes as a 40-bit number, then eight 5-bit digits.
    std::size_t n = std::min<std::size_t>(5, data.size() - i);
    std::uint64_t bits = 0;
    for (std::size_t k = 0; k < 5; ++k) {
      // Missing bytes count as zero so that the shifts stay fixed: the single byte 0x66 gives
      // digits 12 and 24, hence "MY======".
      bits = bits << 8 | (k < n ? static_cast<unsigned char>(data[i + k]) : 0u);
    }
    // 1..5 bytes fill 2, 4, 5, 7 or 8 digits.
    static constexpr std::array<std::size_t, 6> kDigits = {0, 2, 4, 5, 7, 8};
    for (std::size_t k = 0; k < 8; ++k) {
      out += k < kDigits[n] ? kAlphabet[(bits >> (35 - 5 * k)) & 31] : kPad;
    }
  }
  return out;
}

Result<std::string> DecodeString(std::string_view text) {
  std::string src;
  src.reserve(text.size());
  for (char c : text) {
    if (c != '\r' && c != '\n') src += c;
  }
  const std::size_t olen = src.size();
  std::string_view in = src;
  std::string out;
  bool end = false;
  while (!in.empty() && !end) {
    // One quantum of up to eight digits; padding ends the input.
    std::array<std::uint8_t, 8> dbuf{};
    std::size_t dlen = 8;
    for (std::size_t j = 0; j < 8;) {
      // The error names the start of the unfinished group: "ABC" fails at 0.
      if (in.empty()) return corrupt(olen - j);
      const char c = in[0];
      in.remove_prefix(1);
      if (c == kPad && j >= 2 && in.size() < 8) {
        if (in.size() + j < 8 - 1) return corrupt(olen);
        for (std::size_t k = 0; k < 8 - 1 - j; ++k) {
          if (in.size() > k && in[k] != kPad) return corrupt(olen - in.size() + k - 1);
        }
        dlen = j;
        end = true;
        // 1, 3 and 6 digits cannot encode whole bytes.
        if (dlen == 1 || dlen == 3 || dlen == 6) return corrupt(olen - in.size() - 1);
        break;
      }
      dbuf[j] = kDecodeMap[static_cast<unsigned char>(c)];
      // c has already left in, hence the extra 1 to name its own offset.
      if (dbuf[j] == 0xFF) return corrupt(olen - in.size() - 1);
      ++j;
    }
    std::uint64_t bits = 0;
    // Digits not read are still zero, so a short group fills the same 40 bits.
    for (std::uint8_t d : dbuf) bits = bits << 5 | d;
    static constexpr std::array<std::size_t, 9> kBytes = {0, 0, 1, 0, 2, 3, 0, 4, 5};
    for (std::size_t k = 0; k < kBytes[dlen]; ++k) out += static_cast<char>((bits >> (32 - 8 * k)) & 0xFF);
  }
  return out;
}

}  // namespace zuziradi::gostd::base32
