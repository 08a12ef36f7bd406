// The printer behind Sprintf, Sprint and Sprintln: Go's verb parsing, its
// padding and number rules, and its printing of composite values, over the
// operand kinds of fmt.hpp.
#include "gostd/fmt.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <tuple>
#include <utility>
#include <vector>

#include "gostd/strconv.hpp"
#include "gostd/unicode.hpp"
#include "gostd/utf8.hpp"

namespace zuziradi::gostd::fmt {

namespace {

// Formats operands into a caller's string by Go's fmt rules. An entry point builds a Printer for
// one call; doPrintf parses each directive into flags, width and precision, or doPrint and
// doPrintln clear them, and printArg then settles nil, %T and %p before printValue picks a routine
// by operand kind. The leaf routines read the flags from shared state, so these must be set before
// an operand is printed, and routines that change one put it back. Custom operands write through
// State, whose methods lead back into the same Printer.
constexpr std::string_view kLowerDigits = "0123456789abcdefx";
constexpr std::string_view kUpperDigits = "0123456789ABCDEFX";

// A range test on the enumerators: the signed kinds must stay next to each other in Type, with
// nothing else between Int and Int64. The unsigned test below needs the same from Uint to Uintptr.
bool isSignedType(Type t) { return t >= Type::Int && t <= Type::Int64; }
bool isUnsignedType(Type t) { return t >= Type::Uint && t <= Type::Uintptr; }

// Changes only the type name shown; printJson prints the keys as strings under either setting.
std::string_view mapTypeName(JsonView view) {
  return view.interfaceKeys ? "map[interface {}]interface {}" : "map[string]interface {}";
}

}  // namespace

// ---------------------------------------------------------------------------
// Operands

void Arg::setJson(const Json& j, JsonView view) noexcept {
  view_ = view;
  switch (j.type()) {
    case Json::value_t::boolean:
      type_ = Type::Bool;
      v_.b = j.get<bool>();
      return;
    case Json::value_t::string:
      type_ = Type::String;
      setText(j.get_ref<const std::string&>());
      return;
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: {
      bool isUnsigned = j.is_number_unsigned();
      std::uint64_t u = isUnsigned ? j.get<std::uint64_t>() : 0;
      std::int64_t i = isUnsigned ? 0 : j.get<std::int64_t>();
      // Json may hold a non-negative integer as unsigned, so the sign of the storage says nothing
      // about the size of the value; this asks whether it fits a signed 64-bit integer.
      bool fitsInt64 = !isUnsigned || u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
      // The view picks the Go type. A value that fits becomes int, int64 or float64. One that does
      // not, such as 9223372036854775808, becomes uint64 under Numbers::Int and float64 under the
      // other settings.
      if (view.numbers != JsonView::Numbers::Float64 && fitsInt64) {
        type_ = view.numbers == JsonView::Numbers::Int ? Type::Int : Type::Int64;
        v_.i = isUnsigned ? static_cast<std::int64_t>(u) : i;
      } else if (view.numbers == JsonView::Numbers::Int) {
        type_ = Type::Uint64;
        v_.u = u;
      } else {
        type_ = Type::Float64;
        v_.f = isUnsigned ? static_cast<double>(u) : static_cast<double>(i);
      }
      return;
    }
    case Json::value_t::number_float:
      type_ = Type::Float64;
      v_.f = j.get<double>();
      return;
    case Json::value_t::object:
    case Json::value_t::array:
      type_ = Type::Json;
      // Only the address is kept, so the document must outlive the Arg and stay unchanged while it
      // is printed.
      v_.json = &j;
      return;
    // Null lands here, as does any other kind without a case above.
    default: type_ = Type::Nil; return;
  }
}

Arg Arg::Of(Type type, std::int64_t v) noexcept {
  Arg a;
  // A type outside the signed range is replaced by int64, so that the type always agrees with the
  // union member written next.
  a.type_ = isSignedType(type) ? type : Type::Int64;
  a.v_.i = v;
  return a;
}

Arg Arg::OfUnsigned(Type type, std::uint64_t v) noexcept {
  Arg a;
  // The same fallback for unsigned operands, to uint64.
  a.type_ = isUnsignedType(type) ? type : Type::Uint64;
  a.v_.u = v;
  return a;
}

Arg Arg::Bytes(std::string_view b) noexcept {
  Arg a;
  a.type_ = Type::Bytes;
  a.setText(b);
  return a;
}

Arg Arg::ErrorText(std::string_view message) noexcept {
  Arg a;
  a.type_ = Type::Error;
  a.setText(message);
  return a;
}

std::string_view TypeName(const Arg& arg) {
  switch (arg.type()) {
    case Type::Nil: return "<nil>";
    case Type::Bool: return "bool";
    case Type::Int: return "int";
    case Type::Int8: return "int8";
    case Type::Int16: return "int16";
    case Type::Int32: return "int32";
    case Type::Int64: return "int64";
    case Type::Uint: return "uint";
    case Type::Uint8: return "uint8";
    case Type::Uint16: return "uint16";
    case Type::Uint32: return "uint32";
    case Type::Uint64: return "uint64";
    case Type::Uintptr: return "uintptr";
    case Type::Float32: return "float32";
    case Type::Float64: return "float64";
    case Type::String: return "string";
    case Type::Bytes: return "[]uint8";
    case Type::Error: return "*errors.errorString";
    // Asks the value itself, since objects and arrays share one operand kind.
    case Type::Json: return arg.json().is_object() ? mapTypeName(arg.view()) : "[]interface {}";
    case Type::Custom: return arg.custom().GoType();
  }
  return "";
}

// ---------------------------------------------------------------------------
// The printer

namespace detail {

// Holds the formatting routines while State holds the flags, the output and the depth. The State
// methods at the end of the file cast themselves back to Printer, so they may be called only on a
// State that is part of one.
class Printer : public State {
 public:
  explicit Printer(std::string& out) : State(out) {}

