// Go's time layouts: formatting and parsing against the reference time
// "Mon Jan 2 15:04:05 MST 2006", with Go's ParseError texts.
#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <string>

#include "gostd/time.hpp"
#include "gostd/time_internal.hpp"

namespace zuziradi::gostd::time {

using namespace detail;

namespace {

// The elements of a layout.
enum class Std : std::uint8_t {
  // The order of the values matters: needsDate, needsClock, isTimeZoneOffset and isISO8601 test
  // ranges of them, so a new element must be placed within the block of its kind.
  None,
  LongMonth,              // January
  Month,                  // Jan
  NumMonth,               // 1
  ZeroMonth,              // 01
  LongWeekDay,            // Monday
  WeekDay,                // Mon
  Day,                    // 2
  UnderDay,               // _2
  ZeroDay,                // 02
  UnderYearDay,           // __2
  ZeroYearDay,            // 002
  Hour,                   // 15
  Hour12,                 // 3
  ZeroHour12,             // 03
  Minute,                 // 4
  ZeroMinute,             // 04
  Second,                 // 5
  ZeroSecond,             // 05
  LongYear,               // 2006
  Year,                   // 06
  PM,                     // PM
  pm,                     // pm
  TZ,                     // MST
  ISO8601TZ,              // Z0700
  ISO8601SecondsTZ,       // Z070000
  ISO8601ShortTZ,         // Z07
  ISO8601ColonTZ,         // Z07:00
  ISO8601ColonSecondsTZ,  // Z07:00:00
  NumTZ,                  // -0700
  NumSecondsTz,           // -070000
  NumShortTZ,             // -07
  NumColonTZ,             // -07:00
  NumColonSecondsTZ,      // -07:00:00
  FracSecond0,            // .000 (trailing zeros kept)
  FracSecond9,            // .999 (trailing zeros dropped)
};

// The string views point into the layout given to nextChunk, so a chunk must not outlive that
// text.
struct Chunk {
  std::string_view prefix;  // literal text before the element
  Std std = Std::None;
  int digits = 0;           // of a fractional second
  char separator = '.';     // of a fractional second
  std::string_view elem;    // the element's text in the layout
  std::string_view suffix;  // the layout after the element
};

// The two year elements are tested one by one because they stand after the clock elements in Std.
bool needsDate(Std s) { return (s >= Std::LongMonth && s <= Std::ZeroYearDay) || s == Std::LongYear || s == Std::Year; }
bool needsClock(Std s) { return (s >= Std::Hour && s <= Std::ZeroSecond) || s == Std::PM || s == Std::pm; }
bool isTimeZoneOffset(Std s) { return s >= Std::ISO8601TZ && s <= Std::NumColonSecondsTZ; }
bool isISO8601(Std s) { return s >= Std::ISO8601TZ && s <= Std::ISO8601ColonSecondsTZ; }

// An index past the end counts as no digit, so callers can look ahead without checking the length.
bool isDigit(std::string_view s, std::size_t i) { return i < s.size() && s[i] >= '0' && s[i] <= '9'; }
bool startsWithLower(std::string_view s) { return !s.empty() && s[0] >= 'a' && s[0] <= 'z'; }

// The first layout element of layout, with the text before and after it.
Chunk nextChunk(std::string_view layout) {
  auto at = [&](std::size_t i, std::size_t len, Std std) {
    Chunk c;
    c.prefix = layout.substr(0, i);
    c.std = std;
    c.elem = layout.substr(i, len);
    c.suffix = layout.substr(i + len);
    return c;
  };
  auto has = [&](std::size_t i, std::string_view text) { return layout.substr(i).starts_with(text); };
  // Scans for the leftmost element. Within a case longer spellings come before their own prefixes;
  // otherwise "January" would match as "Jan" and leave "uary" as literal text.
  for (std::size_t i = 0; i < layout.size(); ++i) {
    switch (layout[i]) {
      case 'J':
        if (has(i, "January")) return at(i, 7, Std::LongMonth);
        // "Jan" followed by a lowercase letter is part of a word, such as "Janet", and stays
        // literal.
        if (has(i, "Jan") && !startsWithLower(layout.substr(i + 3))) return at(i, 3, Std::Month);
        break;
      case 'M':
        if (has(i, "Monday")) return at(i, 6, Std::LongWeekDay);
        if (has(i, "Mon") && !startsWithLower(layout.substr(i + 3))) return at(i, 3, Std::WeekDay);
        if (has(i, "MST")) return at(i, 3, Std::TZ);
        break;
      case '0':
        if (i + 1 < layout.size() && layout[i + 1] >= '1' && layout[i + 1] <= '6') {
          static constexpr std::array<Std, 6> k0x = {Std::ZeroMonth,  Std::ZeroDay,    Std::ZeroHour12,
                                                     Std::ZeroMinute, Std::ZeroSecond, Std::Year};
          // The second digit picks the entry: "01" is the month, "02" the day, and so on to "06",
          // the two-digit year.
          return at(i, 2, k0x[static_cast<std::size_t>(layout[i + 1] - '1')]);
        }
        // Reached for "00", since the test above wants 1 to 6 as the second character.
        if (has(i, "002")) return at(i, 3, Std::ZeroYearDay);
        break;
      case '1':
        if (has(i, "15")) return at(i, 2, Std::Hour);
        // A 1 not followed by 5 is the month, whatever comes next, so digits meant as literal text
        // in a layout are read as elements.
        return at(i, 1, Std::NumMonth);
      case '2':
        if (has(i, "2006")) return at(i, 4, Std::LongYear);
        return at(i, 1, Std::Day);
      case '_':
        if (has(i, "_2")) {
          // "_2006" is a literal underscore before a year.
          if (has(i + 1, "2006")) return at(i + 1, 4, Std::LongYear);
          // The year test above looks one character ahead and leaves the underscore in the prefix,
          // so "_2006" formats as an underscore and the year instead of a padded day and "006".
          return at(i, 2, Std::UnderDay);
        }
        if (has(i, "__2")) return at(i, 3, Std::UnderYearDay);
        break;
      case '3': return at(i, 1, Std::Hour12);
      case '4': return at(i, 1, Std::Minute);
      case '5': return at(i, 1, Std::Second);
      case 'P':
        if (has(i, "PM")) return at(i, 2, Std::PM);
        break;
      case 'p':
        if (has(i, "pm")) return at(i, 2, Std::pm);
        break;
      case '-':
        // "-07" begins all five forms and "-0700" begins "-070000", so the longer ones are tried
        // first. The 'Z' forms below follow the same order.
        if (has(i, "-070000")) return at(i, 7, Std::NumSecondsTz);
        if (has(i, "-07:00:00")) return at(i, 9, Std::NumColonSecondsTZ);
        if (has(i, "-0700")) return at(i, 5, Std::NumTZ);
        if (has(i, "-07:00")) return at(i, 6, Std::NumColonTZ);
        if (has(i, "-07")) return at(i, 3, Std::NumShortTZ);
        break;
      case 'Z':
        if (has(i, "Z070000")) return at(i, 7, Std::ISO8601SecondsTZ);
        if (has(i, "Z07:00:00")) return at(i, 9, Std::ISO8601ColonSecondsTZ);
        if (has(i, "Z0700")) return at(i, 5, Std::ISO8601TZ);
        if (has(i, "Z07:00")) return at(i, 6, Std::ISO8601ColonTZ);
        if (has(i, "Z07")) return at(i, 3, Std::ISO8601ShortTZ);
        break;
      case '.':
      case ',':
        // A run of 0s or 9s after the separator, not followed by a digit.
        if (i + 1 < layout.size() && (layout[i + 1] == '0' || layout[i + 1] == '9')) {
          char ch = layout[i + 1];
          std::size_t j = i + 1;
          while (j < layout.size() && layout[j] == ch) ++j;
          // A run followed by another digit is no fraction and the scan goes on: ".005" yields the
          // literal ".0" and then "05", the seconds.
          if (!isDigit(layout, j)) {
            Chunk c = at(i, j - i, ch == '0' ? Std::FracSecond0 : Std::FracSecond9);
            // The count leaves out the separator and is masked to 12 bits; appendNano caps it at 9
            // when printing.
            c.digits = static_cast<int>((j - (i + 1)) & 0xfff);
            c.separator = layout[i];
            return c;
          }
        }
        break;
      default: break;
    }
  }
  // With no element left, the whole text is the prefix and std stays None, which ends the loops in
  // Format and Parser::Run.
  Chunk c;
  c.prefix = layout;
  return c;
}

// Indexed by WeekdayOf, hence Sunday first. The month tables are indexed by month - 1, and
// lookupName returns these same indexes.
constexpr std::array<std::string_view, 7> kLongDayNames = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                           "Thursday", "Friday", "Saturday"};
constexpr std::array<std::string_view, 7> kShortDayNames = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::array<std::string_view, 12> kShortMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::array<std::string_view, 12> kLongMonthNames = {"January",   "February", "March",    "April",
                                                              "May",       "June",     "July",     "August",
                                                              "September", "October",  "November", "December"};

// x in decimal, zero-padded to width digits after any minus sign.
void appendInt(std::string& b, std::int64_t x, int width) {
  // The magnitude is taken as unsigned so that the smallest int64 can be negated. The sign is not
  // counted in width: -5 with width 2 gives "-05".
  auto u = static_cast<std::uint64_t>(x);
  if (x < 0) {
    b += '-';
    u = 0 - u;
  }
  std::string digits = std::to_string(u);
  for (auto w = static_cast<int>(digits.size()); w < width; ++w) b += '0';
  b += digits;
}

void appendNano(std::string& b, int nanosec, const Chunk& c) {
  std::string digits = std::to_string(nanosec);
  // Padding to nine digits turns the number into a fraction; nanosec must be in 0..999,999,999 for
  // the pad length to be valid.
  digits.insert(0, 9 - digits.size(), '0');
  // Digits beyond the wanted count are cut, not rounded. For 50,000,000 ns the digits are
  // "050000000", so ".000" prints ".050" and ".999" prints ".05".
  std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(c.digits), 9);
  if (c.std == Std::FracSecond9) {
    while (n > 0 && digits[n - 1] == '0') --n;
    // With a 9s element a zero fraction vanishes together with its separator.
    if (n == 0) return;
  }
  b += c.separator;
  b.append(digits, 0, n);
}

