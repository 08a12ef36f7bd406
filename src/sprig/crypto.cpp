// sprig's hashes, password functions, AES encryption and random values.
#include <crypt.h>
#include <nettle/sha1.h>
#include <nettle/sha2.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <zlib.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>

#include "codec/base64.hpp"
#include "gostd/rand.hpp"
#include "sprig/spe_internal.hpp"

namespace zuziradi::sprig::spe {

using tmpl::GoInt;
using tmpl::Value;

namespace {

// ---------------------------------------------------------------------------
// Hashes

// The two hashes charts use most (checksum annotations) come from Nettle,
// which needs no set-up: OpenSSL's first digest loads its configuration and
// providers, which costs more than rendering a typical chart.
template <typename Context, std::size_t Size>
std::string hexDigest(void (*init)(Context*), void (*update)(Context*, std::size_t, const std::uint8_t*),
                      void (*finish)(Context*, std::size_t, std::uint8_t*), std::string_view data) {
  Context context;
  init(&context);
  // Nettle takes the length before the data. Size must be the full length of the hash, since
  // finish writes only as many bytes as it is told to.
  update(&context, data.size(), reinterpret_cast<const std::uint8_t*>(data.data()));
  std::array<std::uint8_t, Size> digest{};
  finish(&context, digest.size(), digest.data());
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (const std::uint8_t byte : digest) {
    // The high four bits come first and each byte always gives two digits, so 0x0A becomes "0a"
    // and leading zeros survive.
    out += kHex[byte >> 4];
    out += kHex[byte & 15];
  }
  return out;
}

std::string adler32sum(std::string_view data) {
  // The call with a null buffer returns the start value 1, so empty input gives "1".
  uLong sum = adler32(0L, Z_NULL, 0);
  // zlib takes lengths as uInt: feed large inputs in pieces.
  constexpr std::size_t kChunk = 1u << 30;
  // The running sum goes into the next call, so the pieces give the same result as one pass. An
  // input of 2.5 GiB takes three rounds.
  for (std::size_t i = 0; i < data.size(); i += kChunk) {
    std::size_t n = std::min(kChunk, data.size() - i);
    sum = adler32(sum, reinterpret_cast<const Bytef*>(data.data() + i), static_cast<uInt>(n));
  }
  return std::to_string(sum);
}

// ---------------------------------------------------------------------------
// Passwords

// bcrypt with cost 10 and a "$2a$" prefix, as golang.org/x/crypto/bcrypt
// writes it.
std::string bcrypt(const std::string& password) {
  char salt[CRYPT_GENSALT_OUTPUT_SIZE];
  // crypt_data takes up tens of kilobytes, so it lives on the heap.
  auto data = std::make_unique<crypt_data>();
  const char* hash = nullptr;
  // The null pointer with length 0 makes the library draw the random salt itself. Cost 10 means
  // 2^10 = 1024 rounds.
  if (crypt_gensalt_rn("$2a$", 10, nullptr, 0, salt, sizeof salt) != nullptr) {
    hash = crypt_rn(password.c_str(), salt, data.get(), sizeof *data);
  }
  // A real hash starts with '$', and a leading '*' is the library's mark for failure. The message
  // is returned as ordinary text, so it lands in the template's output.
  if (hash == nullptr || hash[0] == '*') {
    return "failed to encrypt string with bcrypt: " + std::string(std::strerror(errno));
  }
  return hash;
}

std::string htpasswd(const std::string& user, const std::string& password) {
  // The colon separates name and hash in an htpasswd line, so a name containing one could not be
  // read back.
  if (user.find(':') != std::string::npos) return "invalid username: " + user;
  return user + ":" + bcrypt(password);
}

// The character classes of the masterpassword templates.
std::string_view templateCharacters(char c) {
  // derivePassword takes a remainder by the size of the set, so every letter used in
  // passwordTemplates needs a case here. The order of the characters counts too: changing it
  // changes the derived passwords.
  switch (c) {
    case 'V': return "AEIOU";
    case 'C': return "BCDFGHJKLMNPQRSTVWXYZ";
    case 'v': return "aeiou";
    case 'c': return "bcdfghjklmnpqrstvwxyz";
    case 'A': return "AEIOUBCDFGHJKLMNPQRSTVWXYZ";
    case 'a': return "AEIOUaeiouBCDFGHJKLMNPQRSTVWXYZbcdfghjklmnpqrstvwxyz";
    case 'n': return "0123456789";
    case 'o': return "@&%?,=[]_:-+*$#!'^~;()/.";
    case 'x': return "AEIOUaeiouBCDFGHJKLMNPQRSTVWXYZbcdfghjklmnpqrstvwxyz0123456789!@#$%^&*()";
    default: return {};
  }
}

// The seed selects a template by position, so order and number are part of the algorithm. An empty
// list marks an unknown type. No template may exceed 31 letters, because the seed has 32 bytes and
// the first one selects the template.
std::vector<std::string_view> passwordTemplates(std::string_view type) {
  if (type == "maximum") return {"anoxxxxxxxxxxxxxxxxx", "axxxxxxxxxxxxxxxxxno"};
  if (type == "long") {
    return {"CvcvnoCvcvCvcv", "CvcvCvcvnoCvcv", "CvcvCvcvCvcvno", "CvccnoCvcvCvcv", "CvccCvcvnoCvcv", "CvccCvcvCvcvno",
            "CvcvnoCvccCvcv", "CvcvCvccnoCvcv", "CvcvCvccCvcvno", "CvcvnoCvcvCvcc", "CvcvCvcvnoCvcc", "CvcvCvcvCvccno",
            "CvccnoCvccCvcv", "CvccCvccnoCvcv", "CvccCvccCvcvno", "CvcvnoCvccCvcc", "CvcvCvccnoCvcc", "CvcvCvccCvccno",
            "CvccnoCvcvCvcc", "CvccCvcvnoCvcc", "CvccCvcvCvccno"};
  }
  if (type == "medium") return {"CvcnoCvc", "CvcCvcno"};
  if (type == "short") return {"Cvcn"};
  if (type == "basic") return {"aaanaaan", "aannaaan", "aaannaaa"};
  if (type == "pin") return {"nnnn"};
  return {};
}

void appendBigEndian32(std::string& out, std::uint32_t v) {
  // The highest byte goes first, so 1 becomes 00 00 00 01. shift is signed so that the step below
  // 0 ends the loop.
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
}

// The masterpassword algorithm: an scrypt key from the password and user,
// an HMAC-SHA256 seed from the site and counter, and characters picked from
// a template by the seed's bytes.
std::string derivePassword(std::uint32_t counter, std::string_view type, std::string_view password,
                           std::string_view user, std::string_view site) {
  std::vector<std::string_view> templates = passwordTemplates(type);
  if (templates.empty()) return "cannot find password template " + std::string(type);
  constexpr std::string_view kSeed = "com.lyndir.masterpassword";

  std::string salt(kSeed);
  // The length counts bytes, not characters. For the user "bob" the salt is the seed text, 00 00
  // 00 03 and "bob".
  appendBigEndian32(salt, static_cast<std::uint32_t>(user.size()));
  salt += user;
  std::array<unsigned char, 64> key{};
  constexpr std::uint64_t kN = 32768, kR = 8, kP = 2;
  // scrypt needs about 128 * N * r = 32 MiB here, plus some working space, which exceeds OpenSSL's
  // default limit. The explicit 256 MiB lets the call succeed.
  constexpr std::uint64_t kMaxMemory = 256u << 20;
  if (EVP_PBE_scrypt(password.data(), password.size(), reinterpret_cast<const unsigned char*>(salt.data()), salt.size(),
                     kN, kR, kP, kMaxMemory, key.data(), key.size()) != 1) {
    return "failed to derive password: scrypt failed";
  }

  std::string message(kSeed);
  appendBigEndian32(message, static_cast<std::uint32_t>(site.size()));
  message += site;
  // The counter enters the message last, so raising it yields a new password for the same site.
  appendBigEndian32(message, counter);
  std::array<unsigned char, EVP_MAX_MD_SIZE> seed{};
  unsigned int seedSize = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(message.data()),
       message.size(), seed.data(), &seedSize);

