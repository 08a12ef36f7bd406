// sprig's genPrivateKey and certificate functions, by the properties of
// what they make: the PEM blocks Go writes, and certificates as Go's
// crypto/x509 builds them (read back with OpenSSL). The failures are golden
// cases in tests/sprig/data/spe_crypto.tsv.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "sprig/render.hpp"
#include "sprig/sprig.hpp"
#include "template/set.hpp"

namespace zuziradi::sprig {
namespace {

using tmpl::Value;

// Renders with the values in vars as $.NAME.
std::string RenderWith(std::string_view text, std::map<std::string, Value, std::less<>> vars = {}) {
  return testing::Render(text, Value::Map(tmpl::Type::InterfaceMap(), std::move(vars)));
}

struct Free {
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
  void operator()(X509* p) const { X509_free(p); }
  void operator()(BIO* p) const { BIO_free(p); }
};

std::unique_ptr<EVP_PKEY, Free> ReadKey(const std::string& pem) {
  std::unique_ptr<BIO, Free> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  return std::unique_ptr<EVP_PKEY, Free>(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
}

std::unique_ptr<X509, Free> ReadCert(const std::string& pem) {
  std::unique_ptr<BIO, Free> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  return std::unique_ptr<X509, Free>(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
}

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

std::string CommonName(const X509_NAME* name) {
  char cn[256] = {};
  X509_NAME_get_text_by_NID(const_cast<X509_NAME*>(name), NID_commonName, cn, sizeof cn);
  return cn;
}

// Days from notBefore to notAfter, and seconds from now to notBefore.
int ValidDays(const X509* cert) {
  int days = 0, secs = 0;
  ASN1_TIME_diff(&days, &secs, X509_get0_notBefore(cert), X509_get0_notAfter(cert));
  return days;
}
int StartsIn(const X509* cert) {
  int days = 0, secs = 0;
  ASN1_TIME_diff(&days, &secs, nullptr, X509_get0_notBefore(cert));
  return days * 86400 + secs;
}

// The subject alternative names in order: "DNS:x", "IP:<n bytes>:text".
std::vector<std::string> AltNames(X509* cert, int* critical) {
  auto* names = static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(cert, NID_subject_alt_name, critical, nullptr));
  std::vector<std::string> out;
  for (int i = 0; names && i < sk_GENERAL_NAME_num(names); ++i) {
    const GENERAL_NAME* n = sk_GENERAL_NAME_value(names, i);
    if (n->type == GEN_DNS) {
      out.push_back("DNS:" + std::string(reinterpret_cast<const char*>(ASN1_STRING_get0_data(n->d.dNSName))));
    } else if (n->type == GEN_IPADD) {
      const int len = ASN1_STRING_length(n->d.iPAddress);
      char text[INET6_ADDRSTRLEN] = {};
      inet_ntop(len == 4 ? AF_INET : AF_INET6, ASN1_STRING_get0_data(n->d.iPAddress), text, sizeof text);
      out.push_back("IP:" + std::to_string(len) + ":" + text);
    }
  }
  GENERAL_NAMES_free(names);
  return out;
}

std::string Hex(const ASN1_OCTET_STRING* s) {
  if (s == nullptr) return "";
  std::string out;
  static constexpr char kHex[] = "0123456789abcdef";
  for (int i = 0; i < ASN1_STRING_length(s); ++i) {
    unsigned char c = ASN1_STRING_get0_data(s)[i];
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
  return out;
}

TEST(SprigCertificates, PrivateKeys) {
  struct {
    const char* type;
    const char* header;
    int id;
    int bits;
  } kinds[] = {
      {"", "-----BEGIN RSA PRIVATE KEY-----", EVP_PKEY_RSA, 4096},
      {"ecdsa", "-----BEGIN EC PRIVATE KEY-----", EVP_PKEY_EC, 256},
      {"ed25519", "-----BEGIN PRIVATE KEY-----", EVP_PKEY_ED25519, 256},
      {"dsa", "-----BEGIN DSA PRIVATE KEY-----", EVP_PKEY_DSA, 2048},
  };
  for (const auto& kind : kinds) {
    const std::string pem = RenderWith(std::string("{{ genPrivateKey \"") + kind.type + "\" }}");
    EXPECT_EQ(FirstLine(pem), kind.header) << kind.type;
    EXPECT_TRUE(pem.ends_with("-----\n")) << pem;
    auto key = ReadKey(pem);
    ASSERT_TRUE(key) << kind.type << ": " << pem;
    EXPECT_EQ(EVP_PKEY_get_base_id(key.get()), kind.id) << kind.type;
    EXPECT_EQ(EVP_PKEY_get_bits(key.get()), kind.bits) << kind.type;
  }
}

// A CA, a certificate it signs, and their fields as Go sets them.
TEST(SprigCertificates, AuthorityAndSignedCertificate) {
  const std::string text = RenderWith(
      "{{ $ca := genCA \"my-ca\" 365 }}{{ $c := genSignedCert \"svc.example\" "
      "(list \"10.0.0.1\" \"2001:db8::1\" \"::ffff:1.2.3.4\") (list \"a.example\" \"*.b.example\") 30 $ca }}"
      "{{ $ca.Cert }}|{{ $ca.Key }}|{{ $c.Cert }}|{{ $c.Key }}");
  std::vector<std::string> parts;
  for (std::size_t start = 0, bar; start <= text.size(); start = bar + 1) {
    bar = text.find('|', start);
    if (bar == std::string::npos) bar = text.size();
    parts.push_back(text.substr(start, bar - start));
  }
  ASSERT_EQ(parts.size(), 4u) << text;
  auto ca = ReadCert(parts[0]);
  auto caKey = ReadKey(parts[1]);
  auto cert = ReadCert(parts[2]);
  auto key = ReadKey(parts[3]);
  ASSERT_TRUE(ca && caKey && cert && key) << text;

  // The CA: self-issued and self-signed, RSA 2048, a CA for a year.
  EXPECT_EQ(FirstLine(parts[1]), "-----BEGIN RSA PRIVATE KEY-----");
  EXPECT_EQ(CommonName(X509_get_subject_name(ca.get())), "my-ca");
  EXPECT_EQ(X509_NAME_cmp(X509_get_subject_name(ca.get()), X509_get_issuer_name(ca.get())), 0);
  EXPECT_EQ(X509_get_version(ca.get()), X509_VERSION_3);
  EXPECT_EQ(EVP_PKEY_get_bits(caKey.get()), 2048);
  EXPECT_EQ(EVP_PKEY_eq(X509_get0_pubkey(ca.get()), caKey.get()), 1);
  EXPECT_EQ(X509_verify(ca.get(), caKey.get()), 1);
  EXPECT_EQ(X509_get_signature_nid(ca.get()), NID_sha256WithRSAEncryption);
  EXPECT_EQ(ValidDays(ca.get()), 365);
  EXPECT_LE(std::abs(StartsIn(ca.get())), 5);
  BIGNUM* serial = ASN1_INTEGER_to_BN(X509_get0_serialNumber(ca.get()), nullptr);
  EXPECT_LE(BN_num_bits(serial), 128);
  BN_free(serial);
  EXPECT_EQ(X509_get_key_usage(ca.get()), unsigned{KU_DIGITAL_SIGNATURE | KU_KEY_ENCIPHERMENT | KU_KEY_CERT_SIGN});
  EXPECT_EQ(X509_get_extended_key_usage(ca.get()), unsigned{XKU_SSL_SERVER | XKU_SSL_CLIENT});
  EXPECT_TRUE(X509_check_ca(ca.get()));
  EXPECT_EQ(Hex(X509_get0_subject_key_id(ca.get())).size(), 40u);
  EXPECT_EQ(X509_get0_authority_key_id(ca.get()), nullptr);
  // Key usage and basic constraints are critical, as Go marks them.
  EXPECT_EQ(X509_EXTENSION_get_critical(X509_get_ext(ca.get(), X509_get_ext_by_NID(ca.get(), NID_key_usage, -1))), 1);
  EXPECT_EQ(
      X509_EXTENSION_get_critical(X509_get_ext(ca.get(), X509_get_ext_by_NID(ca.get(), NID_basic_constraints, -1))), 1);
  EXPECT_EQ(X509_get_ext_by_NID(ca.get(), NID_subject_alt_name, -1), -1);

  // The leaf: issued by the CA, signed with its key, not a CA.
  EXPECT_EQ(CommonName(X509_get_subject_name(cert.get())), "svc.example");
  EXPECT_EQ(X509_NAME_cmp(X509_get_issuer_name(cert.get()), X509_get_subject_name(ca.get())), 0);
  EXPECT_EQ(X509_check_issued(ca.get(), cert.get()), X509_V_OK);
  EXPECT_EQ(X509_verify(cert.get(), caKey.get()), 1);
  EXPECT_EQ(EVP_PKEY_eq(X509_get0_pubkey(cert.get()), key.get()), 1);
  EXPECT_EQ(ValidDays(cert.get()), 30);
  EXPECT_FALSE(X509_check_ca(cert.get()));
  EXPECT_EQ(X509_get_key_usage(cert.get()), unsigned{KU_DIGITAL_SIGNATURE | KU_KEY_ENCIPHERMENT});
  EXPECT_EQ(Hex(X509_get0_authority_key_id(cert.get())), Hex(X509_get0_subject_key_id(ca.get())));
  EXPECT_EQ(X509_get0_subject_key_id(cert.get()), nullptr);
  int critical = -1;
  EXPECT_EQ(AltNames(cert.get(), &critical),
            (std::vector<std::string>{"DNS:a.example", "DNS:*.b.example", "IP:4:10.0.0.1", "IP:16:2001:db8::1",
                                      "IP:4:1.2.3.4"}));
  EXPECT_EQ(critical, 0);
  EXPECT_NE(ASN1_INTEGER_cmp(X509_get0_serialNumber(ca.get()), X509_get0_serialNumber(cert.get())), 0);
}

// Given keys: the signature algorithm follows the key, the key comes back
// in Go's PEM form, and the name's string type follows Go's choice.
TEST(SprigCertificates, WithKeys) {
  const std::string ec = RenderWith("{{ genPrivateKey \"ecdsa\" }}");
  const std::string ed = RenderWith("{{ genPrivateKey \"ed25519\" }}");
  auto one = [&](const std::string& tmpl, const std::string& key) { return RenderWith(tmpl, {{"k", Value::String(key)}}); };
  const std::string caEc = one("{{ (genCAWithKey \"Ünïcode CA\" 10 .k).Cert }}", ec);
  auto caCert = ReadCert(caEc);
  ASSERT_TRUE(caCert) << caEc;
  EXPECT_EQ(X509_get_signature_nid(caCert.get()), NID_ecdsa_with_SHA256);
  const X509_NAME_ENTRY* entry = X509_NAME_get_entry(X509_get_subject_name(caCert.get()), 0);
  EXPECT_EQ(ASN1_STRING_type(X509_NAME_ENTRY_get_data(entry)), V_ASN1_UTF8STRING);
  EXPECT_EQ(CommonName(X509_get_subject_name(caCert.get())), "Ünïcode CA");

  const std::string selfEd =
      one("{{ $c := genSelfSignedCertWithKey \"plain\" nil (list \"x.example\") 2 .k }}"
          "{{ $c.Cert }}{{ if eq $c.Key .k }}same key{{ end }}",
          ed);
  auto edCert = ReadCert(selfEd);
  ASSERT_TRUE(edCert) << selfEd;
  EXPECT_TRUE(selfEd.ends_with("-----END CERTIFICATE-----\nsame key")) << selfEd;
  EXPECT_EQ(X509_get_signature_nid(edCert.get()), NID_ED25519);
  entry = X509_NAME_get_entry(X509_get_subject_name(edCert.get()), 0);
  EXPECT_EQ(ASN1_STRING_type(X509_NAME_ENTRY_get_data(entry)), V_ASN1_PRINTABLESTRING);
  EXPECT_EQ(X509_verify(edCert.get(), X509_get0_pubkey(edCert.get())), 1);
  EXPECT_FALSE(X509_check_ca(edCert.get()));

  // An empty subject makes the alternative names critical; an ECDSA key
  // given as PKCS#8 comes back as an "EC PRIVATE KEY" block.
  auto p8 = ReadKey(ec);
  std::unique_ptr<BIO, Free> bio(BIO_new(BIO_s_mem()));
  PEM_write_bio_PKCS8PrivateKey(bio.get(), p8.get(), nullptr, nullptr, 0, nullptr, nullptr);
  char* data = nullptr;
  // Two statements: the order in which a call's arguments are evaluated is
  // the compiler's choice, and data is set by the call.
  const auto size = static_cast<std::size_t>(BIO_get_mem_data(bio.get(), &data));
  const std::string pkcs8(data, size);
  ASSERT_EQ(FirstLine(pkcs8), "-----BEGIN PRIVATE KEY-----");
  const std::string anon =
      one("{{ $c := genSelfSignedCertWithKey \"\" (list \"127.0.0.1\") nil 1 .k }}"
          "{{ $c.Key }}|{{ $c.Cert }}",
          pkcs8);
  EXPECT_EQ(anon.substr(0, anon.find('|')), ec);
  auto anonCert = ReadCert(anon.substr(anon.find('|') + 1));
  ASSERT_TRUE(anonCert) << anon;
  EXPECT_EQ(X509_NAME_entry_count(X509_get_subject_name(anonCert.get())), 0);
  int critical = -1;
  EXPECT_EQ(AltNames(anonCert.get(), &critical), std::vector<std::string>{"IP:4:127.0.0.1"});
  EXPECT_EQ(critical, 1);

  // buildCustomCert hands back its inputs; a signed certificate then chains
  // to that CA.
  const std::string signedEc = RenderWith(
      "{{ $ca := buildCustomCert (b64enc .c) (b64enc .k) }}{{ $c := genSignedCertWithKey \"leaf\" nil nil 5 $ca .k }}"
      "{{ $c.Cert }}",
      {{"c", Value::String(caEc)}, {"k", Value::String(ec)}});
  auto leaf = ReadCert(signedEc);
  ASSERT_TRUE(leaf) << signedEc;
  EXPECT_EQ(X509_check_issued(caCert.get(), leaf.get()), X509_V_OK);
  EXPECT_EQ(X509_verify(leaf.get(), X509_get0_pubkey(caCert.get())), 1);
  EXPECT_EQ(Hex(X509_get0_authority_key_id(leaf.get())), Hex(X509_get0_subject_key_id(caCert.get())));
}

}  // namespace
}  // namespace zuziradi::sprig