void appendZoneOffset(std::string& b, Std std, int offset) {
  // The 'Z' forms print a bare Z at offset 0, while the '-' forms print "+00:00" and the like.
  if (offset == 0 && isISO8601(std)) {
    b += 'Z';
    return;
  }
  // Splits the offset into minutes first: -5400 gives -90, so a minus sign, then 90 / 60 = 1 and
  // 90 % 60 = 30, printed as "-01:30" in the colon form.
  int zone = offset / 60;
  int absOffset = offset;
  if (zone < 0) {
    b += '-';
    zone = -zone;
    absOffset = -absOffset;
  } else {
    b += '+';
  }
  appendInt(b, zone / 60, 2);
  if (std == Std::ISO8601ColonTZ || std == Std::NumColonTZ || std == Std::ISO8601ColonSecondsTZ ||
      std == Std::NumColonSecondsTZ) {
    b += ':';
  }
  if (std != Std::NumShortTZ && std != Std::ISO8601ShortTZ) appendInt(b, zone % 60, 2);
  if (std == Std::ISO8601SecondsTZ || std == Std::NumSecondsTz || std == Std::NumColonSecondsTZ ||
      std == Std::ISO8601ColonSecondsTZ) {
    if (std == Std::NumColonSecondsTZ || std == Std::ISO8601ColonSecondsTZ) b += ':';
    appendInt(b, absOffset % 60, 2);
  }
}

}  // namespace