  // With the two "medium" templates a first byte of 7 gives 7 % 2 = 1 and selects "CvcCvcno".
  std::string_view chosen = templates[seed[0] % templates.size()];
  std::string out;
  for (std::size_t i = 0; i < chosen.size(); ++i) {
    std::string_view chars = templateCharacters(chosen[i]);
    // Byte 0 has already chosen the template, hence i + 1. For the letter 'n' a byte of 57 gives
    // 57 % 10 = 7, the digit "7".
    out += chars[seed[i + 1] % chars.size()];
  }
  return out;
}

// ---------------------------------------------------------------------------
// AES

constexpr std::size_t kBlock = 16;

// sprig's key: the password's first 32 bytes, zero-padded.
std::array<unsigned char, 32> aesKey(std::string_view password) {
  // Bytes past the 32nd have no effect, so passwords that differ only there give the same key.
  std::array<unsigned char, 32> key{};
  std::memcpy(key.data(), password.data(), std::min(password.size(), key.size()));
  return key;
}

// AES-256-CBC without OpenSSL's padding (callers pad or unpad).
bool cbc(bool encrypt, const std::array<unsigned char, 32>& key, const unsigned char* iv, std::string_view in,
         std::string& out) {
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  // The buffer must have its full size before the cipher writes into it. With padding off, whole
  // blocks come out at the length they went in and nothing is held back for a final call, so the
  // input must be a multiple of 16 bytes.
  out.resize(in.size());
  int n = 0;
  return ctx && EVP_CipherInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, key.data(), iv, encrypt ? 1 : 0) == 1 &&
         EVP_CIPHER_CTX_set_padding(ctx.get(), 0) == 1 &&
         EVP_CipherUpdate(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &n,
                          reinterpret_cast<const unsigned char*>(in.data()), static_cast<int>(in.size())) == 1;
}