  void doPrintf(std::string_view format, std::span<const Arg> args);
  void doPrint(std::span<const Arg> args);
  void doPrintln(std::span<const Arg> args);

  // The operand being printed and the type name it shows, for bad verbs and
  // for named composite types.
  struct Current {
    // Points at the caller's operand for the length of one printValue or badVerb call; the
    // previous value is put back afterwards.
    const Arg* arg = nullptr;
    std::string_view name;
    int depth = 0;
  };

  // Needed before each directive and each operand of Print and Println, or the width and flags of
  // the last one would carry over. It leaves erroring_ and depth_ alone, since those belong to the
  // nesting and not to a directive.
  void clearFlags() {
    widPresent_ = precPresent_ = false;
    minus_ = plus_ = sharp_ = space_ = zero_ = false;
    plusV_ = sharpV_ = false;
    wid_ = prec_ = 0;
  }

  // Basic formatting (Go's fmt type).
  void writePadding(int n);
  void pad(std::string_view s);
  void fmtBoolean(bool v) { pad(v ? "true" : "false"); }
  void fmtUnicode(std::uint64_t u);
  void fmtInteger(std::uint64_t u, int base, bool isSigned, char32_t verb, std::string_view digits);
  std::string_view truncate(std::string_view s) const;
  void fmtS(std::string_view s) { pad(truncate(s)); }
  void fmtSbx(std::string_view s, std::string_view digits);
  void fmtQ(std::string_view s);
  void fmtC(std::uint64_t c);
  void fmtQc(std::uint64_t c);
  void fmtFloat(double v, int size, char verb, int prec);

  // Printing by operand kind (Go's pp type).
  void printArg(const Arg& arg, char32_t verb);
  void printValue(const Arg& arg, char32_t verb, int depth, std::string_view name = {});
  void badVerb(char32_t verb);
  // For printArg, which can reject a verb before printValue has made the operand current; badVerb
  // reads the operand from cur_.
  void badVerbOf(const Arg& arg, char32_t verb) {
    Current saved = cur_;
    cur_ = {&arg, {}, 0};
    badVerb(verb);
    cur_ = saved;
  }
  void fmtBool(bool v, char32_t verb);
  void fmt0x64(std::uint64_t v, bool leading0x);
  void fmtIntegerVerb(std::uint64_t v, bool isSigned, char32_t verb);
  void fmtFloatVerb(double v, int size, char32_t verb);
  void fmtString(std::string_view v, char32_t verb);
  void fmtBytes(std::string_view v, char32_t verb, std::string_view typeString);
  void printError(const Arg& arg, char32_t verb);
  void printJson(const Arg& arg, char32_t verb, int depth);
  void printElement(const Arg& element, char32_t verb, int depth);
  void printStruct(std::string_view typeName, std::span<const Field> fields, char32_t verb);

  Current cur_;