std::string Time::Format(std::string_view layout) const {
  const Location::ZoneAt zone = Zone();
  // Same value as abs(), computed from the zone already fetched so that the name, offset and
  // fields come from one lookup.
  const std::uint64_t absSec =
      static_cast<std::uint64_t>(detail::Add(Unix(), zone.offset + kUnixToInternal + kInternalToAbsolute));
  // Date and clock are worked out at the first element that needs them and then reused, so a
  // layout with the clock alone skips the calendar arithmetic.
  std::optional<AbsDate> date;
  std::optional<Clock> clock;
  std::string b;
  b.reserve(layout.size() + 10);
  while (!layout.empty()) {
    Chunk c = nextChunk(layout);
    b += c.prefix;
    // The prefix was appended just before, so literal text after the last element is still
    // written.
    if (c.std == Std::None) break;
    layout = c.suffix;
    // The switch dereferences date and clock unchecked. An element that reads them must therefore
    // be covered by needsDate or needsClock.
    if (!date && needsDate(c.std)) {
      date = DateOf(absSec, true);
      // DateOf counts days of the year from 0, the layouts from 1.
      date->yday++;
    }
    if (!clock && needsClock(c.std)) clock = ClockOf(absSec);
    // Maps hours 0 and 12 to 12, and 13 to 1.
    auto hour12 = [&] { return clock->hour % 12 == 0 ? 12 : clock->hour % 12; };
    switch (c.std) {
      // The sign is dropped before taking the last two digits, so that a negative year prints two
      // plain digits.
      case Std::Year: appendInt(b, (date->year < 0 ? -date->year : date->year) % 100, 2); break;
      case Std::LongYear: appendInt(b, date->year, 4); break;
      case Std::Month: b += kShortMonthNames[static_cast<std::size_t>(date->month - 1)]; break;
      case Std::LongMonth: b += kLongMonthNames[static_cast<std::size_t>(date->month - 1)]; break;
      case Std::NumMonth: appendInt(b, date->month, 0); break;
      case Std::ZeroMonth: appendInt(b, date->month, 2); break;
      case Std::WeekDay: b += kShortDayNames[static_cast<std::size_t>(WeekdayOf(absSec))]; break;
      case Std::LongWeekDay: b += kLongDayNames[static_cast<std::size_t>(WeekdayOf(absSec))]; break;
      case Std::Day: appendInt(b, date->day, 0); break;
      case Std::UnderDay:
        if (date->day < 10) b += ' ';
        appendInt(b, date->day, 0);
        break;
      case Std::ZeroDay: appendInt(b, date->day, 2); break;
      case Std::UnderYearDay:
        // Pads with spaces to three columns: 5 gets two and 42 gets one.
        if (date->yday < 100) b += date->yday < 10 ? "  " : " ";
        appendInt(b, date->yday, 0);
        break;
      case Std::ZeroYearDay: appendInt(b, date->yday, 3); break;
      case Std::Hour: appendInt(b, clock->hour, 2); break;
      case Std::Hour12: appendInt(b, hour12(), 0); break;
      case Std::ZeroHour12: appendInt(b, hour12(), 2); break;
      case Std::Minute: appendInt(b, clock->min, 0); break;
      case Std::ZeroMinute: appendInt(b, clock->min, 2); break;
      case Std::Second: appendInt(b, clock->sec, 0); break;
      case Std::ZeroSecond: appendInt(b, clock->sec, 2); break;
      case Std::PM: b += clock->hour >= 12 ? "PM" : "AM"; break;
      case Std::pm: b += clock->hour >= 12 ? "pm" : "am"; break;
      case Std::TZ:
        if (!zone.name.empty()) {
          b += zone.name;
        } else {
          // A zone without an abbreviation prints its offset as sign, hours and minutes: 19800 s
          // is 330 minutes, "+0530".
          int minutes = zone.offset / 60;
          b += minutes < 0 ? '-' : '+';
          if (minutes < 0) minutes = -minutes;
          appendInt(b, minutes / 60, 2);
          appendInt(b, minutes % 60, 2);
        }
        break;
      case Std::FracSecond0:
      case Std::FracSecond9: appendNano(b, Nanosecond(), c); break;
      default:
        if (isTimeZoneOffset(c.std)) appendZoneOffset(b, c.std, zone.offset);
        break;
    }
  }
  return b;
}

