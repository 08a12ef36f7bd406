// Chart.yaml's URL and e-mail tests, as the validation library Helm uses
// words them: a request URI with a scheme for sources and the icon, a web
// address for a maintainer's url, an RFC 5322 style address for e-mail.
#include <string>

#include "gostd/regexp.hpp"
#include "gostd/strings.hpp"
#include "gostd/url.hpp"
#include "gostd/utf8.hpp"
#include "helm/lint_rules.hpp"

namespace zuziradi::helm::lint {
namespace {

// Letters beyond ASCII that addresses may hold.
constexpr std::string_view kWide = R"(\x{00A0}-\x{D7FF}\x{F900}-\x{FDCF}\x{FDF0}-\x{FFEF})";

const gostd::regexp::Regexp& emailPattern() {
  static const gostd::regexp::Regexp re = [] {
    const std::string wide(kWide);
    const std::string atext = "[a-zA-Z0-9!#$%&'*+\\-/=?^_`{|}~" + wide + "]";
    const std::string dotAtom = atext + "+(?:\\." + atext + "+)*";
    const std::string space = "(?:(?:[ \\t]*\\r\\n)?[ \\t]+)";
    const std::string qtext = "[\\x01-\\x08\\x0b\\x0c\\x0e-\\x1f\\x7f\\x21\\x23-\\x5b\\x5d-\\x7e" + wide + "]";
    const std::string quotedPair = "\\\\[\\x01-\\x09\\x0b\\x0c\\x0d-\\x7f" + wide + "]";
    const std::string quoted = "\"(?:" + space + "?(?:" + qtext + "|" + quotedPair + "))*" + space + "?\"";
    const std::string alnum = "[a-zA-Z0-9" + wide + "]";
    const std::string alpha = "[a-zA-Z" + wide + "]";
    const std::string inner = "[a-zA-Z0-9\\-._~" + wide + "]";
    const std::string label = "(?:" + alnum + "|" + alnum + inner + "*" + alnum + ")";
    const std::string top = "(?:" + alpha + "|" + alpha + inner + "*" + alpha + ")";
    return gostd::regexp::Regexp::MustCompile("^(?:" + dotAtom + "|" + quoted + ")@(?:" + label + "\\.)+" + top +
                                              "\\.?$");
  }();
  return re;
}

const gostd::regexp::Regexp& urlPattern() {
  static const gostd::regexp::Regexp re = [] {
    const std::string scheme = "(?:(?:ftp|tcp|udp|wss?|https?)://)?";
    const std::string user = R"((?:\S+(?::\S*)?@)?)";
    const std::string octet = "(?:25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])";
    const std::string ipv4 = octet + "(?:\\." + octet + "){3}";
    const std::string ipv6 = R"(\[[0-9A-Fa-f:.]+\])";
    const std::string ch = "[a-zA-Z0-9\\x{00a1}-\\x{ffff}]";
    const std::string label = ch + "(?:[a-zA-Z0-9\\x{00a1}-\\x{ffff}_-]*" + ch + ")?";
    const std::string name = label + "(?:\\." + label + ")*\\.?";
    const std::string port = "(?::[0-9]{1,5})?";
    const std::string rest = R"((?:[/?#]\S*)?)";
    return gostd::regexp::Regexp::MustCompile("^" + scheme + user + "(?:" + ipv4 + "|" + ipv6 + "|" + name + ")" +
                                              port + rest + "$");
  }();
  return re;
}

}  // namespace

bool IsRequestURL(std::string_view text) {
  auto u = gostd::url::ParseRequestURI(text);
  return u.ok() && !u->scheme.empty();
}

bool IsURL(std::string_view text) {
  if (text.empty() || gostd::utf8::RuneCountInString(text) >= 2083 || text.size() <= 3 || text.starts_with('.')) {
    return false;
  }
  // A colon without "://" is taken for a port: the address is parsed as
  // if it had a scheme.
  std::string parsed(text);
  if (gostd::strings::Contains(text, ":") && !gostd::strings::Contains(text, "://")) parsed = "http://" + parsed;
  auto u = gostd::url::Parse(parsed);
  if (!u.ok()) return false;
  if (u->host.starts_with('.')) return false;
  if (u->host.empty() && !u->path.empty() && !gostd::strings::Contains(u->path, ".")) return false;
  return urlPattern().MatchString(text);
}

bool IsEmail(std::string_view text) { return emailPattern().MatchString(text); }

}  // namespace zuziradi::helm::lint