 private:
  void writeRune(char32_t r) { utf8::AppendRune(*out_, r); }
  bool intFromArg(std::span<const Arg> args, std::size_t& argNum, int& num);
};

void Printer::writePadding(int n) {
  if (n <= 0) return;
  // The fill follows the 0 flag, so callers that must not get zeros clear the flag around the
  // call.
  out_->append(static_cast<std::size_t>(n), zero_ ? '0' : ' ');
}

void Printer::pad(std::string_view s) {
  if (!widPresent_ || wid_ == 0) {
    out_->append(s);
    return;
  }
  // The width counts runes and not bytes, so "é" in a width of 3 gets two fill characters. A text
  // that is already wide enough gives zero or less, which writePadding ignores.
  int width = wid_ - static_cast<int>(utf8::RuneCountInString(s));
  if (!minus_) {
    writePadding(width);
    out_->append(s);
  } else {
    out_->append(s);
    writePadding(width);
  }
}

// "U+0078", with the # flag "U+0078 'x'"; precision sets the least number
// of hex digits.
void Printer::fmtUnicode(std::uint64_t u) {
  int prec = 4;
  if (precPresent_ && prec_ > 4) prec = prec_;
  // 64 bits make at most 16 hex digits, so the array can be filled exactly but not overrun.
  char hex[16];
  int n = 0;
  std::uint64_t rest = u;
  do {
    hex[n++] = kUpperDigits[rest & 0xF];
    rest >>= 4;
  } while (rest != 0);
  std::string s = "U+";
  if (prec > n) s.append(static_cast<std::size_t>(prec - n), '0');
  while (n > 0) s += hex[--n];
  if (sharp_ && u <= utf8::MaxRune && unicode::IsPrint(static_cast<char32_t>(u))) {
    s += " '";
    utf8::AppendRune(s, static_cast<char32_t>(u));
    s += '\'';
  }
  bool oldZero = zero_;
  // Zeros in front of "U+" would spoil the notation, so the width is always filled with spaces
  // here.
  zero_ = false;
  pad(s);
  zero_ = oldZero;
}

void Printer::fmtInteger(std::uint64_t u, int base, bool isSigned, char32_t verb, std::string_view digits) {
  bool negative = isSigned && static_cast<std::int64_t>(u) < 0;
  // Negating as unsigned also works for the smallest int64, whose magnitude 2^63 has no signed
  // form.
  if (negative) u = std::uint64_t{0} - u;

  // Leading zeros come from the precision (%.3d) or, without one, from the
  // width with the 0 flag (%03d); an explicit precision turns 0 into spaces.
  int prec = 0;
  if (precPresent_) {
    prec = prec_;
    // Precision 0 prints the value 0 as no digits at all, leaving just the width in spaces.
    if (prec == 0 && u == 0) {
      bool oldZero = zero_;
      zero_ = false;
      writePadding(wid_);
      zero_ = oldZero;
      return;
    }
  } else if (zero_ && widPresent_) {
    prec = wid_;
    // The sign is written after the zeros and must fit in the width: %05d of -42 asks for four
    // digits, 0042, and gives "-0042".
    if (negative || plus_ || space_) --prec;  // room for the sign
  }

  // Digits right to left into buf, ending at buf[size).
  std::array<char, 68> small;
  std::vector<char> big;
  char* buf = small.data();
  int size = static_cast<int>(small.size());
  if (widPresent_ || precPresent_) {
    // Three cells beyond width and precision leave room for a sign and a two-character prefix.
    int need = 3 + wid_ + prec_;
    if (need > size) {
      big.resize(static_cast<std::size_t>(need));
      buf = big.data();
      size = need;
    }
  }
  int i = size;
  auto b = static_cast<std::uint64_t>(base);
  // Stops while one digit is left, and the line after the loop writes it, so that 0 still yields a
  // digit.
  while (u >= b) {
    buf[--i] = digits[u % b];
    u /= b;
  }
  buf[--i] = digits[u];
  while (i > 0 && prec > size - i) buf[--i] = '0';

  if (sharp_) {
    switch (base) {
      case 2:
        buf[--i] = 'b';
        buf[--i] = '0';
        break;
      case 8:
        // A zero put there by the precision already marks the number as octal: %#.3o of 8 stays
        // "010".
        if (buf[i] != '0') buf[--i] = '0';
        break;
      case 16:
        // Entry 16 of either digit table is the x of the prefix, in the case that suits the
        // digits.
        buf[--i] = digits[16];
        buf[--i] = '0';
        break;
    }
  }
  if (verb == 'O') {
    buf[--i] = 'o';
    buf[--i] = '0';
  }
  if (negative) {
    buf[--i] = '-';
  } else if (plus_) {
    buf[--i] = '+';
  } else if (space_) {
    buf[--i] = ' ';
  }

  bool oldZero = zero_;
  // Zeros asked for by the flag are already among the digits, so what is left of the width takes
  // spaces: %08.3d of 7 is five spaces and "007".
  zero_ = false;
  pad(std::string_view(buf + i, static_cast<std::size_t>(size - i)));
  zero_ = oldZero;
}

// s cut to the precision, counted in runes.
std::string_view Printer::truncate(std::string_view s) const {
  if (!precPresent_) return s;
  int n = prec_;
  for (std::size_t i = 0; i < s.size();) {
    // Checked before a rune is taken, so precision 0 gives an empty text. %.2s of "héy" returns
    // "hé", which is three bytes.
    if (--n < 0) return s.substr(0, i);
    i += static_cast<std::size_t>(utf8::DecodeRune(s.substr(i)).size);
  }
  return s;
}

// Hex of the bytes of s: the precision limits the bytes, the space flag
// separates them, # adds 0x (to each with the space flag).
void Printer::fmtSbx(std::string_view s, std::string_view digits) {
  int length = static_cast<int>(s.size());
  if (precPresent_ && prec_ < length) length = prec_;
  // The width is worked out in advance because the text goes straight to the output without pad.
  // Two bytes take 4 columns, 6 with #, 5 with space, and 9 with both, as in "0xab 0xcd".
  int width = 2 * length;
  if (width > 0) {
    if (space_) {
      if (sharp_) width *= 2;
      width += length - 1;
    } else if (sharp_) {
      width += 2;
    }
  } else {
    // No bytes to show means no 0x either, only the padding.
    if (widPresent_) writePadding(wid_);
    return;
  }
  if (widPresent_ && wid_ > width && !minus_) writePadding(wid_ - width);
  std::string& out = *out_;
  if (sharp_) {
    out += '0';
    out += digits[16];
  }
  for (int i = 0; i < length; ++i) {
    if (space_ && i > 0) {
      out += ' ';
      if (sharp_) {
        out += '0';
        out += digits[16];
      }
    }
    auto c = static_cast<unsigned char>(s[static_cast<std::size_t>(i)]);
    out += digits[c >> 4];
    out += digits[c & 0xF];
  }
  if (widPresent_ && wid_ > width && minus_) writePadding(wid_ - width);
}

void Printer::fmtQ(std::string_view s) {
  s = truncate(s);
  // With # the text is shown raw between backquotes where that is possible; otherwise it falls
  // through to the escaped form.
  if (sharp_ && strconv::CanBackquote(s)) {
    std::string quoted;
    quoted.reserve(s.size() + 2);
    quoted += '`';
    quoted += s;
    quoted += '`';
    pad(quoted);
    return;
  }
  pad(plus_ ? strconv::QuoteToASCII(s) : strconv::Quote(s));
}

void Printer::fmtC(std::uint64_t c) {
  // Checked before narrowing, since a large integer could otherwise wrap round to some valid
  // character.
  char32_t r = c > utf8::MaxRune ? utf8::RuneError : static_cast<char32_t>(c);
  std::string s;
  utf8::AppendRune(s, r);
  pad(s);
}

void Printer::fmtQc(std::uint64_t c) {
  char32_t r = c > utf8::MaxRune ? utf8::RuneError : static_cast<char32_t>(c);
  pad(plus_ ? strconv::QuoteRuneToASCII(r) : strconv::QuoteRune(r));
}

void Printer::fmtFloat(double v, int size, char verb, int prec) {
  if (precPresent_) prec = prec_;
  // num holds a sign in front: '+' stands in for a positive number.
  std::string num = "+";
  strconv::AppendFloat(num, v, verb, prec, size);
  if (num[1] == '-' || num[1] == '+') num.erase(0, 1);
  if (space_ && num[0] == '+' && !plus_) num[0] = ' ';

  // Infinities and NaN are not padded with zeros; NaN shows a sign only
  // when one is asked for.
  if (num[1] == 'I' || num[1] == 'N') {
    bool oldZero = zero_;
    zero_ = false;
    if (num[1] == 'N' && !space_ && !plus_) num.erase(0, 1);
    pad(num);
    zero_ = oldZero;
    return;
  }

  // The # flag keeps a decimal point and, for %g and %x, trailing zeros up
  // to the precision (6 when none is given).
  if (sharp_ && verb != 'b') {
    int digits = 0;
    // digits counts the significant digits still owed. For %#g of 1 it starts at 6, the digit 1
    // takes one, and five zeros follow the added point: "1.00000".
    if (verb == 'v' || verb == 'g' || verb == 'G' || verb == 'x') digits = prec == -1 ? 6 : prec;
    std::string tail;  // the exponent, put back after the zeros
    bool hasPoint = false, sawNonzero = false;
    for (std::size_t i = 1; i < num.size(); ++i) {
      char c = num[i];
      if (c == '.') {
        hasPoint = true;
        continue;
      }
      // In hexadecimal output e is a digit, so there only p starts the exponent.
      if (c == 'p' || c == 'P' || ((c == 'e' || c == 'E') && verb != 'x' && verb != 'X')) {
        tail.assign(num, i);
        num.resize(i);
        break;
      }
      if (c != '0') sawNonzero = true;
      // Zeros before the first nonzero digit are not significant and use up nothing.
      if (sawNonzero) --digits;
    }
    if (!hasPoint) {
      if (num.size() == 2 && num[1] == '0') --digits;  // a lone 0 counts once
      num += '.';
    }
    if (digits > 0) num.append(static_cast<std::size_t>(digits), '0');
    num += tail;
  }

  if (plus_ || num[0] != '+') {
    // With zero padding the sign goes before the zeros.
    if (zero_ && widPresent_ && wid_ > static_cast<int>(num.size())) {
      *out_ += num[0];
      writePadding(wid_ - static_cast<int>(num.size()));
      out_->append(num, 1);
      return;
    }
    pad(num);
    return;
  }
  pad(std::string_view(num).substr(1));
}

// ---------------------------------------------------------------------------

void Printer::badVerb(char32_t verb) {
  bool oldErroring = erroring_;
  // Makes printError show the structure of an error instead of its text and stops printJson from
  // rejecting the operand again. The operand is printed below with %v, so %d of the string hi
  // reads "%!d(string=hi)".
  erroring_ = true;
  *out_ += "%!";
  writeRune(verb);
  *out_ += '(';
  if (cur_.arg == nullptr || cur_.arg->isNil()) {
    *out_ += "<nil>";
  } else {
    const Arg& arg = *cur_.arg;
    std::string_view name = cur_.name;
    out_->append(name.empty() ? TypeName(arg) : name);
    *out_ += '=';
    printValue(arg, 'v', 0, name);
  }
  *out_ += ')';
  erroring_ = oldErroring;
}

void Printer::fmtBool(bool v, char32_t verb) {
  if (verb == 't' || verb == 'v') {
    fmtBoolean(v);
  } else {
    badVerb(verb);
  }
}

void Printer::fmt0x64(std::uint64_t v, bool leading0x) {
  // Borrows the # flag for one number. %#v has moved its own # to sharpV_, so the 0x must be asked
  // for here.
  bool sharp = sharp_;
  sharp_ = leading0x;
  fmtInteger(v, 16, false, 'v', kLowerDigits);
  sharp_ = sharp;
}

void Printer::fmtIntegerVerb(std::uint64_t v, bool isSigned, char32_t verb) {
  switch (verb) {
    case 'v':
      // Under %#v unsigned values are shown in hexadecimal and signed ones in decimal: an unsigned
      // 10 is 0xa.
      if (sharpV_ && !isSigned) {
        fmt0x64(v, true);
      } else {
        fmtInteger(v, 10, isSigned, verb, kLowerDigits);
      }
      break;
    case 'd': fmtInteger(v, 10, isSigned, verb, kLowerDigits); break;
    case 'b': fmtInteger(v, 2, isSigned, verb, kLowerDigits); break;
    case 'o':
    case 'O': fmtInteger(v, 8, isSigned, verb, kLowerDigits); break;
    case 'x': fmtInteger(v, 16, isSigned, verb, kLowerDigits); break;
    case 'X': fmtInteger(v, 16, isSigned, verb, kUpperDigits); break;
    case 'c': fmtC(v); break;
    case 'q': fmtQc(v); break;
    case 'U': fmtUnicode(v); break;
    default: badVerb(verb);
  }
}

void Printer::fmtFloatVerb(double v, int size, char32_t verb) {
  switch (verb) {
    // The -1 means no precision was given; fmtFloat replaces it with the directive's own precision
    // if there is one.
    case 'v': fmtFloat(v, size, 'g', -1); break;
    case 'b':
    case 'g':
    case 'G':
    case 'x':
    case 'X': fmtFloat(v, size, static_cast<char>(verb), -1); break;
    case 'f':
    case 'e':
    case 'E': fmtFloat(v, size, static_cast<char>(verb), 6); break;
    // Passed on as f, so both verbs print alike.
    case 'F': fmtFloat(v, size, 'f', 6); break;
    default: badVerb(verb);
  }
}

void Printer::fmtString(std::string_view v, char32_t verb) {
  switch (verb) {
    case 'v':
      if (sharpV_) {
        fmtQ(v);
      } else {
        fmtS(v);
      }
      break;
    case 's': fmtS(v); break;
    case 'x': fmtSbx(v, kLowerDigits); break;
    case 'X': fmtSbx(v, kUpperDigits); break;
    case 'q': fmtQ(v); break;
    default: badVerb(verb);
  }
}

void Printer::fmtBytes(std::string_view v, char32_t verb, std::string_view typeString) {
  switch (verb) {
    // Width and flags apply to each byte and not to the list: %4d of the bytes 104 and 105 gives
    // "[ 104  105]".
    case 'v':
    case 'd':
      if (sharpV_) {
        out_->append(typeString);
        *out_ += '{';
        for (std::size_t i = 0; i < v.size(); ++i) {
          if (i > 0) *out_ += ", ";
          fmt0x64(static_cast<unsigned char>(v[i]), true);
        }
        *out_ += '}';
      } else {
        *out_ += '[';
        for (std::size_t i = 0; i < v.size(); ++i) {
          if (i > 0) *out_ += ' ';
          fmtInteger(static_cast<unsigned char>(v[i]), 10, false, verb, kLowerDigits);
        }
        *out_ += ']';
      }
      break;
    case 's': pad(truncate(v)); break;
    case 'x': fmtSbx(v, kLowerDigits); break;
    case 'X': fmtSbx(v, kUpperDigits); break;
    case 'q': fmtQ(v); break;
    default:
      // Other verbs apply to each byte, as to any slice.
      *out_ += '[';
      for (std::size_t i = 0; i < v.size(); ++i) {
        if (i > 0) *out_ += ' ';
        printValue(Arg::Byte(static_cast<unsigned char>(v[i])), verb, cur_.depth + 1);
      }
      *out_ += ']';
  }
}

// An error made by errors.New: its Error method answers %v %s %x %X %q;
// otherwise Go shows the pointer to its struct, &errors.errorString{s:"..."}.
void Printer::printError(const Arg& arg, char32_t verb) {
  // Reached with erroring_ set when badVerb prints the error again, so %w of an error x ends as
  // "%!w(*errors.errorString=&{x})" rather than showing the bare text.
  if (!erroring_) {
    if (verb == 'w') {
      badVerb(verb);
      return;
    }
    if (!sharpV_ && (verb == 'v' || verb == 's' || verb == 'x' || verb == 'X' || verb == 'q')) {
      fmtString(arg.text(), verb);
      return;
    }
  }
  *out_ += '&';
  const Field fields[] = {{"s", Arg(arg.text())}};
  printStruct("errors.errorString", fields, verb);
}

void Printer::printStruct(std::string_view typeName, std::span<const Field> fields, char32_t verb) {
  if (sharpV_) out_->append(typeName);
  *out_ += '{';
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) {
      if (sharpV_) {
        *out_ += ", ";
      } else {
        *out_ += ' ';
      }
    }
    // Names appear only with %+v and %#v, and a field with an empty name shows its value alone.
    if ((plusV_ || sharpV_) && !fields[i].name.empty()) {
      out_->append(fields[i].name);
      *out_ += ':';
    }
    // Fields go out with the verb of the whole struct, so a verb that does not suit a field is
    // reported inside the braces.
    printElement(fields[i].value, verb, cur_.depth + 1);
  }
  *out_ += '}';
}

