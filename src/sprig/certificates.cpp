// sprig's private keys and X.509 certificates, built with OpenSSL the way
// Go's crypto/x509 builds them: PEM blocks, key formats, validity, serial,
// key usages, subject alternative names and key identifiers as Go writes
// them, and Go's error texts.
#include <arpa/inet.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <array>
#include <memory>
#include <optional>

#include "codec/base64.hpp"
#include "gostd/strconv.hpp"
#include "gostd/time.hpp"
#include "gostd/utf8.hpp"
#include "sprig/spe_internal.hpp"

namespace zuziradi::sprig::spe {

using tmpl::GoInt;
using tmpl::ListArg;
using tmpl::Value;

// ---------------------------------------------------------------------------
// The certificate struct in templates

void CertificateObject::Format(gostd::fmt::State& state, char32_t verb) const {
  const gostd::fmt::State::Field fields[] = {{"Cert", c_.cert}, {"Key", c_.key}};
  state.PrintStruct("sprig.certificate", fields, verb);
}

// Names match exactly, so "cert" finds nothing. An unknown name gives nullopt rather than an empty
// string, and the caller decides how a missing field is reported.
std::optional<Value> CertificateObject::Field(std::string_view name) const {
  if (name == "Cert") return Value::String(c_.cert);
  if (name == "Key") return Value::String(c_.key);
  return std::nullopt;
}

// Both PEM texts must match byte for byte; the same certificate with other line breaks counts as
// different. The dynamic_cast gives null for an object of another class, so comparing across
// classes gives false.
bool CertificateObject::Equals(const tmpl::Object& other) const {
  auto* c = dynamic_cast<const CertificateObject*>(&other);
  return c != nullptr && c->c_.cert == c_.cert && c->c_.key == c_.key;
}

Result<Json> CertificateObject::ToJson() const {
  Json out = Json::object();
  out["Cert"] = c_.cert;
  out["Key"] = c_.key;
  return out;
}

namespace {

// ---------------------------------------------------------------------------
// OpenSSL handles

struct Free {
  // The overload is picked by pointer type, so a new handle type needs its own line here before
  // Owned can release it.
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
  void operator()(EVP_PKEY_CTX* p) const { EVP_PKEY_CTX_free(p); }
  void operator()(X509* p) const { X509_free(p); }
  void operator()(X509_NAME* p) const { X509_NAME_free(p); }
  void operator()(BIGNUM* p) const { BN_free(p); }
  // OpenSSL declares ASN1_OCTET_STRING and ASN1_BIT_STRING as the same struct, so this overload
  // also releases the octet strings made by octets().
  void operator()(ASN1_BIT_STRING* p) const { ASN1_BIT_STRING_free(p); }
  void operator()(EXTENDED_KEY_USAGE* p) const { EXTENDED_KEY_USAGE_free(p); }
  void operator()(BASIC_CONSTRAINTS* p) const { BASIC_CONSTRAINTS_free(p); }
  void operator()(AUTHORITY_KEYID* p) const { AUTHORITY_KEYID_free(p); }
  void operator()(GENERAL_NAMES* p) const { GENERAL_NAMES_free(p); }
  void operator()(PKCS8_PRIV_KEY_INFO* p) const { PKCS8_PRIV_KEY_INFO_free(p); }
};
// Owns one OpenSSL object and releases it through Free. unique_ptr skips the deleter for null, so
// the result of a failed call can be wrapped first and tested afterwards. Pointers from OpenSSL's
// get0 functions are borrowed and must not be wrapped, or they would be freed twice.
template <class T>
using Owned = std::unique_ptr<T, Free>;

// The DER an i2d function writes.
template <class T, class F>
std::string toDer(F i2d, const T* value) {
  // A null buffer makes the i2d function allocate the output itself. That memory belongs to
  // OpenSSL's allocator, which is why it goes back through OPENSSL_free once it is copied.
  unsigned char* buf = nullptr;
  int n = i2d(value, &buf);
  // An encoding failure reaches the callers only as an empty string.
  if (n <= 0) return {};
  std::string out(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(n));
  OPENSSL_free(buf);
  return out;
}

// The d2i functions advance the pointer they are given, so callers keep this result in a local
// variable and pass that variable's address.
const unsigned char* bytesOf(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }

// ---------------------------------------------------------------------------
// PEM as Go's encoding/pem reads and writes it

struct PemBlock {
  // The words between BEGIN and the closing dashes, such as "RSA PRIVATE KEY"; parsePrivateKeyPem
  // picks the parser by them.
  std::string type;
  // The decoded bytes, no longer base64.
  std::string bytes;
};

// A line without its line break and trailing blanks, and the rest.
std::string_view getLine(std::string_view data, std::string_view& rest) {
  // data is passed by value, so a caller may hand in the same variable as data and rest. For "ab
  // \r\ncd" the newline is at 4 and next becomes 5; i steps back to 3 over the carriage return,
  // the blank is trimmed, and the result is "ab" with "cd" left over.
  std::size_t i = data.find('\n');
  std::size_t next = i == std::string_view::npos ? data.size() : i + 1;
  if (i == std::string_view::npos) {
    i = data.size();
  } else if (i > 0 && data[i - 1] == '\r') {
    --i;
  }
  std::string_view line = data.substr(0, i);
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
  rest = data.substr(next);
  return line;
}

// The first well-formed block in data (Go's pem.Decode); headers are read
// past and dropped.
std::optional<PemBlock> pemDecode(std::string_view data) {
  // The leading newline ties a marker to the start of a line. At the very start of the data no
  // newline precedes it, so the code compares there with substr(1), which leaves the newline out.
  constexpr std::string_view kStart = "\n-----BEGIN ", kEnd = "\n-----END ", kDashes = "-----";
  std::string_view rest = data;
  // Each continue drops the current candidate and searches on from where rest stands, so a
  // malformed block does not hide a good one after it. Every round first removes a start marker
  // from rest or returns, so the loop ends.
  for (;;) {
    if (rest.starts_with(kStart.substr(1))) {
      rest.remove_prefix(kStart.size() - 1);
    } else if (std::size_t at = rest.find(kStart); at != std::string_view::npos) {
      rest.remove_prefix(at + kStart.size());
    } else {
      return std::nullopt;
    }
    // This also moves rest to the line after the BEGIN line, where headers or the body start.
    std::string_view typeLine = getLine(rest, rest);
    if (!typeLine.ends_with(kDashes)) continue;
    typeLine.remove_suffix(kDashes.size());

    bool headers = false;
    for (;;) {
      // With no data left there can be no end marker, so the whole search is over, not just this
      // candidate.
      if (rest.empty()) return std::nullopt;
      std::string_view next;
      std::string_view line = getLine(rest, next);
      // The base64 alphabet has no colon, so the first line without one ends the headers. rest
      // moves on only past header lines, which leaves that first body line in place for the steps
      // below.
      if (line.find(':') == std::string_view::npos) break;
      headers = true;
      rest = next;
    }
    std::size_t endIndex = 0, endTrailer = 0;
    // An empty body puts the END line directly after the BEGIN line. getLine has already consumed
    // the newline between them, so a search for kEnd would miss it. endIndex then stays 0 and the
    // body is empty.
    if (!headers && rest.starts_with(kEnd.substr(1))) {
      endTrailer = kEnd.size() - 1;
    } else {
      endIndex = rest.find(kEnd);
      if (endIndex == std::string_view::npos) continue;
      endTrailer = endIndex + kEnd.size();
    }
    std::string_view trailer = rest.substr(endTrailer);
    // The END line must repeat the type and close with dashes. For "CERTIFICATE" that is 11 + 5 =
    // 16 characters.
    const std::size_t trailerLen = typeLine.size() + kDashes.size();
    // substr throws when its start lies past the end, so a text cut off inside the END line has to
    // be turned away first.
    if (trailer.size() < trailerLen) continue;
    std::string_view restOfLine = trailer.substr(trailerLen);
    trailer = trailer.substr(0, trailerLen);
    if (!trailer.starts_with(typeLine) || !trailer.ends_with(kDashes)) continue;
    std::string_view ignored;
    // Only blanks may follow the closing dashes on their line.
    if (!getLine(restOfLine, ignored).empty()) continue;
    std::string base64;
    // Blanks are removed here, but line breaks go on to base64Decode, which has to accept them for
    // a wrapped body to decode.
    for (char c : rest.substr(0, endIndex)) {
      if (c != ' ' && c != '\t') base64 += c;
    }
    auto bytes = codec::base64Decode(base64);
    if (!bytes.ok()) continue;
    return PemBlock{std::string(typeLine), std::move(*bytes)};
  }
}

std::string pemEncode(std::string_view type, std::string_view der) {
  std::string body = codec::base64Encode(der);
  std::string out = "-----BEGIN " + std::string(type) + "-----\n";
  // The body is cut into lines of 64 characters, the last one shorter where needed. 100 bytes of
  // DER become 136 base64 characters, written as lines of 64, 64 and 8. Empty DER gives the two
  // marker lines with nothing between them.
  for (std::size_t i = 0; i < body.size(); i += 64) {
    out += body.substr(i, 64);
    out += '\n';
  }
  return out + "-----END " + std::string(type) + "-----\n";
}

// ---------------------------------------------------------------------------
// Private keys

enum class KeyKind : std::uint8_t { Rsa, Ecdsa, Ed25519, Dsa, Other };

// Going by the base id folds OpenSSL's alias ids for an algorithm into one. RSA-PSS keys have a
// base id of their own and therefore count as Other, not Rsa.
KeyKind kindOf(const EVP_PKEY* key) {
  switch (EVP_PKEY_get_base_id(key)) {
    case EVP_PKEY_RSA: return KeyKind::Rsa;
    case EVP_PKEY_EC: return KeyKind::Ecdsa;
    case EVP_PKEY_ED25519: return KeyKind::Ed25519;
    case EVP_PKEY_DSA: return KeyKind::Dsa;
    default: return KeyKind::Other;
  }
}

// The EC curve's name in OpenSSL's spelling ("prime256v1").
std::string curveOf(const EVP_PKEY* key) {
  // A key without a group name, or with one too long for the buffer, gives an empty string.
  // goCurve accepts no empty name, so such a key is treated as having an unsupported curve.
  char name[64] = {};
  std::size_t len = 0;
  if (EVP_PKEY_get_utf8_string_param(key, OSSL_PKEY_PARAM_GROUP_NAME, name, sizeof name, &len) != 1) return {};
  return std::string(name, len);
}

// The curves Go's crypto/elliptic has.
bool goCurve(const std::string& curve) {
  // These are P-224, P-256, P-384 and P-521 in OpenSSL's spelling, in which P-256 is "prime256v1".
  // Other curves OpenSSL can load, such as secp256k1, are turned away by the callers.
  return curve == "secp224r1" || curve == "prime256v1" || curve == "secp384r1" || curve == "secp521r1";
}

Owned<EVP_PKEY> generateDsa() {
  Owned<EVP_PKEY_CTX> ctx(EVP_PKEY_CTX_new_from_name(nullptr, "DSA", nullptr));
  EVP_PKEY* params = nullptr;
  // DSA needs domain parameters before a key can exist, so this first context generates them with
  // a 2048-bit p and a 256-bit q. The second context then draws the key from them.
  if (!ctx || EVP_PKEY_paramgen_init(ctx.get()) != 1 || EVP_PKEY_CTX_set_dsa_paramgen_bits(ctx.get(), 2048) != 1 ||
      EVP_PKEY_CTX_set_dsa_paramgen_q_bits(ctx.get(), 256) != 1 || EVP_PKEY_paramgen(ctx.get(), &params) != 1) {
    return nullptr;
  }
  // The parameters get an owner before the next early return, so they are released whether or not
  // key generation succeeds.
  Owned<EVP_PKEY> owned(params);
  Owned<EVP_PKEY_CTX> keyCtx(EVP_PKEY_CTX_new_from_pkey(nullptr, params, nullptr));
  EVP_PKEY* key = nullptr;
  if (!keyCtx || EVP_PKEY_keygen_init(keyCtx.get()) != 1 || EVP_PKEY_keygen(keyCtx.get(), &key) != 1) return nullptr;
  return Owned<EVP_PKEY>(key);
}

// EVP_PKEY_Q_keygen is variadic and reads the RSA size as a size_t. The parameter has that type so
// that no plain int reaches the call, which would be undefined behaviour.
Owned<EVP_PKEY> generateRsa(std::size_t bits) {
  return Owned<EVP_PKEY>(EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", bits));
}

// The PEM block Go's sprig writes for a key: PKCS#1 for RSA, SEC 1 for
// ECDSA, the OpenSSL-style sequence for DSA, PKCS#8 for the others.
std::string privateKeyPem(const EVP_PKEY* key) {
  // For RSA, EC and DSA keys i2d_PrivateKey writes the algorithm's own traditional format, while
  // the default branch builds the PKCS#8 wrapping explicitly. Label and format must stay paired,
  // because parsePrivateKeyPem chooses the expected format by the label alone.
  switch (kindOf(key)) {
    case KeyKind::Rsa: return pemEncode("RSA PRIVATE KEY", toDer(i2d_PrivateKey, key));
    case KeyKind::Ecdsa: return pemEncode("EC PRIVATE KEY", toDer(i2d_PrivateKey, key));
    case KeyKind::Dsa: return pemEncode("DSA PRIVATE KEY", toDer(i2d_PrivateKey, key));
    default: {
      Owned<PKCS8_PRIV_KEY_INFO> p8(EVP_PKEY2PKCS8(key));
      return p8 ? pemEncode("PRIVATE KEY", toDer(i2d_PKCS8_PRIV_KEY_INFO, p8.get())) : std::string();
    }
  }
}

// The shapes of private key DER that Go's parsers tell apart: the tags of
// the top-level sequence's first elements.
enum class KeyShape : std::uint8_t { Pkcs1, Sec1, Pkcs8, Unknown };

// Only the tags are examined, never the values, so a known shape does not mean the key is valid.
// Unknown is not a failure either: the parsers pass such input on to OpenSSL, whose decoder then
// decides.
KeyShape shapeOf(std::string_view der) {
  // Reads one TLV header; false when it does not fit.
  auto header = [](std::string_view& s, unsigned char& tag, std::size_t& len) {
    if (s.size() < 2) return false;
    tag = static_cast<unsigned char>(s[0]);
    std::size_t first = static_cast<unsigned char>(s[1]), skip = 2;
    // A first length byte below 0x80 is the length itself. Otherwise its low seven bits count the
    // length bytes that follow: 30 82 04 A4 has n = 2, a length of 0x04A4 = 1188 and a header of 4
    // bytes.
    if (first < 0x80) {
      len = first;
    } else {
      std::size_t n = first & 0x7F;
      // n == 0 is the indefinite form, which DER does not allow. The limit of four length bytes
      // keeps len from overflowing.
      if (n == 0 || n > 4 || s.size() < 2 + n) return false;
      len = 0;
      for (std::size_t i = 0; i < n; ++i) len = len << 8 | static_cast<unsigned char>(s[2 + i]);
      skip += n;
    }
    // The view now starts at the contents, so the length is checked against what really remains.
    // On false the view has already moved, which is harmless because both callers give up at once.
    s.remove_prefix(skip);
    return len <= s.size();
  };
  unsigned char tag = 0;
  std::size_t len = 0;
  // From here der starts at the sequence's contents, and the substr below leaves out whatever
  // follows the sequence.
  if (!header(der, tag, len) || tag != 0x30) return KeyShape::Unknown;
  std::string_view body = der.substr(0, len);
  std::vector<unsigned char> tags;
  // Six tags are enough to tell the shapes apart, so the remaining integers of an RSA key are not
  // read.
  while (!body.empty() && tags.size() < 6) {
    if (!header(body, tag, len)) return KeyShape::Unknown;
    tags.push_back(tag);
    body.remove_prefix(len);
  }
  // All three shapes open with an INTEGER. An OCTET STRING next means SEC 1 (02 04), an algorithm
  // SEQUENCE and then an OCTET STRING mean PKCS#8 (02 30 04), and six integers in a row mean
  // PKCS#1.
  if (tags.size() >= 2 && tags[0] == 0x02) {
    if (tags[1] == 0x04) return KeyShape::Sec1;
    if (tags[1] == 0x30 && tags.size() >= 3 && tags[2] == 0x04) return KeyShape::Pkcs8;
    if (tags.size() == 6 && std::all_of(tags.begin(), tags.end(), [](unsigned char t) { return t == 0x02; })) {
      return KeyShape::Pkcs1;
    }
  }
  return KeyShape::Unknown;
}

// Go's hint when the DER holds another format than the one asked for.
Error wrongShape(KeyShape shape) {
  // The message names the Go function that would accept the key. The parsers call this only with a
  // recognised shape, so Unknown does not arrive from them.
  switch (shape) {
    case KeyShape::Pkcs1:
      return Error("x509: failed to parse private key (use ParsePKCS1PrivateKey instead for this key format)");
    case KeyShape::Sec1:
      return Error("x509: failed to parse private key (use ParseECPrivateKey instead for this key format)");
    case KeyShape::Pkcs8:
      return Error("x509: failed to parse private key (use ParsePKCS8PrivateKey instead for this key format)");
    default: return Error("asn1: structure error: malformed private key");
  }
}

// The shape is tested before OpenSSL sees the data because d2i_PrivateKey also accepts PKCS#8.
// Without the test, a PKCS#8 key under an "RSA PRIVATE KEY" label would load instead of giving
// Go's hint.
Result<Owned<EVP_PKEY>> parseTyped(int type, KeyShape expected, std::string_view der) {
  KeyShape shape = shapeOf(der);
  if (shape != expected && shape != KeyShape::Unknown) return wrongShape(shape);
  const unsigned char* p = bytesOf(der);
  Owned<EVP_PKEY> key(d2i_PrivateKey(type, nullptr, &p, static_cast<long>(der.size())));
  if (!key) return Error("asn1: structure error: malformed private key");
  return key;
}

Result<Owned<EVP_PKEY>> parsePkcs8(std::string_view der) {
  KeyShape shape = shapeOf(der);
  if (shape != KeyShape::Pkcs8 && shape != KeyShape::Unknown) return wrongShape(shape);
  const unsigned char* p = bytesOf(der);
  Owned<PKCS8_PRIV_KEY_INFO> info(d2i_PKCS8_PRIV_KEY_INFO(nullptr, &p, static_cast<long>(der.size())));
  if (!info) return Error("asn1: structure error: malformed private key");
  const ASN1_OBJECT* algorithm = nullptr;
  // algorithm points into info and is not a copy, so it may be used only while info is alive.
  PKCS8_pkey_get0(&algorithm, nullptr, nullptr, nullptr, info.get());
  Owned<EVP_PKEY> key(EVP_PKCS82PKEY(info.get()));
  // A null key counts as Other, so contents that OpenSSL cannot turn into a key and algorithms
  // outside the three accepted kinds end in the same message.
  KeyKind kind = key ? kindOf(key.get()) : KeyKind::Other;
  if (kind != KeyKind::Rsa && kind != KeyKind::Ecdsa && kind != KeyKind::Ed25519) {
    char oid[128] = {};
    // The last argument asks for the dotted numbers instead of a name. A DSA key wrapped in PKCS#8
    // is reported with 1.2.840.10040.4.1.
    OBJ_obj2txt(oid, sizeof oid, algorithm, 1);
    return Error("x509: PKCS#8 wrapping contained private key with unknown algorithm: " + std::string(oid));
  }
  if (kind == KeyKind::Ecdsa && !goCurve(curveOf(key.get()))) {
    return Error("x509: failed to parse EC private key embedded in PKCS#8: x509: unknown elliptic curve");
  }
  return key;
}

// sprig's parsePrivateKeyPEM.
Result<Owned<EVP_PKEY>> parsePrivateKeyPem(std::string_view text) {
  // Only the first well-formed block counts. If a certificate stands before the key in the text,
  // the result is the error about a block of type CERTIFICATE, and the key behind it is not looked
  // for.
  auto block = pemDecode(text);
  if (!block) return Error("no PEM data in input");
  // The bare label has to be tested first. kSuffix begins with a space, so "PRIVATE KEY" does not
  // end with it and would be reported as holding no private key.
  if (block->type == "PRIVATE KEY") {
    auto key = parsePkcs8(block->bytes);
    if (!key.ok()) return Wrap("decoding PEM as PKCS#8", key.error());
    return key;
  }
  constexpr std::string_view kSuffix = " PRIVATE KEY";
  if (!std::string_view(block->type).ends_with(kSuffix)) {
    return Error("no private key data in PEM block of type " + block->type);
  }
  // "RSA PRIVATE KEY" has 15 characters and the suffix 12, which leaves "RSA".
  std::string_view algorithm = std::string_view(block->type).substr(0, block->type.size() - kSuffix.size());
  if (algorithm == "RSA") {
    auto key = parseTyped(EVP_PKEY_RSA, KeyShape::Pkcs1, block->bytes);
    if (!key.ok()) return Wrap("parsing RSA private key from PEM", key.error());
    return key;
  }
  if (algorithm == "EC") {
    auto key = parseTyped(EVP_PKEY_EC, KeyShape::Sec1, block->bytes);
    // An unsupported curve replaces the parsed key with an error, so it gets the same prefix on
    // the next line as a failed parse.
    if (key.ok() && !goCurve(curveOf(key->get()))) key = Error("x509: unknown elliptic curve");
    if (!key.ok()) return Wrap("parsing EC private key from PEM", key.error());
    return key;
  }
  if (algorithm == "DSA") {
    // A DSA key is a sequence of six integers, which shapeOf would take for PKCS#1. It therefore
    // goes straight to OpenSSL without the shape test.
    const unsigned char* p = bytesOf(block->bytes);
    Owned<EVP_PKEY> key(d2i_PrivateKey(EVP_PKEY_DSA, nullptr, &p, static_cast<long>(block->bytes.size())));
    if (!key) return Error("parsing DSA private key from PEM: asn1: structure error: malformed private key");
    return key;
  }
  // Labels with another algorithm word end here, for example "ENCRYPTED PRIVATE KEY".
  return Error("invalid private key type " + block->type);
}

// Failures are returned as ordinary text, not as an Error, so the message appears in the rendered
// output in place of a key and the template goes on.
Result<std::string> generatePrivateKey(std::string_view type) {
  Owned<EVP_PKEY> key;
  if (type.empty() || type == "rsa") {
    // An empty type means RSA. These standalone keys have 4096 bits, while newRsaKey makes
    // 2048-bit keys for certificates.
    key = generateRsa(4096);
  } else if (type == "dsa") {
    key = generateDsa();
    if (!key) return std::string("failed to generate dsa params: DSA parameter generation failed");
  } else if (type == "ecdsa") {
    key.reset(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
  } else if (type == "ed25519") {
    key.reset(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"));
  } else {
    return "Unknown type " + std::string(type);
  }
  if (!key) return std::string("failed to generate private key: key generation failed");
  return privateKeyPem(key.get());
}

// ---------------------------------------------------------------------------
// Certificates

// What getBaseCertTemplate fills in.
struct CertTemplate {
  // May be empty. The subject then has no entries, and addExtensions marks the alternative names
  // as critical.
  std::string commonName;
  std::vector<std::string> ips;  // 4 or 16 bytes each
  std::vector<std::string> dnsNames;
  // Not range-checked: zero or a negative count gives an end date at or before the moment of
  // issue.
  std::int64_t daysValid = 0;
  // Set only by caWithKey. It adds the keyCertSign usage, the CA flag and the subject key
  // identifier.
  bool isCA = false;
};

// net.ParseIP: the first '.' or ':' decides between IPv4 and IPv6.
std::optional<std::string> parseIP(const std::string& text) {
  std::size_t at = text.find_first_of(".:");
  if (at == std::string::npos) return std::nullopt;
  std::array<unsigned char, 16> buf{};
  const bool v4 = text[at] == '.';
  if (inet_pton(v4 ? AF_INET : AF_INET6, text.c_str(), buf.data()) != 1) return std::nullopt;
  if (v4) return std::string(reinterpret_cast<const char*>(buf.data()), 4);
  // An IPv4-mapped address is written in its four bytes, as Go's To4 does.
  static constexpr std::array<unsigned char, 12> kMapped = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
  if (std::equal(kMapped.begin(), kMapped.end(), buf.begin())) {
    return std::string(reinterpret_cast<const char*>(buf.data()) + 12, 4);
  }
  return std::string(reinterpret_cast<const char*>(buf.data()), 16);
}

Result<CertTemplate> baseTemplate(std::string cn, const ListArg& ips, const ListArg& dnsNames, std::int64_t days) {
  CertTemplate t{std::move(cn), {}, {}, days, false};
  // The first bad entry ends the whole call. Good entries keep their order, and duplicates are
  // kept.
  for (const Value& ip : ips.list().items()) {
    if (ip.kind() != tmpl::Kind::String) return Error("error parsing ip: " + tmpl::ToString(ip) + " is not a string");
    auto bytes = parseIP(ip.text());
    if (!bytes) return Error("error parsing ip: " + ip.text());
    t.ips.push_back(*bytes);
  }
  for (const Value& name : dnsNames.list().items()) {
    // Only the kind is checked here; certAndKey later turns away names with non-ASCII characters.
    if (name.kind() != tmpl::Kind::String) {
      return Error("error processing alternate dns name: " + tmpl::ToString(name) + " is not a string");
    }
    t.dnsNames.push_back(name.text());
  }
  return t;
}

// Go's choice of ASN.1 string type for a name attribute: PrintableString
// when every character allows it, UTF8String otherwise.
bool printable(std::string_view s) {
  for (unsigned char c : s) {
    // The range from the apostrophe to ')' takes in '(' as well, and '+' to '/' takes in the
    // comma, '-' and '.'. The asterisk lies between the two ranges, so "*.example.com" becomes a
    // UTF8String.
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || (c >= '\'' && c <= ')') ||
              (c >= '+' && c <= '/') || c == ' ' || c == ':' || c == '=' || c == '?';
    if (!ok) return false;
  }
  return true;
}

Result<Owned<X509_NAME>> subjectName(const std::string& cn) {
  Owned<X509_NAME> name(X509_NAME_new());
  // An empty common name gives a subject without entries instead of an entry holding an empty
  // string. certAndKey recognises this case by the entry count.
  if (cn.empty()) return name;
  if (!gostd::utf8::ValidString(cn)) return Error("asn1: string not valid UTF-8");
  int type = printable(cn) ? V_ASN1_PRINTABLESTRING : V_ASN1_UTF8STRING;
  // Because the type is a concrete ASN.1 type and not one of OpenSSL's MBSTRING codes, the bytes
  // are stored as they are. The -1 and 0 append the entry as a new name component.
  X509_NAME_add_entry_by_NID(name.get(), NID_commonName, type, bytesOf(cn), static_cast<int>(cn.size()), -1, 0);
  return name;
}

// The digest Go signs with for a signing key; nullopt for keys it cannot
// sign with. Ed25519 signs without a separate digest (nullptr).
Result<const EVP_MD*> signingDigest(const EVP_PKEY* key) {
  // A null digest is a success and means Ed25519, so callers must test ok() and not the pointer.
  // P-224 and P-256 share SHA-256.
  switch (kindOf(key)) {
    case KeyKind::Rsa: return EVP_sha256();
    case KeyKind::Ecdsa: {
      std::string curve = curveOf(key);
      if (curve == "secp384r1") return EVP_sha384();
      if (curve == "secp521r1") return EVP_sha512();
      return EVP_sha256();
    }
    case KeyKind::Ed25519: return static_cast<const EVP_MD*>(nullptr);
    case KeyKind::Dsa: return Error("x509: certificate private key does not implement crypto.Signer");
    default: return Error("x509: only RSA, ECDSA and Ed25519 keys supported");
  }
}

// The bits of the subject public key (the BIT STRING's content), which Go
// hashes into a CA's subject key identifier.
std::string publicKeyBits(const EVP_PKEY* key) {
  // The public key is encoded and read back as an X509_PUBKEY because that type gives access to
  // the key bits without the algorithm identifier around them.
  std::string der = toDer(i2d_PUBKEY, key);
  const unsigned char* p = bytesOf(der);
  X509_PUBKEY* pub = d2i_X509_PUBKEY(nullptr, &p, static_cast<long>(der.size()));
  // bits points into pub, so the bytes are copied into out before pub is freed.
  const unsigned char* bits = nullptr;
  int len = 0;
  std::string out;
  if (pub && X509_PUBKEY_get0_param(nullptr, &bits, &len, nullptr, pub) == 1) {
    out.assign(reinterpret_cast<const char*>(bits), static_cast<std::size_t>(len));
  }
  X509_PUBKEY_free(pub);
  return out;
}

// Copies the bytes. Callers that hand the string to an OpenSSL structure use release(), because
// the structure then frees it.
Owned<ASN1_OCTET_STRING> octets(std::string_view bytes) {
  Owned<ASN1_OCTET_STRING> s(ASN1_OCTET_STRING_new());
  ASN1_OCTET_STRING_set(s.get(), bytesOf(bytes), static_cast<int>(bytes.size()));
  return s;
}

// Go's extensions, in Go's order: key usage, extended key usage, basic
// constraints, subject and authority key identifiers, alternative names.
void addExtensions(X509* x, const CertTemplate& t, bool subjectEmpty, const std::string& subjectKeyId,
                   const std::string& authorityKeyId) {
  // Bit 0 is the highest bit of the first byte, so the usages come to 0xA0 for an ordinary
  // certificate and 0xA4 for a CA.
  Owned<ASN1_BIT_STRING> usage(ASN1_BIT_STRING_new());
  ASN1_BIT_STRING_set_bit(usage.get(), 0, 1);              // digitalSignature
  ASN1_BIT_STRING_set_bit(usage.get(), 2, 1);              // keyEncipherment
  if (t.isCA) ASN1_BIT_STRING_set_bit(usage.get(), 5, 1);  // keyCertSign
  // The add1 call encodes the value into the certificate, so the local handle still owns it. The 1
  // after the value marks the extension critical. X509V3_ADD_APPEND puts each one at the end, so
  // the order of these calls is the order in the certificate.
  X509_add1_ext_i2d(x, NID_key_usage, usage.get(), 1, X509V3_ADD_APPEND);

  Owned<EXTENDED_KEY_USAGE> extUsage(sk_ASN1_OBJECT_new_null());
  // OBJ_nid2obj returns OpenSSL's built-in objects, which are not really freed when the list is
  // released.
  sk_ASN1_OBJECT_push(extUsage.get(), OBJ_nid2obj(NID_server_auth));
  sk_ASN1_OBJECT_push(extUsage.get(), OBJ_nid2obj(NID_client_auth));
  X509_add1_ext_i2d(x, NID_ext_key_usage, extUsage.get(), 0, X509V3_ADD_APPEND);

  Owned<BASIC_CONSTRAINTS> constraints(BASIC_CONSTRAINTS_new());
  // 0xFF is how DER writes true. False is the default and is left out of the encoding, so an
  // ordinary certificate carries the extension with an empty sequence.
  constraints->ca = t.isCA ? 0xFF : 0;
  X509_add1_ext_i2d(x, NID_basic_constraints, constraints.get(), 1, X509V3_ADD_APPEND);

  if (!subjectKeyId.empty()) {
    X509_add1_ext_i2d(x, NID_subject_key_identifier, octets(subjectKeyId).get(), 0, X509V3_ADD_APPEND);
  }
  if (!authorityKeyId.empty()) {
    Owned<AUTHORITY_KEYID> akid(AUTHORITY_KEYID_new());
    // akid takes over the string and frees it, hence release().
    akid->keyid = octets(authorityKeyId).release();
    X509_add1_ext_i2d(x, NID_authority_key_identifier, akid.get(), 0, X509V3_ADD_APPEND);
  }
  if (!t.dnsNames.empty() || !t.ips.empty()) {
    Owned<GENERAL_NAMES> names(sk_GENERAL_NAME_new_null());
    for (const std::string& dns : t.dnsNames) {
      // Ownership passes upwards: the string belongs to the GENERAL_NAME after set0, and that
      // belongs to the list after the push. Freeing the list releases them all, so none of them
      // gets a handle of its own.
      ASN1_IA5STRING* ia5 = ASN1_IA5STRING_new();
      ASN1_STRING_set(ia5, dns.data(), static_cast<int>(dns.size()));
      GENERAL_NAME* name = GENERAL_NAME_new();
      GENERAL_NAME_set0_value(name, GEN_DNS, ia5);
      sk_GENERAL_NAME_push(names.get(), name);
    }
    for (const std::string& ip : t.ips) {
      GENERAL_NAME* name = GENERAL_NAME_new();
      GENERAL_NAME_set0_value(name, GEN_IPADD, octets(ip).release());
      sk_GENERAL_NAME_push(names.get(), name);
    }
    // With an empty subject these names are the only identity in the certificate, and RFC 5280
    // then requires the extension to be critical.
    X509_add1_ext_i2d(x, NID_subject_alt_name, names.get(), subjectEmpty ? 1 : 0, X509V3_ADD_APPEND);
  }
}

// A random serial number in [0, 2^128).
Owned<BIGNUM> randomSerial() {
  std::array<unsigned char, 16> bytes{};
  RAND_bytes(bytes.data(), static_cast<int>(bytes.size()));
  return Owned<BIGNUM>(BN_bin2bn(bytes.data(), static_cast<int>(bytes.size()), nullptr));
}

// Go's CreateCertificate of the template for the signee's public key,
// signed by signer under parent (the template itself when null), then the
// PEM texts sprig returns.
Result<Certificate> certAndKey(const CertTemplate& t, const EVP_PKEY* signee, X509* parent, EVP_PKEY* signer) {
  auto wrap = [](const Error& e) { return Wrap("error creating certificate", e); };
  // The order of the checks decides which error is reported. A self-signed DSA request fails here
  // on the signer, while a DSA key to be signed by an RSA CA fails at the public key check below.
  auto md = signingDigest(signer);
  if (!md.ok()) return wrap(md.error());
  if (kindOf(signee) == KeyKind::Dsa) return wrap(Error("x509: unsupported public key type: *dsa.PublicKey"));
  auto subject = subjectName(t.commonName);
  if (!subject.ok()) return wrap(subject.error());
  // issuer is borrowed from parent or subject, and both outlive its last use.
  const X509_NAME* issuer = parent ? X509_get_subject_name(parent) : subject->get();
  const std::string subjectDer = toDer(i2d_X509_NAME, subject->get());

  std::string authorityKeyId;
  // The authority key identifier is added only when issuer and subject differ, compared by their
  // DER. A certificate with the same name as its CA gets none, and neither does one whose CA
  // carries no subject key identifier.
  if (parent && toDer(i2d_X509_NAME, issuer) != subjectDer) {
    if (const ASN1_OCTET_STRING* skid = X509_get0_subject_key_id(parent)) {
      authorityKeyId.assign(reinterpret_cast<const char*>(ASN1_STRING_get0_data(skid)),
                            static_cast<std::size_t>(ASN1_STRING_length(skid)));
    }
  }
  std::string subjectKeyId;
  if (t.isCA) {
    // SHA-1 yields 20 bytes and serves here only to name the key; the signature uses the digest
    // from signingDigest.
    std::array<unsigned char, 20> sha1{};
    std::string bits = publicKeyBits(signee);
    EVP_Digest(bits.data(), bits.size(), sha1.data(), nullptr, EVP_sha1(), nullptr);
    subjectKeyId.assign(reinterpret_cast<const char*>(sha1.data()), sha1.size());
  }
  // EVP_PKEY_eq returns 1 only for equal keys and other values, some negative, for different types
  // or errors, so the test is against 1. With a key foreign to the parent the signature could not
  // be verified by the parent certificate.
  if (parent && EVP_PKEY_eq(X509_get0_pubkey(parent), signer) != 1) {
    return wrap(Error("x509: provided PrivateKey doesn't match parent's PublicKey"));
  }
  for (const std::string& dns : t.dnsNames) {
    // IA5String holds 7-bit characters, so "münchen.example" fails while its "xn--" form passes.
    // The loop variable is unsigned because a plain char may be negative for such bytes.
    for (unsigned char c : dns) {
      if (c >= 0x80) return wrap(Error("x509: " + gostd::strconv::Quote(dns) + " cannot be encoded as an IA5String"));
    }
  }

  Owned<X509> x(X509_new());
  // Extensions exist only in version 3 certificates.
  X509_set_version(x.get(), X509_VERSION_3);
  Owned<BIGNUM> serial = randomSerial();
  // The getter returns the certificate's own serial field, so the number is written in place.
  BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(x.get()));
  X509_set_issuer_name(x.get(), issuer);
  X509_set_subject_name(x.get(), subject->get());
  // time.Now() and time.Now().Add(days * 24h), the product wrapping as
  // Go's Duration arithmetic does.
  const auto day = static_cast<std::uint64_t>(24 * gostd::time::kHour);
  // The multiplication is unsigned because signed overflow is undefined. With Go's nanosecond
  // Duration a day is 86,400,000,000,000, so 106751 days still fit into 64 bits, while 106752 wrap
  // to a negative span and put the end date in the past.
  const auto validFor = static_cast<gostd::time::Duration>(static_cast<std::uint64_t>(t.daysValid) * day);
  if (!ASN1_TIME_set(X509_getm_notBefore(x.get()), gostd::time::Time::Now().Unix()) ||
      !ASN1_TIME_set(X509_getm_notAfter(x.get()), gostd::time::Time::Now().Add(validFor).Unix())) {
    return wrap(Error("asn1: cannot represent time"));
  }
  X509_set_pubkey(x.get(), const_cast<EVP_PKEY*>(signee));
  addExtensions(x.get(), t, X509_NAME_entry_count(subject->get()) == 0, subjectKeyId, authorityKeyId);
  // The signature covers everything set above, so it has to come last. X509_sign returns the
  // signature's size, and zero or less means failure.
  if (X509_sign(x.get(), signer, *md) <= 0) return wrap(Error("x509: signing failed"));
  // The key returned is the one that belongs to the new certificate, not the signer's.
  return Certificate{pemEncode("CERTIFICATE", toDer(i2d_X509, x.get())), privateKeyPem(signee)};
}

Result<Owned<X509>> parseCertificate(std::string_view der) {
  const unsigned char* p = bytesOf(der);
  Owned<X509> cert(d2i_X509(nullptr, &p, static_cast<long>(der.size())));
  if (!cert) return Error("x509: malformed certificate");
  return cert;
}

Result<Owned<EVP_PKEY>> keyFromPem(std::string_view pem) {
  auto key = parsePrivateKeyPem(pem);
  if (!key.ok()) return Wrap("parsing private key", key.error());
  return key;
}

// Without a parent the subject also serves as issuer, and the one key is both certified and
// signing.
Result<Certificate> selfSigned(CertTemplate t, Result<Owned<EVP_PKEY>> key) {
  if (!key.ok()) return key.error();
  return certAndKey(t, key->get(), nullptr, key->get());
}

// The key arrives as a Result, so generated and supplied keys share this path and their errors
// surface in selfSigned. A CA gets no alternative names.
Result<Certificate> caWithKey(std::string cn, std::int64_t days, Result<Owned<EVP_PKEY>> key) {
  CertTemplate t{std::move(cn), {}, {}, days, true};
  return selfSigned(std::move(t), std::move(key));
}

Result<Certificate> selfSignedWithKey(std::string cn, const ListArg& ips, const ListArg& dns, std::int64_t days,
                                      Result<Owned<EVP_PKEY>> key) {
  // Checked before the lists, so a bad key is reported ahead of a bad address.
  if (!key.ok()) return key.error();
  auto t = baseTemplate(std::move(cn), ips, dns, days);
  if (!t.ok()) return t.error();
  return selfSigned(std::move(*t), std::move(key));
}

Result<Certificate> signedWithKey(std::string cn, const ListArg& ips, const ListArg& dns, std::int64_t days,
                                  const Certificate& ca, Result<Owned<EVP_PKEY>> key) {
  if (!key.ok()) return key.error();
  // Only the first block is read, so if the text holds several certificates the first one is the
  // issuer.
  auto block = pemDecode(ca.cert);
  if (!block) return Error("unable to decode certificate");
  auto signerCert = parseCertificate(block->bytes);
  if (!signerCert.ok()) return Wrap("error parsing certificate: decodedSignerCert.Bytes", signerCert.error());
  auto signerKey = parsePrivateKeyPem(ca.key);
  if (!signerKey.ok()) return Wrap("error parsing private key", signerKey.error());
  auto t = baseTemplate(std::move(cn), ips, dns, days);
  if (!t.ok()) return t.error();
  // certAndKey only borrows the certificate and both keys; the locals here keep them alive during
  // the call.
  return certAndKey(*t, key->get(), signerCert->get(), signerKey->get());
}

Result<Owned<EVP_PKEY>> newRsaKey() {
  Owned<EVP_PKEY> key = generateRsa(2048);
  if (!key) return Error("error generating rsa key: key generation failed");
  return key;
}

// Both arguments are base64 around PEM text, so each is decoded twice before it is parsed.
Result<Certificate> buildCustomCert(std::string_view b64cert, std::string_view b64key) {
  auto cert = codec::base64Decode(b64cert);
  if (!cert.ok()) return Error("unable to decode base64 certificate");
  auto key = codec::base64Decode(b64key);
  if (!key.ok()) return Error("unable to decode base64 private key");
  auto block = pemDecode(*cert);
  if (!block) return Error("unable to decode certificate");
  auto parsed = parseCertificate(block->bytes);
  if (!parsed.ok()) return Wrap("error parsing certificate: decodedCert.Bytes", parsed.error());
  auto parsedKey = parsePrivateKeyPem(*key);
  if (!parsedKey.ok()) return Wrap("error parsing private key", parsedKey.error());
  // Parsing only validates. The decoded input is returned unchanged, including any further blocks,
  // such as the rest of a chain.
  return Certificate{std::move(*cert), std::move(*key)};
}

}  // namespace

void AddCertificateFunctions(tmpl::FuncMap& funcs) {
  using spe::Certificate;
  funcs.Add("genPrivateKey", [](std::string type) -> std::string {
    auto pem = generatePrivateKey(type);
    return pem.ok() ? *pem : pem.error().message();
  });
  funcs.Add("buildCustomCert", [](std::string cert, std::string key) { return buildCustomCert(cert, key); });
  // The key is generated while the arguments are evaluated, before the helper runs, so each call
  // pays for a new 2048-bit key even when a later check fails.
  funcs.Add("genCA", [](std::string cn, GoInt days) { return caWithKey(std::move(cn), days, newRsaKey()); });
  funcs.Add("genCAWithKey", [](std::string cn, GoInt days, std::string key) {
    return caWithKey(std::move(cn), days, keyFromPem(key));
  });
  funcs.Add("genSelfSignedCert", [](std::string cn, ListArg ips, ListArg dns, GoInt days) {
    return selfSignedWithKey(std::move(cn), ips, dns, days, newRsaKey());
  });
  funcs.Add("genSelfSignedCertWithKey", [](std::string cn, ListArg ips, ListArg dns, GoInt days, std::string key) {
    return selfSignedWithKey(std::move(cn), ips, dns, days, keyFromPem(key));
  });
  // ca has the type the other functions here return, so the result of genCA or buildCustomCert can
  // be the issuer.
  funcs.Add("genSignedCert", [](std::string cn, ListArg ips, ListArg dns, GoInt days, Certificate ca) {
    return signedWithKey(std::move(cn), ips, dns, days, ca, newRsaKey());
  });
  funcs.Add("genSignedCertWithKey",
            [](std::string cn, ListArg ips, ListArg dns, GoInt days, Certificate ca, std::string key) {
              return signedWithKey(std::move(cn), ips, dns, days, ca, keyFromPem(key));
            });
}

}  // namespace zuziradi::sprig::spe
