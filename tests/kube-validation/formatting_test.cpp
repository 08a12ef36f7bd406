// Go formatting, name helpers, regular-expression and URL errors, and the
// aggregate text, each checked against what Go and Kubernetes print.
#include <gtest/gtest.h>

#include <limits>

#include "kube/field_errors.hpp"
#include "kube/validation_internal.hpp"
#include "kube/validation_regex.hpp"
#include "kube/validation_url.hpp"

namespace zuziradi::kube::validation {
namespace {

// Control characters and bytes that are not valid UTF-8 come out as escapes. So do U+00A0 and
// U+200B, which are valid characters but not printable to Go, while the emoji stays as it is.
TEST(GoQuote, EscapesAsStrconvQuote) {
  const std::pair<std::string, std::string> cases[] = {
      {"abc", R"("abc")"},
      {"a\"b\\c", R"("a\"b\\c")"},
      {"a\tb\u00a0c\x7f\u200b\U0001F600\xff", R"("a\tb\u00a0c\x7f\u200b)" "\U0001F600" R"(\xff")"},
      {"\a\b\f\n\r\v\x01", R"("\a\b\f\n\r\v\x01")"},
      {"", R"("")"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(GoQuote(in), want) << in;
}

TEST(GoFloat, PrintsLikePercentV) {
  const std::pair<double, std::string> cases[] = {
      {1, "1"},           {2.5, "2.5"},         {100000, "100000"},         {1000000, "1e+06"},
      {1234567, "1.234567e+06"}, {123456.7, "123456.7"}, {0.0001, "0.0001"}, {0.00001, "1e-05"},
      {1e21, "1e+21"},    {-0.5, "-0.5"},       {3.0000000000000004, "3.0000000000000004"}, {1e-7, "1e-07"},
      {1e100, "1e+100"},  {-0.0, "-0"},
  };
  // The expected text labels a failure, since streaming the double would round it to six digits
  // and show 3.0000000000000004 as 3.
  for (const auto& [in, want] : cases) EXPECT_EQ(GoFloat(in), want) << want;
}

// DumpJson writes a value in Go syntax, with map keys sorted (b is given first, a is printed
// first) and a nested null as interface {}(nil). RenderJson differs for a null at the top, which
// becomes the quoted word "null".
TEST(DumpJson, PrintsLikePercentSharpV) {
  Json v = Json::array({1.0, 2, "x", nullptr, Json{{"b", nullptr}, {"a", 1.5}}});
  EXPECT_EQ(DumpJson(v), R"([]interface {}{1, 2, "x", interface {}(nil), map[string]interface {}{"a":1.5, "b":interface {}(nil)}})");
  EXPECT_EQ(RenderJson(Json("s")), R"("s")");
  EXPECT_EQ(RenderJson(Json(nullptr)), R"("null")");
  // 18446744073709551615 does not fit in int64, so it is printed as the nearest double with
  // GoFloat's shortest digits.
  EXPECT_EQ(RenderJson(Json(std::numeric_limits<std::uint64_t>::max())), "1.8446744073709552e+19");
}

// The kind of number counts, so integer 1 is not equal to double 1.0. Signed or unsigned storage
// does not count, nor does the order of object keys, but the order of array elements does.
TEST(JsonDeepEqual, IntegersAndDoublesDiffer) {
  EXPECT_FALSE(JsonDeepEqual(Json(1), Json(1.0)));
  EXPECT_TRUE(JsonDeepEqual(Json(1), Json(std::uint64_t{1})));
  EXPECT_TRUE(JsonDeepEqual(Json{{"a", 1}, {"b", "x"}}, Json{{"b", "x"}, {"a", 1}}));
  EXPECT_FALSE(JsonDeepEqual(Json::array({1, 2}), Json::array({2, 1})));
}

// Compared whole, so each character matters. The doubled backslashes stand for one in the message,
// which shows \. in the expression.
const std::string kSubdomain =
    "a lowercase RFC 1123 subdomain must consist of lower case alphanumeric characters, '-' or '.', and must start and "
    "end with an alphanumeric character (e.g. 'example.com', regex used for validation is "
    "'[a-z0-9]([-a-z0-9]*[a-z0-9])?(\\.[a-z0-9]([-a-z0-9]*[a-z0-9])?)*')";
// The two spaces before each "or" belong to the expected message; closing them up would make the
// comparison fail.
const std::string kQualifiedName =
    "name part must consist of alphanumeric characters, '-', '_' or '.', and must start and end with an alphanumeric "
    "character (e.g. 'MyName',  or 'my.name',  or '123-abc', regex used for validation is "
    "'([A-Za-z0-9][-A-Za-z0-9_.]*)?[A-Za-z0-9]')";

// Each helper returns a list of messages, and an empty list means the name is valid. Checks do not
// stop at the first failure: 254 capital letters break both the length and the format rule, and
// the length message comes first.
TEST(NameHelpers, GiveKubernetesMessages) {
  EXPECT_TRUE(IsDNS1123Subdomain("a.b-c.d1").empty());
  EXPECT_EQ(IsDNS1123Subdomain("a..b"), std::vector<std::string>{kSubdomain});
  // A trailing newline must be refused; in some regex engines $ also matches just before a final
  // newline.
  EXPECT_EQ(IsDNS1123Subdomain("a\n"), std::vector<std::string>{kSubdomain});
  EXPECT_EQ(IsDNS1123Subdomain(std::string(254, 'A')),
            (std::vector<std::string>{"must be no more than 253 characters", kSubdomain}));
  EXPECT_TRUE(IsDNS1035Label("v1beta1").empty());
  // A DNS 1035 label may not start with a digit, while a DNS 1123 label may, as "1a" shows below.
  EXPECT_EQ(IsDNS1035Label("1v").size(), 1u);
  EXPECT_EQ(IsDNS1035Label(std::string(64, 'a')), std::vector<std::string>{"must be no more than 63 characters"});
  EXPECT_EQ(IsDNS1123Label("1a").size(), 0u);
  EXPECT_TRUE(IsQualifiedName("example.com/My_Name.1").empty());
  // The text is split at the slash and each part is judged by itself. An empty prefix gives one
  // message, but an empty name gives two, as it also fails the format.
  EXPECT_EQ(IsQualifiedName("/x"), std::vector<std::string>{"prefix part must be non-empty"});
  EXPECT_EQ(IsQualifiedName("x/"), (std::vector<std::string>{"name part must be non-empty", kQualifiedName}));
  EXPECT_EQ(IsQualifiedName("Ex.com/x"), std::vector<std::string>{"prefix part " + kSubdomain});
  // With two slashes there is no single prefix and name, so one general message is returned. Only
  // its first 78 characters are compared.
  EXPECT_EQ(IsQualifiedName("a/b/c").size(), 1u);
  EXPECT_EQ(IsQualifiedName("a/b/c")[0].substr(0, 78),
            "a qualified name must consist of alphanumeric characters, '-', '_' or '.', and");
  EXPECT_TRUE(IsValidLabelValue("").empty());
  EXPECT_EQ(IsValidLabelValue("-x").size(), 1u);
}

// GoRegexpError returns an empty text for a pattern Go accepts. Otherwise the text ends with the
// offending fragment in backquotes, and how much is quoted depends on the error: a{2,1} quotes
// just the repeat, but an unclosed group quotes the pattern from its start.
TEST(GoRegexp, ErrorTextsMatchGo) {
  // Several rows sit on a boundary. \x{10FFFF} is the last code point, so \x{110000} fails, quoted
  // without its closing brace. A class such as \d cannot end a range, yet [\d-z] passes. a{,5} is
  // accepted because without a minimum it is literal text, and a leading ] in a class is literal
  // too.
  const std::pair<std::string, std::string> cases[] = {
      {"^(?!x)", "error parsing regexp: invalid or unsupported Perl syntax: `(?!`"},
      {"(?<n>x)", "error parsing regexp: invalid or unsupported Perl syntax: `(?<`"},
      {R"(\1)", "error parsing regexp: invalid escape sequence: `\\1`"},
      {"[a-", "error parsing regexp: missing closing ]: `[a-`"},
      {"a{2,1}", "error parsing regexp: invalid repeat count: `{2,1}`"},
      {"x{1001}", "error parsing regexp: invalid repeat count: `{1001}`"},
      {"a)", "error parsing regexp: unexpected ): `a)`"},
      {"*a", "error parsing regexp: missing argument to repetition operator: `*`"},
      {"[z-a]", "error parsing regexp: invalid character class range: `z-a`"},
      {"(a", "error parsing regexp: missing closing ): `(a`"},
      {"a\\", "error parsing regexp: trailing backslash at end of expression: ``"},
      {"a**", "error parsing regexp: invalid nested repetition operator: `**`"},
      {R"(\C)", "error parsing regexp: invalid escape sequence: `\\C`"},
      {"[[:foo:]]", "error parsing regexp: invalid character class range: `[:foo:]`"},
      {R"(\pX)", "error parsing regexp: invalid character class range: `\\pX`"},
      {"(?P<>a)", "error parsing regexp: invalid named capture: `(?P<>`"},
      {R"(\Z)", "error parsing regexp: invalid escape sequence: `\\Z`"},
      {"x++", "error parsing regexp: invalid nested repetition operator: `++`"},
      {"a{2}{3}", "error parsing regexp: invalid nested repetition operator: `{2}{3}`"},
      {R"(\x{110000})", "error parsing regexp: invalid escape sequence: `\\x{110000`"},
      {R"([a-\d])", "error parsing regexp: invalid escape sequence: `\\d`"},
      {"(?<!a)", "error parsing regexp: invalid or unsupported Perl syntax: `(?<`"},
      {"(?=a)", "error parsing regexp: invalid or unsupported Perl syntax: `(?=`"},
      {R"(\k<n>)", "error parsing regexp: invalid escape sequence: `\\k`"},
      {"(?#c)", "error parsing regexp: invalid or unsupported Perl syntax: `(?#`"},
      {R"(\G)", "error parsing regexp: invalid escape sequence: `\\G`"},
      {R"(\p{Foo})", "error parsing regexp: invalid character class range: `\\p{Foo}`"},
      {"[[:alpha:]", "error parsing regexp: missing closing ]: `[[:alpha:]`"},
      {"(?z)", "error parsing regexp: invalid or unsupported Perl syntax: `(?z`"},
      {"a|*", "error parsing regexp: missing argument to repetition operator: `*`"},
      {R"(\e)", "error parsing regexp: invalid escape sequence: `\\e`"},
      {"a{1001,}", "error parsing regexp: invalid repeat count: `{1001,}`"},
      {"(?P<name>a", "error parsing regexp: missing closing ): `(?P<name>a`"},
      {R"(\0)", ""},
      {R"(\012)", ""},
      {R"([\d-z])", ""},
      {R"(\x{10FFFF})", ""},
      {R"(\A)", ""},
      {R"(\p{Greek})", ""},
      {R"(\_)", ""},
      {"()", ""},
      {"x{2,}?", ""},
      {"(?i)abc", ""},
      {"a{,5}", ""},
      {"[]a]", ""},
      {"^[a-z0-9]([-a-z0-9]*[a-z0-9])?$", ""},
  };
  for (const auto& [pattern, want] : cases) EXPECT_EQ(GoRegexpError(pattern), want) << pattern;
  // Matching is a search anywhere in the text, so "b" is found in "abc" unless the pattern anchors
  // itself with ^.
  EXPECT_TRUE(GoRegexpMatch("^a+$", "aaa"));
  EXPECT_TRUE(GoRegexpMatch("b", "abc"));
  EXPECT_FALSE(GoRegexpMatch("^b", "abc"));
}

TEST(ParseURL, ErrorTextsMatchGo) {
  const std::pair<std::string, std::string> cases[] = {
      {"::", R"(parse "::": missing protocol scheme)"},
      {"https://a b", R"(parse "https://a b": invalid character " " in host name)"},
      {"https://[::1", R"(parse "https://[::1": missing ']' in host)"},
      {"https://host:x/", R"(parse "https://host:x/": invalid port ":x" after host)"},
      {"https://host/%zz", R"(parse "https://host/%zz": invalid URL escape "%zz")"},
      {"https://a\x01", R"(parse "https://a\x01": net/url: invalid control character in URL)"},
      {"1http://x", R"(parse "1http://x": first path segment in URL cannot contain colon)"},
      {"https://h/%2", R"(parse "https://h/%2": invalid URL escape "%2")"},
      {"https://a%20b/", R"(parse "https://a%20b/": invalid URL escape "%20")"},
      {"", ""},
      {"svc.ns.svc/convert", ""},
      {"https://host:99999", ""},
  };
  for (const auto& [url, want] : cases) EXPECT_EQ(ParseURL(url, false).error, want) << url;
  // The scheme is lowered, and the parts come without their separators: user and password are cut
  // off the host at @, and the query and fragment lose ? and #.
  ParsedURL u = ParseURL("HTTP://u:p@h/p?q=1#frag", false);
  EXPECT_EQ(u.scheme, "http");
  EXPECT_EQ(u.host, "h");
  EXPECT_EQ(u.user, "u:p");
  EXPECT_EQ(u.rawQuery, "q=1");
  EXPECT_EQ(u.fragment, "frag");
}

// Child adds a dot, while Index and Key add brackets, so the dot inside the key a.b cannot be
// taken for another step. An empty detail leaves no trailing colon.
TEST(FieldError, RendersBodies) {
  FieldPath p = FieldPath("spec").Child("versions").Index(0).Child("schema").Key("a.b");
  EXPECT_EQ(p.String(), "spec.versions[0].schema[a.b]");
  EXPECT_EQ(RequiredError(p, "").Text(), "spec.versions[0].schema[a.b]: Required value");
  EXPECT_EQ(ForbiddenError(FieldPath("x"), "no").Text(), "x: Forbidden: no");
  EXPECT_EQ(TooLongError(FieldPath("x"), 5).Text(), "x: Too long: must have at most 5 bytes");
  EXPECT_EQ(InvalidError(FieldPath("x"), "1", "").Text(), "x: Invalid value: 1");
  // The bad value is passed already rendered, with its own quotes; the supported values are passed
  // bare and quoted by the error.
  EXPECT_EQ(NotSupportedError(FieldPath("x"), "\"a\"", {"b", "c"}).Text(),
            R"(x: Unsupported value: "a": supported values: "b", "c")");
}

// Brackets depend on the number of distinct texts, not of errors: two equal errors print as one
// without brackets. With b, a, b the repeated b is dropped and the order of first appearance is
// kept.
TEST(AggregateText, JoinsDistinctTextsInOrder) {
  FieldErrors none;
  EXPECT_EQ(AggregateText(none), "");
  FieldErrors one{RequiredError(FieldPath("a"), "")};
  EXPECT_EQ(AggregateText(one), "a: Required value");
  FieldErrors same{RequiredError(FieldPath("a"), ""), RequiredError(FieldPath("a"), "")};
  EXPECT_EQ(AggregateText(same), "a: Required value");
  FieldErrors several{RequiredError(FieldPath("b"), ""), RequiredError(FieldPath("a"), ""), RequiredError(FieldPath("b"), "")};
  EXPECT_EQ(AggregateText(several), "[b: Required value, a: Required value]");
}

}  // namespace
}  // namespace zuziradi::kube::validation