// An element of interface type: nil shows as <nil> (or interface {}(nil)
// for %#v) whatever the verb.
void Printer::printElement(const Arg& element, char32_t verb, int depth) {
  // Handled here because printValue sends a nil operand back to this method; going on to
  // printValue would never end.
  if (element.isNil()) {
    *out_ += sharpV_ ? "interface {}(nil)" : "<nil>";
    return;
  }
  printValue(element, verb, depth);
}

// A JSON object (map, keys in byte order, as Go sorts them) or array.
// Nested containers are walked with a stack of their own, not by recursion,
// so that the depth of a document never exhausts the program's stack.
void Printer::printJson(const Arg& arg, char32_t verb, int depth) {
  if (verb == 'w' && !erroring_) {
    badVerb(verb);
    return;
  }
  // One container that is still open. The members point into the document, and next says where to
  // resume once a nested container has closed.
  struct Frame {
    std::vector<std::pair<std::string_view, const Json*>> members;  // sorted; the elements of an array
    bool isObject = false;
    std::size_t next = 0;
    int depth = 0;
  };
  const JsonView view = arg.view();
  const std::string_view sep = sharpV_ ? ", " : " ";
  std::vector<Frame> stack;
  // Writes the opening bracket and collects the members, but prints none of them; the loop below
  // does that. An empty container therefore closes on the next turn.
  auto open = [&](const Json& j, std::string_view name, int at) {
    Frame& f = stack.emplace_back();
    f.isObject = j.is_object();
    f.depth = at;
    if (sharpV_) {
      out_->append(name);
      *out_ += '{';
    } else {
      *out_ += f.isObject ? "map[" : "[";
    }
    f.members.reserve(j.size());
    for (auto it = j.begin(); it != j.end(); ++it) {
      // Array iterators have no key, so the key is read only for objects.
      f.members.emplace_back(f.isObject ? std::string_view(it.key()) : std::string_view(), &it.value());
    }
    if (f.isObject) {
      std::sort(f.members.begin(), f.members.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    }
  };
  // Only the outermost container can carry the name of a named type; nested ones are named by
  // their own kind.
  open(arg.json(), cur_.name.empty() ? TypeName(arg) : cur_.name, depth);
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (f.next == f.members.size()) {
      *out_ += sharpV_ ? '}' : ']';
      stack.pop_back();
      continue;
    }
    const auto [key, value] = f.members[f.next];
    // next moves on before the member is printed, so the loop continues with the following member
    // after a nested container closes. An object with b as [1, null] and a as true prints as
    // "map[a:true b:[1 <nil>]]".
    if (f.next++ > 0) out_->append(sep);
    // Copied, like key and value, because f may no longer be valid once open has grown the stack.
    const int at = f.depth + 1;
    if (f.isObject) {
      printValue(Arg(key), verb, at);
      *out_ += ':';
    }
    // Passing the view down keeps number types and map names the same at each level.
    const Arg element(*value, view);
    if (element.type() == Type::Json) {
      open(*value, TypeName(element), at);  // may move f
    } else {
      printElement(element, verb, at);
    }
  }
}