// ---------------------------------------------------------------------------
// Parsing

namespace {

// Case-insensitive match of a name at the front of val; advances val.
bool lookupName(std::span<const std::string_view> names, std::string_view& val, int& index) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    std::string_view v = names[i];
    if (val.size() < v.size()) continue;
    bool ok = true;
    for (std::size_t k = 0; k < v.size() && ok; ++k) {
      unsigned char c1 = static_cast<unsigned char>(val[k]), c2 = static_cast<unsigned char>(v[k]);
      if (c1 == c2) continue;
      // Setting the 0x20 bit folds ASCII capitals to lowercase; the range check below confines
      // this to letters, as other characters also differ by that bit.
      c1 |= 'a' - 'A';
      c2 |= 'a' - 'A';
      ok = c1 == c2 && c1 >= 'a' && c1 <= 'z';
    }
    if (ok) {
      index = static_cast<int>(i);
      val.remove_prefix(v.size());
      return true;
    }
  }
  return false;
}

// One or two digits (exactly two when fixed).
bool getnum(std::string_view& s, bool fixed, int& n) {
  n = 0;
  if (!isDigit(s, 0)) return false;
  if (!isDigit(s, 1)) {
    if (fixed) return false;
    n = s[0] - '0';
    s.remove_prefix(1);
    return true;
  }
  n = (s[0] - '0') * 10 + (s[1] - '0');
  s.remove_prefix(2);
  return true;
}

// One to three digits (exactly three when fixed).
bool getnum3(std::string_view& s, bool fixed, int& n) {
  n = 0;
  std::size_t i = 0;
  for (; i < 3 && isDigit(s, i); ++i) n = n * 10 + (s[i] - '0');
  if (i == 0 || (fixed && i != 3)) {
    n = 0;
    return false;
  }
  s.remove_prefix(i);
  return true;
}

// time's atoi: an optional sign and digits only.
bool atoi(std::string_view s, std::int64_t& x) {
  bool neg = false;
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
    neg = s[0] == '-';
    s.remove_prefix(1);
  }
  std::uint64_t q = 0;
  std::string_view rest;
  // The whole string must be used up, so "1a" fails, while an empty string or a lone sign counts
  // as 0.
  if (!LeadingInt(s, q, rest) || !rest.empty()) return false;
  x = static_cast<std::int64_t>(q);
  if (neg) x = detail::Neg(x);
  return true;
}

// Skips the literal prefix in value; a space in the prefix matches any run
// of spaces.
bool skip(std::string_view& value, std::string_view prefix) {
  while (!prefix.empty()) {
    if (prefix[0] == ' ') {
      // A space in the layout needs at least one space in the value, unless the value has ended.
      if (!value.empty() && value[0] != ' ') return false;
      while (!prefix.empty() && prefix[0] == ' ') prefix.remove_prefix(1);
      while (!value.empty() && value[0] == ' ') value.remove_prefix(1);
      continue;
    }
    // Returns with value at the first mismatch, and Run quotes it from there in its error.
    if (value.empty() || value[0] != prefix[0]) return false;
    prefix.remove_prefix(1);
    value.remove_prefix(1);
  }
  return true;
}

