// The content-type sniffing of Go's net/http (the WHATWG MIME Sniffing
// algorithm), which names what a non-archive chart file looks like.
#include <array>
#include <cstdint>

#include "sniff/sniff.hpp"

namespace zuziradi::sniff {
namespace {

// Vertical tab (0x0B) is not in this set: it is not skipped before markup, and the closing scan in
// DetectContentType counts it as binary.
bool IsWhiteSpace(unsigned char b) { return b == '\t' || b == '\n' || b == '\x0c' || b == '\r' || b == ' '; }

// An HTML tag name: letters compared without case, then " " or ">".
bool MatchesHtml(std::string_view data, std::string_view tag) {
  // The extra byte is the terminator read after the loop, so data that ends right after the name,
  // such as "<HTML" alone, does not match.
  if (data.size() < tag.size() + 1) return false;
  for (std::size_t i = 0; i < tag.size(); ++i) {
    auto d = static_cast<unsigned char>(data[i]);
    auto t = static_cast<unsigned char>(tag[i]);
    // Clearing bit 0x20 turns 'h' (0x68) into 'H' (0x48). It happens only where the tag holds an
    // upper-case letter, so '<' and '!' must match exactly and tags must be written in upper case.
    if (t >= 'A' && t <= 'Z') d &= 0xDF;
    if (d != t) return false;
  }
  char after = data[tag.size()];
  return after == ' ' || after == '>';
}

// The mask is applied to the data only, so a pattern byte must be 0 wherever its mask byte is 0,
// or nothing can match. The mask is indexed by the pattern's length and must be at least as long.
bool MatchesMasked(std::string_view data, std::string_view mask, std::string_view pattern) {
  if (data.size() < pattern.size()) return false;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if ((static_cast<unsigned char>(data[i]) & static_cast<unsigned char>(mask[i])) !=
        static_cast<unsigned char>(pattern[i])) {
      return false;
    }
  }
  return true;
}

using namespace std::string_view_literals;

// The views point into string literals. The sv suffix keeps embedded zero bytes, where a plain C
// string would end at the first one.
struct Masked {
  std::string_view mask, pattern, type;
};
struct Exact {
  std::string_view prefix, type;
};

// Reads a leading box: a big-endian size, "ftyp", then four-byte brands from offset 8. One brand
// starting with "mp4" is enough; a size of 24 has offsets 8, 16 and 20 examined.
bool IsMp4(std::string_view data) {
  if (data.size() < 12) return false;
  auto byte = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(data[i])); };
  std::uint32_t boxSize = byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
  // Keeps each brand read below inside the data. As the caller passes at most 512 bytes, a larger
  // declared box is rejected; a size of 0 gets past this line but leaves the loop nothing to
  // visit.
  if (data.size() < boxSize || boxSize % 4 != 0) return false;
  if (data.substr(4, 4) != "ftyp") return false;
  for (std::size_t st = 8; st < boxSize; st += 4) {
    if (st == 12) continue;  // the major brand's version
    if (data.substr(st, 3) == "mp4") return true;
  }
  return false;
}

}  // namespace