// An operand at the given depth; name, when set, is the type name of a
// named type whose underlying value arg is.
void Printer::printValue(const Arg& arg, char32_t verb, int depth, std::string_view name) {
  // cur_ and depth_ describe the innermost operand. They are saved and restored here so that a
  // container can go on with its own context after each element.
  Current saved = cur_;
  cur_ = {&arg, name, depth};
  int savedDepth = depth_;
  depth_ = depth;
  switch (arg.type()) {
    case Type::Nil: printElement(arg, verb, depth); break;
    case Type::Bool: fmtBool(arg.boolean(), verb); break;
    case Type::Int:
    case Type::Int8:
    case Type::Int16:
    case Type::Int32:
    // The cast keeps the bits, and the true flag lets fmtInteger recover the sign.
    case Type::Int64: fmtIntegerVerb(static_cast<std::uint64_t>(arg.integer()), true, verb); break;
    case Type::Uint:
    case Type::Uint8:
    case Type::Uint16:
    case Type::Uint32:
    case Type::Uint64:
    case Type::Uintptr: fmtIntegerVerb(arg.unsignedInteger(), false, verb); break;
    case Type::Float32: fmtFloatVerb(arg.floating(), 32, verb); break;
    case Type::Float64: fmtFloatVerb(arg.floating(), 64, verb); break;
    case Type::String: fmtString(arg.text(), verb); break;
    // The name here is []byte, used by %#v, while TypeName gives []uint8 for %T and bad verbs.
    case Type::Bytes: fmtBytes(arg.text(), verb, name.empty() ? "[]byte" : name); break;
    case Type::Error: printError(arg, verb); break;
    case Type::Json: printJson(arg, verb, depth); break;
    case Type::Custom:
      if ((verb == 'w' && !erroring_) || verb == 'p') {
        badVerb(verb);
      } else {
        // Format has to accept 'v' without calling BadVerb, because badVerb prints the operand
        // again with that verb and would come back here.
        arg.custom().Format(*this, verb);
      }
      break;
  }
  depth_ = savedDepth;
  cur_ = saved;
}