// The length of a sign and up to 23 hours ("+3", "-10"); 0 when there is none.
std::size_t parseSignedOffset(std::string_view value) {
  if (value.empty() || (value[0] != '-' && value[0] != '+')) return 0;
  std::uint64_t x = 0;
  std::string_view rest;
  // If rest is just the value without its sign, no digits followed. Hours above 23 also give 0, so
  // of "GMT+24" parseTimeZone takes only "GMT".
  if (!LeadingInt(value.substr(1), x, rest) || rest.size() == value.size() - 1 || x > 23) return 0;
  return value.size() - rest.size();
}

// The length of a zone abbreviation at the front of value: "MST", "ChST",
// "GMT+3", "CEST"...; 0 when there is none.
std::size_t parseTimeZone(std::string_view value) {
  if (value.size() < 3) return 0;
  // These two contain lowercase letters, which the count of capitals below would stop at.
  if (value.starts_with("ChST") || value.starts_with("MeST")) return 4;
  if (value.starts_with("GMT")) return 3 + parseSignedOffset(value.substr(3));
  // Some zones have a signed number as their abbreviation, such as "+03".
  if (value[0] == '+' || value[0] == '-') return parseSignedOffset(value);
  // Counts up to six capitals so that a run longer than five is told apart and rejected rather
  // than cut to five.
  std::size_t upper = 0;
  while (upper < 6 && upper < value.size() && value[upper] >= 'A' && value[upper] <= 'Z') ++upper;
  switch (upper) {
    case 3: return 3;
    // Four- and five-letter abbreviations must end in T, which keeps ordinary capitalised words
    // from passing as zones; WITA is the exception.
    case 4: return value[3] == 'T' || value.starts_with("WITA") ? 4 : 0;
    case 5: return value[4] == 'T' ? 5 : 0;
    default: return 0;
  }
}

bool commaOrPeriod(char c) { return c == '.' || c == ','; }

// Fractional seconds from value's first nbytes (separator included).
bool parseNanoseconds(std::string_view value, std::size_t nbytes, int& ns, std::string& rangeErr) {
  if (!commaOrPeriod(value[0])) return false;
  // Ten bytes are the separator and nine digits; finer digits are ignored.
  if (nbytes > 10) nbytes = 10;
  std::int64_t x = 0;
  if (!atoi(value.substr(1, nbytes - 1), x)) return false;
  // atoi accepts a sign, so a value like ".-5" arrives here as a negative number and is reported
  // as out of range.
  if (x < 0) {
    rangeErr = "fractional second";
    return true;
  }
  // Scales to nanoseconds: ".25" has nbytes 3 and x = 25, and seven multiplications give
  // 250,000,000.
  for (std::size_t i = nbytes; i < 10; ++i) x *= 10;
  ns = static_cast<int>(x);
  return true;
}

// Collects what the text said. A -1 in month, day, yday or zoneOffset means the element did not
// occur, which build needs to know to apply defaults and cross-checks; the clock fields simply
// default to midnight.
struct Fields {
  std::int64_t year = 0;
  int month = -1, day = -1, yday = -1;
  int hour = 0, min = 0, sec = 0, nsec = 0;
  bool utc = false;  // the text said "Z" or "UTC"
  int zoneOffset = -1;
  std::string zoneName;
  bool amSet = false, pmSet = false;
};

// Serves one parse: Run walks the layout, element fills f_, and build turns the fields into a
// Time. The layout and value are held as views, so both texts must outlive the parser.
class Parser {
 public:
  Parser(std::string_view layout, std::string_view value) : layout_(layout), value_(value) {}

  Result<Time> Run(const LocationRef& defaultLoc, const LocationRef& local);

 private:
  Error fail(std::string_view layoutElem, std::string_view valueElem) const {
    return Error("parsing time " + Quote(value_) + " as " + Quote(layout_) + ": cannot parse " + Quote(valueElem) +
                 " as " + Quote(layoutElem));
  }
  Error failMessage(const std::string& message) const { return Error("parsing time " + Quote(value_) + message); }
  // Parses one element at the front of value; false when it does not match.
  bool element(const Chunk& c, std::string_view& value, std::string_view rest, std::string& rangeErr);
  bool zoneOffset(Std std, std::string_view& value);
  Result<Time> build(const LocationRef& defaultLoc, const LocationRef& local) const;

  std::string_view layout_, value_;
  Fields f_;
};