// The first match wins. Markup is looked for after leading white space, while the binary
// signatures must sit at their fixed offsets in the uncut data.
std::string DetectContentType(std::string_view data) {
  if (data.size() > 512) data = data.substr(0, 512);
  std::size_t firstNonWS = 0;
  while (firstNonWS < data.size() && IsWhiteSpace(static_cast<unsigned char>(data[firstNonWS]))) ++firstNonWS;
  // For empty or all-blank data this is an empty view, which matches no markup and ends as
  // text/plain.
  std::string_view text = data.substr(firstNonWS);

  // The terminator check keeps short names from claiming longer ones: "<BODY>" fails "<B" because
  // 'O' follows. It also means "<!--" needs a space or ">" right after it.
  static constexpr std::array htmlTags = {"<!DOCTYPE HTML"sv,
                                          "<HTML"sv,
                                          "<HEAD"sv,
                                          "<SCRIPT"sv,
                                          "<IFRAME"sv,
                                          "<H1"sv,
                                          "<DIV"sv,
                                          "<FONT"sv,
                                          "<TABLE"sv,
                                          "<A"sv,
                                          "<STYLE"sv,
                                          "<TITLE"sv,
                                          "<B"sv,
                                          "<BODY"sv,
                                          "<BR"sv,
                                          "<P"sv,
                                          "<!--"sv};
  for (std::string_view tag : htmlTags) {
    if (MatchesHtml(text, tag)) return "text/html; charset=utf-8";
  }
  // Unlike the HTML tags, this compares case exactly and asks for no terminator.
  if (MatchesMasked(text, "\xFF\xFF\xFF\xFF\xFF"sv, "<?xml"sv)) return "text/xml; charset=utf-8";

  static constexpr std::array<Exact, 2> documents = {Exact{"%PDF-"sv, "application/pdf"sv},
                                                     Exact{"%!PS-Adobe-"sv, "application/postscript"sv}};
  for (const Exact& e : documents) {
    if (data.starts_with(e.prefix)) return std::string(e.type);
  }
  // Must come before the closing scan, since ASCII text in UTF-16 is full of zero bytes and would
  // be called binary. The zero-masked padding accepts any values but still requires four bytes of
  // data.
  static constexpr std::array<Masked, 3> marks = {
      Masked{"\xFF\xFF\x00\x00"sv, "\xFE\xFF\x00\x00"sv, "text/plain; charset=utf-16be"sv},
      Masked{"\xFF\xFF\x00\x00"sv, "\xFF\xFE\x00\x00"sv, "text/plain; charset=utf-16le"sv},
      Masked{"\xFF\xFF\xFF\x00"sv, "\xEF\xBB\xBF\x00"sv, "text/plain; charset=utf-8"sv}};
  for (const Masked& m : marks) {
    if (MatchesMasked(data, m.mask, m.pattern)) return std::string(m.type);
  }
  static constexpr std::array<Exact, 5> images = {
      Exact{"\x00\x00\x01\x00"sv, "image/x-icon"sv}, Exact{"\x00\x00\x02\x00"sv, "image/x-icon"sv},
      Exact{"BM"sv, "image/bmp"sv}, Exact{"GIF87a"sv, "image/gif"sv}, Exact{"GIF89a"sv, "image/gif"sv}};
  for (const Exact& e : images) {
    if (data.starts_with(e.prefix)) return std::string(e.type);
  }
  // The masked-out bytes 4 to 7 may hold anything. RIFF also opens the AVI and WAVE entries below,
  // so the bytes from offset 8 tell the three apart.
  if (MatchesMasked(data, "\xFF\xFF\xFF\xFF\x00\x00\x00\x00\xFF\xFF\xFF\xFF\xFF\xFF"sv,
                    "RIFF\x00\x00\x00\x00WEBPVP"sv)) {
    return "image/webp";
  }
  if (data.starts_with("\x89PNG\x0D\x0A\x1A\x0A"sv)) return "image/png";
  if (data.starts_with("\xFF\xD8\xFF"sv)) return "image/jpeg";
  // "AIFF" and "AVI " are separate literals because 'A' is a hex digit and would be absorbed into
  // the preceding \x00 escape; 'W' in "WAVE" is not.
  static constexpr std::array<Masked, 6> media = {
      Masked{"\xFF\xFF\xFF\xFF\x00\x00\x00\x00\xFF\xFF\xFF\xFF"sv,
             "FORM\x00\x00\x00\x00"
             "AIFF"sv,
             "audio/aiff"sv},
      Masked{"\xFF\xFF\xFF"sv, "ID3"sv, "audio/mpeg"sv},
      Masked{"\xFF\xFF\xFF\xFF\xFF"sv, "OggS\x00"sv, "application/ogg"sv},
      Masked{"\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF"sv, "MThd\x00\x00\x00\x06"sv, "audio/midi"sv},
      Masked{"\xFF\xFF\xFF\xFF\x00\x00\x00\x00\xFF\xFF\xFF\xFF"sv,
             "RIFF\x00\x00\x00\x00"
             "AVI "sv,
             "video/avi"sv},
      Masked{"\xFF\xFF\xFF\xFF\x00\x00\x00\x00\xFF\xFF\xFF\xFF"sv, "RIFF\x00\x00\x00\x00WAVE"sv, "audio/wave"sv}};
  for (const Masked& m : media) {
    if (MatchesMasked(data, m.mask, m.pattern)) return std::string(m.type);
  }
  if (IsMp4(data)) return "video/mp4";
  if (data.starts_with("\x1A\x45\xDF\xA3"sv)) return "video/webm";
  // 34 bytes of anything, then "LP".
  if (data.size() >= 36 && data.substr(34, 2) == "LP") return "application/vnd.ms-fontobject";
  static constexpr std::array<Exact, 10> others = {Exact{"\x00\x01\x00\x00"sv, "font/ttf"sv},
                                                   Exact{"OTTO"sv, "font/otf"sv},
                                                   Exact{"ttcf"sv, "font/collection"sv},
                                                   Exact{"wOFF"sv, "font/woff"sv},
                                                   Exact{"wOF2"sv, "font/woff2"sv},
                                                   Exact{"\x1F\x8B\x08"sv, "application/x-gzip"sv},
                                                   Exact{"PK\x03\x04"sv, "application/zip"sv},
                                                   Exact{"Rar!\x1A\x07\x00"sv, "application/x-rar-compressed"sv},
                                                   Exact{"Rar!\x1A\x07\x01\x00"sv, "application/x-rar-compressed"sv},
                                                   Exact{"\x00\x61\x73\x6D"sv, "application/wasm"sv}};
  for (const Exact& e : others) {
    if (data.starts_with(e.prefix)) return std::string(e.type);
  }
  // Bytes are taken as unsigned so that 0x80 and above do not compare as negative and count as
  // binary. Escape (0x1B) is allowed too, and UTF-8 validity is not checked.
  for (unsigned char b : text) {
    if (b <= 0x08 || b == 0x0B || (b >= 0x0E && b <= 0x1A) || (b >= 0x1C && b <= 0x1F)) {
      return "application/octet-stream";
    }
  }
  return "text/plain; charset=utf-8";
}

}  // namespace zuziradi::sniff