// An operand of the call itself.
void Printer::printArg(const Arg& arg, char32_t verb) {
  if (arg.isNil()) {
    // Other verbs on nil are errors: %d gives "%!d(<nil>)".
    if (verb == 'T' || verb == 'v') {
      pad("<nil>");
    } else {
      badVerbOf(arg, verb);
    }
    return;
  }
  if (verb == 'T') {
    // Goes through fmtS, so width and precision work on the type name too: %.3T of an int64 prints
    // "int".
    fmtS(TypeName(arg));
    return;
  }
  if (verb == 'p') {
    // Addresses are not reproduced; every operand here is a bad %p.
    badVerbOf(arg, verb);
    return;
  }
  printValue(arg, verb, 0);
}

// ---------------------------------------------------------------------------
// Format parsing

namespace {

bool tooLarge(int x) { return x > 1000000 || x < -1000000; }

// Digits of s from start; newi is where they end. A run that grows too
// large gives no number and newi at the end.
struct Num {
  int num = 0;
  bool isNum = false;
  std::size_t newi = 0;
};

Num parseNum(std::string_view s, std::size_t start, std::size_t end) {
  Num r;
  if (start >= end) {
    r.newi = end;
    return r;
  }
  for (r.newi = start; r.newi < end && s[r.newi] >= '0' && s[r.newi] <= '9'; ++r.newi) {
    // Tested before the next digit is added, so a number can reach 10000009 at most, which an int
    // holds. Moving to the end makes doPrintf report %!(NOVERB) for an overlong width.
    if (tooLarge(r.num)) return {0, false, end};
    r.num = r.num * 10 + (s[r.newi] - '0');
    r.isNum = true;
  }
  return r;
}

}  // namespace