bool Parser::zoneOffset(Std std, std::string_view& value) {
  // A literal Z is taken for these three forms; the forms with seconds go on to expect a sign and
  // digits.
  if ((std == Std::ISO8601TZ || std == Std::ISO8601ShortTZ || std == Std::ISO8601ColonTZ) && !value.empty() &&
      value[0] == 'Z') {
    value.remove_prefix(1);
    f_.utc = true;
    return true;
  }
  std::string_view sign, hour, min, seconds = "00";
  // The length check comes first, so that the fixed positions read afterwards, including sign[0],
  // exist.
  auto cut = [&](std::size_t need) {
    if (value.size() < need) return false;
    sign = value.substr(0, 1);
    hour = value.substr(1, 2);
    return true;
  };
  if (std == Std::ISO8601ColonTZ || std == Std::NumColonTZ) {
    if (!cut(6) || value[3] != ':') return false;
    min = value.substr(4, 2);
    // The text is consumed before its digits are checked, so an error quotes what follows the
    // offset. The pieces cut out earlier remain valid, as they point into the same text.
    value.remove_prefix(6);
  } else if (std == Std::NumShortTZ || std == Std::ISO8601ShortTZ) {
    if (!cut(3)) return false;
    min = "00";
    value.remove_prefix(3);
  } else if (std == Std::ISO8601ColonSecondsTZ || std == Std::NumColonSecondsTZ) {
    if (!cut(9) || value[3] != ':' || value[6] != ':') return false;
    min = value.substr(4, 2);
    seconds = value.substr(7, 2);
    value.remove_prefix(9);
  } else if (std == Std::ISO8601SecondsTZ || std == Std::NumSecondsTz) {
    if (!cut(7)) return false;
    min = value.substr(3, 2);
    seconds = value.substr(5, 2);
    value.remove_prefix(7);
  } else {
    if (!cut(5)) return false;
    min = value.substr(3, 2);
    value.remove_prefix(5);
  }
  std::int64_t hr = 0, mm = 0, ss = 0;
  bool ok = atoi(hour, hr) && atoi(min, mm) && atoi(seconds, ss);
  // "+05:30" gives (5 * 60 + 30) * 60 = 19800 seconds east of UTC.
  f_.zoneOffset = static_cast<int>((hr * 60 + mm) * 60 + ss);
  if (sign[0] == '-') {
    f_.zoneOffset = -f_.zoneOffset;
  } else if (sign[0] != '+') {
    ok = false;
  }
  return ok;
}