// PKCS#7 padding, a random IV in front, base64.
Result<std::string> encryptAES(std::string_view password, std::string_view plaintext) {
  // Empty text stays empty instead of becoming a block of padding, and decryptAES mirrors this.
  if (plaintext.empty()) return std::string();
  std::string content(plaintext);
  // The padding is 1 to 16 bytes, each holding that count. Five bytes of text get 11 bytes of
  // value 11, and 16 bytes get a whole extra block, so the last byte always tells how much to
  // remove.
  const std::size_t padding = kBlock - content.size() % kBlock;
  content.append(padding, static_cast<char>(padding));
  std::array<unsigned char, kBlock> iv{};
  if (!gostd::rand::Read(iv)) return Error("crypto/rand: no random bytes");
  std::string ciphertext;
  if (!cbc(true, aesKey(password), iv.data(), content, ciphertext)) return Error("crypto/aes: encryption failed");
  // The IV is needed for decryption, so it travels in front. Five bytes of text make 16 + 16 = 32
  // bytes, or 44 base64 characters.
  return codec::base64Encode(std::string(reinterpret_cast<const char*>(iv.data()), iv.size()) + ciphertext);
}

// The inverse of encryptAES, with the runtime panics Go's code runs into on
// short or malformed input.
Result<std::string> decryptAES(std::string_view password, std::string_view crypt64) {
  if (crypt64.empty()) return std::string();
  auto crypt = codec::base64Decode(crypt64);
  if (!crypt.ok()) return crypt.error();
  // The capacity in the message comes from the text's length: "YWJj" holds 3 bytes and is reported
  // with 4 / 4 * 3 = 3.
  if (crypt->size() < kBlock) {
    // The decoded bytes sit in a buffer sized for the whole text.
    return Error("runtime error: slice bounds out of range [:16] with capacity " +
                 std::to_string(crypt64.size() / 4 * 3));
  }
  std::string_view blocks = std::string_view(*crypt).substr(kBlock);
  if (blocks.size() % kBlock != 0) return Error("crypto/cipher: input not full blocks");
  // An IV alone passes the check for full blocks, since 0 is a multiple of 16. It has to stop
  // here, because back() below needs at least one byte.
  if (blocks.empty()) return Error("runtime error: index out of range [-1]");
  std::string decrypted;
  if (!cbc(false, aesKey(password), reinterpret_cast<const unsigned char*>(crypt->data()), blocks, decrypted)) {
    return Error("crypto/aes: decryption failed");
  }
  const auto pad = static_cast<unsigned char>(decrypted.back());
  // The cast keeps the subtraction signed: 16 decrypted bytes ending in 200 report 16 - 200 =
  // -184.
  if (pad > decrypted.size()) {
    return Error("runtime error: slice bounds out of range [:" +
                 std::to_string(static_cast<long long>(decrypted.size()) - pad) + "]");
  }
  decrypted.erase(decrypted.size() - pad);  // shrinks only: pad <= size
  return decrypted;
}