// The operand at argNum as a width or precision, when it is an integer.
bool Printer::intFromArg(std::span<const Arg> args, std::size_t& argNum, int& num) {
  num = 0;
  // No operand is left, so argNum stays put and the verb itself will be reported as missing.
  if (argNum >= args.size()) return false;
  const Arg& a = args[argNum];
  bool isInt = false;
  if (isSignedType(a.type())) {
    std::int64_t v = a.integer();
    if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max()) {
      num = static_cast<int>(v);
      isInt = true;
    } else {
      // Outside C++'s int but inside Go's: too large either way.
      num = 0;
      isInt = false;
    }
  } else if (isUnsignedType(a.type())) {
    std::uint64_t v = a.unsignedInteger();
    if (v <= static_cast<std::uint64_t>(std::numeric_limits<int>::max())) {
      num = static_cast<int>(v);
      isInt = true;
    }
  }
  // The operand counts as used even if it is no good: "%*d" with the string x and 5 prints
  // "%!(BADWIDTH)5".
  ++argNum;
  if (tooLarge(num)) {
    num = 0;
    isInt = false;
  }
  return isInt;
}

void Printer::doPrintf(std::string_view format, std::span<const Arg> args) {
  const std::size_t end = format.size();
  const std::size_t numArgs = args.size();
  std::size_t argNum = 0;
  bool afterIndex = false;  // the last item was an index like [3]
  // Set by any index and kept for the rest of the format; it turns off the check for extra
  // operands at the end.
  bool reordered = false;
  bool goodArgNum = true;

  // "[n]" at i: moves argNum to operand n (1-based) when it exists.
  auto argNumber = [&](std::size_t i) -> std::pair<std::size_t, bool> {
    if (i >= end || format[i] != '[') return {i, false};
    reordered = true;
    std::string_view rest = format.substr(i);
    // Find the closing bracket.
    std::size_t width = 1;
    bool ok = false;
    int index = 0;
    if (rest.size() >= 3) {
      for (std::size_t k = 1; k < rest.size(); ++k) {
        if (rest[k] == ']') {
          Num n = parseNum(rest, 1, k);
          // A bad number still skips past the bracket, so parsing resumes at the verb. Without a
          // closing bracket only the "[" is skipped.
          if (!n.isNum || n.newi != k) {
            width = k + 1;
          } else {
            index = n.num - 1;
            width = k + 1;
            ok = true;
          }
          break;
        }
      }
    }
    // "[0]" makes index -1 and fails here, as does a number beyond the last operand. Such an index
    // is well formed, so ok is still returned as true.
    if (ok && index >= 0 && static_cast<std::size_t>(index) < numArgs) {
      argNum = static_cast<std::size_t>(index);
      return {i + width, true};
    }
    goodArgNum = false;
    return {i + width, ok};
  };

  for (std::size_t i = 0; i < end;) {
    goodArgNum = true;
    std::size_t lasti = i;
    while (i < end && format[i] != '%') ++i;
    if (i > lasti) out_->append(format.substr(lasti, i - lasti));
    if (i >= end) break;
    ++i;  // past '%'

    clearFlags();
    bool simpleDone = false;
    for (; i < end; ++i) {
      char c = format[i];
      if (c == '#') {
        sharp_ = true;
      } else if (c == '0') {
        // Together with the minus case below, this makes "-0" and "0-" mean the same:
        // left-justified, without zeros.
        zero_ = !minus_;  // zeros pad only on the left
      } else if (c == '+') {
        plus_ = true;
      } else if (c == '-') {
        minus_ = true;
        zero_ = false;
      } else if (c == ' ') {
        space_ = true;
      } else {
        // The common case: flags, then a lower-case verb.
        if (c >= 'a' && c <= 'z' && argNum < numArgs) {
          if (c == 'v') {
            // For %v, # and + select a style for the whole value. Left in the plain flags they
            // would also reach the numbers inside it, so %+v would print 1 as +1.
            sharpV_ = sharp_;
            sharp_ = false;
            plusV_ = plus_;
            plus_ = false;
          }
          printArg(args[argNum], static_cast<char32_t>(c));
          ++argNum;
          ++i;
          simpleDone = true;
        }
        break;
      }
    }
    if (simpleDone) continue;

    // This index serves the "*" if one follows, else the verb. "%[2]*[1]d" with 12 and 6 takes the
    // width 6 from the second operand and prints 12 in six columns.
    std::tie(i, afterIndex) = argNumber(i);

    if (i < end && format[i] == '*') {
      ++i;
      widPresent_ = intFromArg(args, argNum, wid_);
      if (!widPresent_) *out_ += "%!(BADWIDTH)";
      // A negative width from an operand means left-justified, as if the minus flag had been
      // given.
      if (wid_ < 0) {
        wid_ = -wid_;
        minus_ = true;
        zero_ = false;
      }
      afterIndex = false;
    } else {
      Num n = parseNum(format, i, end);
      wid_ = n.num;
      widPresent_ = n.isNum;
      i = n.newi;
      if (afterIndex && widPresent_) goodArgNum = false;  // "%[3]2d"
    }

    if (i + 1 < end && format[i] == '.') {
      ++i;
      if (afterIndex) goodArgNum = false;  // "%[3].2d"
      std::tie(i, afterIndex) = argNumber(i);
      if (i < end && format[i] == '*') {
        ++i;
        precPresent_ = intFromArg(args, argNum, prec_);
        // Unlike a negative width, a negative precision has no meaning: it is dropped and reported
        // as bad.
        if (prec_ < 0) {
          prec_ = 0;
          precPresent_ = false;
        }
        if (!precPresent_) *out_ += "%!(BADPREC)";
        afterIndex = false;
      } else {
        Num n = parseNum(format, i, end);
        prec_ = n.num;
        precPresent_ = n.isNum;
        i = n.newi;
        // A point without digits means precision zero, so "%.f" reads as "%.0f".
        if (!precPresent_) {
          prec_ = 0;
          precPresent_ = true;
        }
      }
    }

    // Skipped if an index was just read, since that one already chose the operand for the verb.
    if (!afterIndex) std::tie(i, afterIndex) = argNumber(i);

    if (i >= end) {
      *out_ += "%!(NOVERB)";
      break;
    }

    char32_t verb = static_cast<unsigned char>(format[i]);
    std::size_t size = 1;
    // Decodes a verb beyond ASCII as a whole, so that error texts show the character and parsing
    // does not resume in its middle.
    if (verb >= utf8::RuneSelf) {
      utf8::Decoded d = utf8::DecodeRune(format.substr(i));
      verb = d.rune;
      size = static_cast<std::size_t>(d.size);
    }
    i += size;

    if (verb == '%') {
      *out_ += '%';  // takes no operand, ignores width and precision
    } else if (!goodArgNum) {
      *out_ += "%!";
      writeRune(verb);
      *out_ += "(BADINDEX)";
    } else if (argNum >= numArgs) {
      *out_ += "%!";
      writeRune(verb);
      *out_ += "(MISSING)";
    } else {
      if (verb == 'v') {
        sharpV_ = sharp_;
        sharp_ = false;
        plusV_ = plus_;
        plus_ = false;
      }
      printArg(args[argNum], verb);
      ++argNum;
    }
  }

  // After an explicit index the position no longer tells which operands were used, so nothing is
  // reported. Otherwise "%d" with 1 and the string x gives "1%!(EXTRA string=x)".
  if (!reordered && argNum < numArgs) {
    clearFlags();
    *out_ += "%!(EXTRA ";
    for (std::size_t k = argNum; k < numArgs; ++k) {
      if (k > argNum) *out_ += ", ";
      const Arg& arg = args[k];
      if (arg.isNil()) {
        *out_ += "<nil>";
      } else {
        out_->append(TypeName(arg));
        *out_ += '=';
        printArg(arg, 'v');
      }
    }
    *out_ += ')';
  }
}