// A number that reads well but is too large returns true with rangeErr set, which Run turns into
// its own message. rest, the layout after this element, is used just for the seconds.
bool Parser::element(const Chunk& c, std::string_view& value, std::string_view rest, std::string& rangeErr) {
  int n = 0;
  switch (c.std) {
    case Std::Year: {
      if (value.size() < 2) return false;
      std::int64_t y = 0;
      if (!atoi(value.substr(0, 2), y)) return false;
      value.remove_prefix(2);
      // Two-digit years pivot at 69: 69 to 99 mean 1969 to 1999, and 0 to 68 mean 2000 to 2068.
      f_.year = y >= 69 ? y + 1900 : y + 2000;
      return true;
    }
    case Std::LongYear: {
      // The first character must be a digit, which rules out the sign that atoi would otherwise
      // accept.
      if (value.size() < 4 || !isDigit(value, 0)) return false;
      // The four characters are consumed even when they are no number.
      bool ok = atoi(value.substr(0, 4), f_.year);
      value.remove_prefix(4);
      return ok;
    }
    case Std::Month:
      if (!lookupName(kShortMonthNames, value, n)) return false;
      f_.month = n + 1;
      return true;
    case Std::LongMonth:
      if (!lookupName(kLongMonthNames, value, n)) return false;
      f_.month = n + 1;
      return true;
    case Std::NumMonth:
    case Std::ZeroMonth:
      if (!getnum(value, c.std == Std::ZeroMonth, f_.month)) return false;
      if (f_.month <= 0 || f_.month > 12) rangeErr = "month";
      return true;
    // A weekday must be a known name but is not stored, so it is not compared with the date.
    case Std::WeekDay: return lookupName(kShortDayNames, value, n);
    case Std::LongWeekDay: return lookupName(kLongDayNames, value, n);
    case Std::Day:
    case Std::UnderDay:
    case Std::ZeroDay:
      if (c.std == Std::UnderDay && !value.empty() && value[0] == ' ') value.remove_prefix(1);
      // The day's range depends on the month and year, which may come later in the text, so build
      // checks it.
      return getnum(value, c.std == Std::ZeroDay, f_.day);
    case Std::UnderYearDay:
    case Std::ZeroYearDay:
      // Skips up to two padding spaces, matching what Format writes for a day of the year below
      // 100.
      for (int i = 0; i < 2; ++i) {
        if (c.std == Std::UnderYearDay && !value.empty() && value[0] == ' ') value.remove_prefix(1);
      }
      return getnum3(value, c.std == Std::ZeroYearDay, f_.yday);
    case Std::Hour:
      // One digit is accepted here even though Format writes two.
      if (!getnum(value, false, f_.hour)) return false;
      if (f_.hour >= 24) rangeErr = "hour";
      return true;
    case Std::Hour12:
    case Std::ZeroHour12:
      if (!getnum(value, c.std == Std::ZeroHour12, f_.hour)) return false;
      // Takes 0 to 12 as read; build applies AM or PM, which may follow much later in the text.
      if (f_.hour > 12) rangeErr = "hour";
      return true;
    case Std::Minute:
    case Std::ZeroMinute:
      if (!getnum(value, c.std == Std::ZeroMinute, f_.min)) return false;
      if (f_.min >= 60) rangeErr = "minute";
      return true;
    case Std::Second:
    case Std::ZeroSecond: {
      bool ok = getnum(value, c.std == Std::ZeroSecond, f_.sec);
      if (f_.sec >= 60) {
        rangeErr = "second";
        // Returning at once keeps a following fraction from being read, so the range message
        // stands.
        return ok;
      }
      // A fraction after the seconds is taken even when the layout has
      // none, unless the layout's next element is one. (As in Go, its
      // outcome replaces that of the seconds.)
      if (value.size() >= 2 && commaOrPeriod(value[0]) && isDigit(value, 1)) {
        Std next = nextChunk(rest).std;
        // Leaves the fraction to that element, which would otherwise find it already consumed.
        if (next == Std::FracSecond0 || next == Std::FracSecond9) return ok;
        // The separator and first digit are known to be there. The whole run of digits is consumed
        // although parseNanoseconds uses nine at most.
        std::size_t k = 2;
        while (k < value.size() && isDigit(value, k)) ++k;
        ok = parseNanoseconds(value, k, f_.nsec, rangeErr);
        value.remove_prefix(k);
      }
      return ok;
    }
    case Std::PM:
    case Std::pm: {
      if (value.size() < 2) return false;
      std::string_view p = value.substr(0, 2);
      value.remove_prefix(2);
      // The layout's case decides: "PM" accepts PM or AM, "pm" accepts pm or am, and mixed case
      // fails.
      const bool upper = c.std == Std::PM;
      if (p == (upper ? "PM" : "pm")) {
        f_.pmSet = true;
      } else if (p == (upper ? "AM" : "am")) {
        f_.amSet = true;
      } else {
        return false;
      }
      return true;
    }
    case Std::TZ: {
      // Tested before parseTimeZone, which would take UTC as an ordinary three-letter abbreviation
      // to be looked up in the local zone.
      if (value.starts_with("UTC")) {
        f_.utc = true;
        value.remove_prefix(3);
        return true;
      }
      std::size_t len = parseTimeZone(value);
      if (len == 0) return false;
      f_.zoneName = value.substr(0, len);
      value.remove_prefix(len);
      return true;
    }
    case Std::FracSecond0: {
      // A 0s element demands the separator and exactly as many characters as the layout has zeros.
      const std::size_t ndigit = 1 + static_cast<std::size_t>(c.digits);
      if (value.size() < ndigit) return false;
      bool ok = parseNanoseconds(value, ndigit, f_.nsec, rangeErr);
      value.remove_prefix(ndigit);
      return ok;
    }
    case Std::FracSecond9: {
      // With a 9s element the fraction is optional: without one the value is left untouched and
      // the element still matches.
      if (value.size() < 2 || !commaOrPeriod(value[0]) || value[1] < '0' || value[1] > '9') return true;
      std::size_t i = 0;
      while (i < 9 && i + 1 < value.size() && value[i + 1] >= '0' && value[i + 1] <= '9') ++i;
      bool ok = parseNanoseconds(value, 1 + i, f_.nsec, rangeErr);
      // At most nine digits are consumed here; further ones stay in value and must match the rest
      // of the layout.
      value.remove_prefix(1 + i);
      return ok;
    }
    // The elements left are the numeric zone offsets, as Run stops at None before calling this.
    default: return zoneOffset(c.std, value);
  }
}

Result<Time> Parser::Run(const LocationRef& defaultLoc, const LocationRef& local) {
  std::string_view layout = layout_, value = value_;
  // Each round matches the literal text before an element and then the element itself. The last
  // round has no element and requires the value to be used up.
  for (;;) {
    Chunk c = nextChunk(layout);
    if (!skip(value, c.prefix)) return fail(c.prefix, value);
    if (c.std == Std::None) {
      if (!value.empty()) return failMessage(": extra text: " + Quote(value));
      break;
    }
    layout = c.suffix;
    std::string rangeErr;
    bool ok = element(c, value, layout, rangeErr);
    // Checked before ok, because a range error usually comes with a successful match.
    if (!rangeErr.empty()) return failMessage(": " + rangeErr + " out of range");
    // The value is reported as the element left it: some elements consume
    // text before they fail.
    if (!ok) return fail(c.elem, value);
  }
  return build(defaultLoc, local);
}