// ---------------------------------------------------------------------------
// Random values

// Beyond this a request is refused rather than attempted.
constexpr std::int64_t kMaxRandomBytes = std::int64_t{1} << 30;

Result<std::string> randBytes(std::int64_t count) {
  // The check comes before the cast below, which would turn a negative count into a huge size.
  // Zero is allowed and gives an empty string.
  if (count < 0 || count > kMaxRandomBytes) return Error("runtime error: makeslice: len out of range");
  std::string buf(static_cast<std::size_t>(count), '\0');
  if (!gostd::rand::Read({reinterpret_cast<unsigned char*>(buf.data()), buf.size()})) {
    return Error("crypto/rand: no random bytes");
  }
  // The result is longer than count, since it is base64: 16 bytes give 24 characters.
  return codec::base64Encode(buf);
}

// A random (version 4, RFC 4122 variant) UUID in its text form.
std::string uuidv4() {
  std::array<unsigned char, 16> b{};
  // Go panics when the generator fails; a zero UUID is the quiet stand-in.
  if (!gostd::rand::Read(b)) b.fill(0);
  // The high half of byte 6 becomes the version digit, so 0xB7 turns into 0x47. Byte 8 gets 10 as
  // its top two bits, so 0xFF turns into 0xBF and the digit there is 8, 9, a or b.
  b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);
  b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < b.size(); ++i) {
    // Hyphens before bytes 4, 6, 8 and 10 give the groups of 8, 4, 4, 4 and 12 digits.
    if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
    out += kHex[b[i] >> 4];
    out += kHex[b[i] & 15];
  }
  return out;
}

}  // namespace

void AddCryptoFunctions(tmpl::FuncMap& funcs) {
  funcs.Add("sha1sum", [](std::string s) {
    return hexDigest<sha1_ctx, SHA1_DIGEST_SIZE>(sha1_init, sha1_update, sha1_digest, s);
  });
  funcs.Add("sha256sum", [](std::string s) {
    return hexDigest<sha256_ctx, SHA256_DIGEST_SIZE>(sha256_init, sha256_update, sha256_digest, s);
  });
  funcs.Add("adler32sum", [](std::string s) { return adler32sum(s); });
  // Each call draws a new salt, so the same password renders differently every time.
  funcs.Add("bcrypt", [](std::string s) { return bcrypt(s); });
  funcs.Add("htpasswd", [](std::string user, std::string password) { return htpasswd(user, password); });
  // The counter is a uint32 parameter, which the binder has no C++ type for.
  funcs.Add(std::make_shared<tmpl::Function>(
      "derivePassword",
      std::vector<tmpl::TypeRef>{tmpl::Type::Scalar(tmpl::TypeKind::Uint32), tmpl::Type::String(), tmpl::Type::String(),
                                 tmpl::Type::String(), tmpl::Type::String()},
      false,
      [](tmpl::Call& call) -> Result<Value> {
        // The parameter is declared as Uint32 above, so the narrowing cast loses nothing. The
        // order is counter, type, password, user, site.
        return Value::String(derivePassword(static_cast<std::uint32_t>(call[0].unsignedInteger()), call[1].text(),
                                            call[2].text(), call[3].text(), call[4].text()));
      },
      "string"));
  funcs.Add("encryptAES", [](std::string password, std::string text) { return encryptAES(password, text); });
  funcs.Add("decryptAES", [](std::string password, std::string text) { return decryptAES(password, text); });
  funcs.Add("randBytes", [](GoInt count) { return randBytes(count); });
  funcs.Add("uuidv4", [] { return uuidv4(); });
}

}  // namespace zuziradi::sprig::spe