namespace {

// A custom operand decides for itself whether it counts as a string for the spacing of Print.
bool isStringKind(const Arg& arg) {
  return arg.type() == Type::String || (arg.type() == Type::Custom && arg.custom().IsString());
}

}  // namespace

void Printer::doPrint(std::span<const Arg> args) {
  bool prevString = false;
  for (std::size_t k = 0; k < args.size(); ++k) {
    // 1 and 2 print as "1 2", but the string a and 1 print as "a1".
    bool isString = isStringKind(args[k]);
    // A space between operands when neither side is a string.
    if (k > 0 && !isString && !prevString) *out_ += ' ';
    clearFlags();
    printArg(args[k], 'v');
    prevString = isString;
  }
}

void Printer::doPrintln(std::span<const Arg> args) {
  for (std::size_t k = 0; k < args.size(); ++k) {
    // Here the space does not depend on the kinds, and the newline comes even without operands.
    if (k > 0) *out_ += ' ';
    clearFlags();
    printArg(args[k], 'v');
  }
  *out_ += '\n';
}

}  // namespace detail

// ---------------------------------------------------------------------------
// State

bool State::Flag(char c) const {
  switch (c) {
    case '-': return minus_;
    // doPrintf moves + and # into the V forms for %v; a custom Format asking for either flag must
    // see it in both cases.
    case '+': return plus_ || plusV_;
    case '#': return sharp_ || sharpV_;
    case ' ': return space_;
    case '0': return zero_;
    default: return false;
  }
}

void State::Pad(std::string_view text) { static_cast<detail::Printer*>(this)->pad(text); }

void State::Print(const Arg& element, char32_t verb) {
  auto* p = static_cast<detail::Printer*>(this);
  // One level deeper, as the element lies inside the custom operand being printed.
  p->printElement(element, verb, depth_ + 1);
}

void State::PrintString(std::string_view text, char32_t verb) {
  static_cast<detail::Printer*>(this)->fmtString(text, verb);
}

void State::BadVerb(char32_t verb) { static_cast<detail::Printer*>(this)->badVerb(verb); }

void State::PrintStruct(std::string_view typeName, std::span<const Field> fields, char32_t verb) {
  static_cast<detail::Printer*>(this)->printStruct(typeName, fields, verb);
}

void State::PrintUnderlying(const Arg& value, char32_t verb) {
  auto* p = static_cast<detail::Printer*>(this);
  // The value stands for the current operand itself, so the depth does not grow and the operand's
  // type name goes along, to be shown by %#v and bad verbs.
  std::string_view name = p->cur_.arg != nullptr ? TypeName(*p->cur_.arg) : std::string_view();
  p->printValue(value, verb, depth_, name);
}

// ---------------------------------------------------------------------------
// Entry points

void Appendf(std::string& out, std::string_view format, std::span<const Arg> args) {
  detail::Printer p(out);
  p.doPrintf(format, args);
}

void Append(std::string& out, std::span<const Arg> args) {
  detail::Printer p(out);
  p.doPrint(args);
}

void Appendln(std::string& out, std::span<const Arg> args) {
  detail::Printer p(out);
  p.doPrintln(args);
}

std::string Sprintf(std::string_view format, std::span<const Arg> args) {
  std::string out;
  // A guess of 16 bytes per operand that saves regrowth; longer output still fits, as the string
  // grows.
  out.reserve(format.size() + 16 * args.size());
  Appendf(out, format, args);
  return out;
}

std::string Sprint(std::span<const Arg> args) {
  std::string out;
  Append(out, args);
  return out;
}

std::string Sprintln(std::span<const Arg> args) {
  std::string out;
  Appendln(out, args);
  return out;
}

}  // namespace zuziradi::gostd::fmt