Result<Time> Parser::build(const LocationRef& defaultLoc, const LocationRef& local) const {
  Fields f = f_;
  // 12 PM stays 12 and 12 AM becomes 0. An hour above 12 read in 24-hour form is not changed by
  // PM.
  if (f.pmSet && f.hour < 12) {
    f.hour += 12;
  } else if (f.amSet && f.hour == 12) {
    f.hour = 0;
  }
  if (f.yday >= 0) {
    int d = 0, m = 0;
    if (IsLeap(f.year)) {
      // Day 60 of a leap year is February 29. Later days shift back by one to fit the common-year
      // table, so day 366 becomes 365 and passes the range check below.
      if (f.yday == 31 + 29) {
        m = 2;
        d = 29;
      } else if (f.yday > 31 + 29) {
        --f.yday;
      }
    }
    if (f.yday < 1 || f.yday > 365) return failMessage(": day-of-year out of range");
    if (m == 0) {
      // Estimates the month from 31-day steps and corrects it by at most one. Day 60 of a common
      // year gives 59 / 31 + 1 = 2; DaysBefore(2) = 59 is below 60, so it is month 3, day 60 - 59
      // = 1.
      m = (f.yday - 1) / 31 + 1;
      if (DaysBefore(m) < f.yday) ++m;
      d = f.yday - DaysBefore(m - 1);
    }
    // A month or day that the text also gave must agree with the day of the year.
    if (f.month >= 0 && f.month != m) return failMessage(": day-of-year does not match month");
    f.month = m;
    if (f.day >= 0 && f.day != d) return failMessage(": day-of-year does not match day");
    f.day = d;
  } else {
    // A missing month or day becomes the first, so "2006" alone yields January 1.
    if (f.month < 0) f.month = 1;
    if (f.day < 0) f.day = 1;
  }
  // Time::Date would turn February 30 into a day in March; parsing rejects it instead.
  if (f.day < 1 || f.day > DaysIn(f.month, f.year)) return failMessage(": day out of range");

  auto date = [&](const LocationRef& loc) {
    return Time::Date(f.year, f.month, f.day, f.hour, f.min, f.sec, f.nsec, loc);
  };
  // The zone is settled by precedence: an explicit UTC, then a numeric offset, then an
  // abbreviation, and last the caller's default.
  if (f.utc) return date(UTC());
  if (f.zoneOffset != -1) {
    // Reads the wall time as UTC and subtracts the offset to get the instant: 12:00 at +02:00 is
    // 10:00 UTC.
    Time t = date(UTC()).Add(-std::int64_t{f.zoneOffset} * kSecond);
    // The local zone when it has that offset (and name) at that instant.
    Location::ZoneAt at = local->Lookup(t.Unix());
    if (at.offset == f.zoneOffset && (f.zoneName.empty() || at.name == f.zoneName)) return t.In(local);
    // No match in the local zone, so the time gets a fixed zone with the parsed offset, and a name
    // if the text had one.
    return t.In(FixedZone(f.zoneName, f.zoneOffset));
  }
  if (!f.zoneName.empty()) {
    Time t = date(UTC());
    // The wall time read as UTC serves as the approximate instant around which LookupName prefers
    // a zone, since the true instant depends on the offset being sought.
    if (auto offset = local->LookupName(f.zoneName, t.Unix())) {
      return t.Add(-std::int64_t{*offset} * kSecond).In(local);
    }
    // An unknown abbreviation gets offset 0, except GMT±h.
    std::int64_t offset = 0;
    if (f.zoneName.size() > 3 && f.zoneName.starts_with("GMT")) {
      atoi(std::string_view(f.zoneName).substr(3), offset);
      // The number after GMT is in hours: "GMT+3" gives 10800 seconds.
      offset *= 3600;
    }
    return t.In(FixedZone(f.zoneName, static_cast<int>(offset)));
  }
  return date(defaultLoc);
}

}  // namespace

// Times without zone information are taken as UTC, but offsets and abbreviations in the text are
// still matched against the system's local zone.
Result<Time> Parse(std::string_view layout, std::string_view value) {
  return Parser(layout, value).Run(UTC(), Local());
}

Result<Time> ParseInLocation(std::string_view layout, std::string_view value, LocationRef loc) {
  // Here loc plays both parts: the default, and the zone in which offsets and abbreviations are
  // looked up.
  return Parser(layout, value).Run(loc, loc);
}

}  // namespace zuziradi::gostd::time
