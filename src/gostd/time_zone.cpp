// Go's time zones: TZif files from the system's zoneinfo folders, POSIX TZ
// rules for instants past the last transition, fixed zones.
#include <fcntl.h>
#include <unistd.h>

#include <optional>
#include <utility>

#include "gostd/time.hpp"
#include "gostd/time_internal.hpp"

namespace zuziradi::gostd::time {

using namespace detail;

// Stores the parts as given, without checking them. Lookup relies on transitions being sorted by
// when and on each transition's index naming an existing zone; parseTZif checks the indexes before
// it builds a Location.
Location::Location(Kind kind, std::string name, std::vector<Zone> zones, std::vector<Transition> transitions,
                   std::string extend)
    : kind_(kind),
      name_(std::move(name)),
      zones_(std::move(zones)),
      transitions_(std::move(transitions)),
      extend_(std::move(extend)) {}

Location::ZoneAt Location::Lookup(std::int64_t sec) const {
  // No zones at all means UTC for every instant, which is how UTC() and the fallback in Local()
  // are represented.
  if (zones_.empty()) return {"UTC", 0, kMinInt64, kMaxInt64, false};
  if (transitions_.empty() || sec < transitions_[0].when) {
    const Zone& z = zones_[firstZone()];
    return {z.name, z.offset, kMinInt64, transitions_.empty() ? kMaxInt64 : transitions_[0].when, z.isDST};
  }
  // The last transition at or before sec.
  std::size_t lo = 0, hi = transitions_.size();
  // Holds the earliest transition known to lie after sec. With transitions at 100, 200 and 300 and
  // sec 250, the search moves lo to 1, then sets end to 300 and hi to 2, so the zone applies from
  // 200 to 300.
  std::int64_t end = kMaxInt64;
  while (hi - lo > 1) {
    std::size_t m = lo + (hi - lo) / 2;
    if (sec < transitions_[m].when) {
      end = transitions_[m].when;
      hi = m;
    } else {
      lo = m;
    }
  }
  const Zone& z = zones_[transitions_[lo].index];
  ZoneAt at{z.name, z.offset, transitions_[lo].when, end, z.isDST};
  // The table says nothing after its last transition, so the POSIX rule takes over there. If the
  // rule does not parse, the last transition's zone stays in force indefinitely.
  if (lo == transitions_.size() - 1 && !extend_.empty()) {
    if (auto rule = TzsetZone(extend_, at.start, sec)) return *rule;
  }
  return at;
}

// The zone before the first transition: the first standard-time zone, as
// the TZif conventions and Go have it.
std::size_t Location::firstZone() const {
  // Needs at least one zone. If no transition refers to zone 0, that zone can only describe the
  // time before the first transition, so it is the answer.
  bool used = false;
  for (const Transition& tx : transitions_) used = used || tx.index == 0;
  if (!used) return 0;
  // When the first transition enters summer time, the nearest standard zone listed before it is
  // the likeliest predecessor.
  if (!transitions_.empty() && zones_[transitions_[0].index].isDST) {
    for (int zi = static_cast<int>(transitions_[0].index) - 1; zi >= 0; --zi) {
      if (!zones_[static_cast<std::size_t>(zi)].isDST) return static_cast<std::size_t>(zi);
    }
  }
  for (std::size_t zi = 0; zi < zones_.size(); ++zi) {
    if (!zones_[zi].isDST) return zi;
  }
  // Every zone is daylight time, so fall back to the first one.
  return 0;
}

// Finds the offset for an abbreviation, where unixSec is a local clock reading counted as if it
// were UTC. Subtracting a candidate's offset gives the real instant: for EST at -18000 that is
// five hours later. The offset comes from Lookup, since zones sharing a name can differ in offset.
std::optional<int> Location::LookupName(std::string_view abbreviation, std::int64_t unixSec) const {
  for (const Zone& z : zones_) {
    if (z.name == abbreviation && Lookup(unixSec - z.offset).name == z.name) return Lookup(unixSec - z.offset).offset;
  }
  // No zone of that name was in effect at the time, so accept the first one that bears the name.
  for (const Zone& z : zones_) {
    if (z.name == abbreviation) return z.offset;
  }
  return std::nullopt;
}

LocationRef UTC() {
  return std::make_shared<const Location>(Location::Kind::Utc, "UTC", std::vector<Location::Zone>{},
                                          std::vector<Location::Transition>{}, "");
}

LocationRef FixedZone(std::string name, int offset) {
  // The zone must take the name before the std::move below gives it away to the Location.
  std::vector<Location::Zone> zones{{name, offset, false}};
  // A single transition at the smallest int64 puts every instant at or after it, so Lookup always
  // lands on the one zone.
  std::vector<Location::Transition> transitions{{kMinInt64, 0}};
  return std::make_shared<const Location>(Location::Kind::Other, std::move(name), std::move(zones),
                                          std::move(transitions), "");
}

// ---------------------------------------------------------------------------
// TZif files

namespace {

// Reads big-endian fields off the front of a byte range.
class Reader {
 public:
  explicit Reader(std::string_view data) : data_(data) {}
  // A short read empties the range and sets failed_, which is never cleared. Callers can therefore
  // make several reads in a row and check failed() once at the end.
  std::string_view take(std::size_t n) {
    if (data_.size() < n) {
      data_ = {};
      failed_ = true;
      return {};
    }
    std::string_view out = data_.substr(0, n);
    data_.remove_prefix(n);
    return out;
  }
  std::uint32_t big4() {
    std::string_view p = take(4);
    if (p.size() < 4) return 0;
    std::uint32_t n = 0;
    // The cast keeps bytes of 0x80 and above from being sign-extended and overwriting the higher
    // bits.
    for (char c : p) n = n << 8 | static_cast<unsigned char>(c);
    return n;
  }
  std::uint64_t big8() {
    // The high half is read in its own statement because the operands of | have no fixed
    // evaluation order.
    std::uint64_t hi = big4();
    return hi << 32 | big4();
  }
  std::string_view rest() {
    std::string_view out = data_;
    data_ = {};
    return out;
  }
  bool failed() const { return failed_; }

 private:
  std::string_view data_;
  bool failed_ = false;
};

constexpr std::string_view kBadData = "malformed time zone information";

// Text up to the first NUL, or the whole input when there is none.
std::string cString(std::string_view s) { return std::string(s.substr(0, s.find('\0'))); }

// A regular file's content, up to Go's limit of 10 MiB; nullopt when it
// cannot be read (missing, a folder, too large).
std::optional<std::string> readZoneFile(const std::string& path) {
  constexpr std::size_t kMaxSize = 10 << 20;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string data;
  char buf[4096];
  ssize_t n = 0;
  while ((n = read(fd, buf, sizeof buf)) > 0 && data.size() <= kMaxSize) data.append(buf, static_cast<std::size_t>(n));
  close(fd);
  // The loop stops soon after the limit is passed, so an oversized file is never read in full. A
  // negative n also covers a folder, which opens but cannot be read.
  if (n < 0 || data.size() > kMaxSize) return std::nullopt;
  return data;
}

}  // namespace

namespace {

// Decodes one TZif file. Version 0 has a single block with 32-bit times; later versions repeat the
// data in a second block with 64-bit times, followed by a POSIX rule between newlines. Only the
// widest block is used.
Result<LocationRef> parseTZif(Location::Kind kind, std::string name, std::string_view data) {
  Reader d(data);
  if (d.take(4) != "TZif") return Error(std::string(kBadData));
  std::string_view header = d.take(16);
  if (header.size() != 16) return Error(std::string(kBadData));
  const char version = header[0];
  if (version != 0 && version != '2' && version != '3') return Error(std::string(kBadData));

  // Counts: UTC/local flags, standard/wall flags, leap seconds, transitions,
  // zones, abbreviation bytes.
  enum { kUTCLocal, kStdWall, kLeap, kTime, kZone, kChar };
  // The enum order above is the order of the counts in the file, so readCounts can fill the array
  // straight through.
  std::size_t n[6];
  auto readCounts = [&] {
    for (std::size_t& c : n) c = d.big4();
    return !d.failed();
  };
  if (!readCounts()) return Error(std::string(kBadData));
  const bool is64 = version != 0;
  if (is64) {
    // Skip the 32-bit data and the second header's magic and version.
    d.take(n[kTime] * 5 + n[kZone] * 6 + n[kChar] + n[kLeap] * 8 + n[kStdWall] + n[kUTCLocal] + 20);
    if (!readCounts()) return Error(std::string(kBadData));
  }
  const std::size_t size = is64 ? 8 : 4;
  Reader times(d.take(n[kTime] * size));
  std::string_view zoneIndexes = d.take(n[kTime]);
  Reader zoneData(d.take(n[kZone] * 6));
  std::string_view abbrev = d.take(n[kChar]);
  // Leap seconds and the two flag tables are not used, but must be stepped over to reach the rule
  // at the end.
  d.take(n[kLeap] * (size + 4));
  d.take(n[kStdWall]);
  d.take(n[kUTCLocal]);
  // This one check covers all the takes above. It must come before the vectors are sized and
  // zoneIndexes is indexed, because it proves that the counts match data really present.
  if (d.failed()) return Error(std::string(kBadData));

  std::string extend;
  std::string_view rest = d.rest();
  if (rest.size() > 2 && rest.front() == '\n' && rest.back() == '\n') extend = rest.substr(1, rest.size() - 2);

  if (n[kZone] == 0) return Error(std::string(kBadData));
  std::vector<Location::Zone> zones(n[kZone]);
  for (Location::Zone& z : zones) {
    // Going through int32 restores the sign, so offsets west of UTC stay negative.
    z.offset = static_cast<std::int32_t>(zoneData.big4());
    std::string_view flags = zoneData.take(2);
    if (flags.size() < 2 || static_cast<unsigned char>(flags[1]) >= abbrev.size()) {
      return Error(std::string(kBadData));
    }
    z.isDST = flags[0] != 0;
    // Names sit in one NUL-separated table and are found by byte position: in "LMT\0EST\0",
    // position 4 gives EST.
    z.name = cString(abbrev.substr(static_cast<unsigned char>(flags[1])));
  }

  std::vector<Location::Transition> transitions(n[kTime]);
  for (std::size_t i = 0; i < transitions.size(); ++i) {
    // The 32-bit form is sign-extended, so that times before 1970 stay negative.
    transitions[i].when = is64 ? static_cast<std::int64_t>(times.big8()) : static_cast<std::int32_t>(times.big4());
    auto index = static_cast<unsigned char>(zoneIndexes[i]);
    if (index >= zones.size()) return Error(std::string(kBadData));
    transitions[i].index = index;
  }
  // With no transitions, a placeholder at the smallest int64 selects zone 0 and makes it the last
  // transition, so Lookup still applies the extend rule to every instant.
  if (transitions.empty()) transitions.push_back({kMinInt64, 0});
  return std::make_shared<const Location>(kind, std::move(name), std::move(zones), std::move(transitions),
                                          std::move(extend));
}

// The zone file from the first folder that holds a valid one. (Go's own
// copy of the zone database is not consulted: Debian's Go has none.)
Result<LocationRef> loadFromSources(Location::Kind kind, const std::string& file, std::string name,
                                    std::initializer_list<std::string_view> dirs) {
  std::optional<Error> firstError;
  for (std::string_view dir : dirs) {
    // Folder and file are simply joined, so each folder must end in a slash.
    auto data = readZoneFile(std::string(dir) + file);
    if (!data) continue;
    auto loc = parseTZif(kind, name, *data);
    if (loc.ok()) return loc;
    // A malformed file does not end the search, but its error is kept and reported in preference
    // to "unknown time zone" if no later folder has a valid file.
    if (!firstError) firstError = loc.error();
  }
  if (firstError) return *firstError;
  return Error("unknown time zone " + file);
}

}  // namespace

Result<LocationRef> LoadLocationFromTZData(std::string name, std::string_view data) {
  return parseTZif(Location::Kind::Other, std::move(name), data);
}

LocationRef Local() {
  auto loaded = loadFromSources(Location::Kind::Local, "localtime", "Local", {"/etc/"});
  if (loaded.ok()) return *loaded;
  // A missing or malformed file gives a Location without zones, which Lookup treats as UTC; its
  // kind is still Local.
  return std::make_shared<const Location>(Location::Kind::Local, "UTC", std::vector<Location::Zone>{},
                                          std::vector<Location::Transition>{}, "");
}

Result<LocationRef> LoadLocation(std::string_view name) {
  if (name.empty() || name == "UTC") return UTC();
  if (name == "Local") return Local();
  // Names become part of a path, so those that could lead out of the zoneinfo folders are refused.
  // The empty name has returned already, which makes name[0] valid.
  if (name.find("..") != std::string_view::npos || name[0] == '/' || name[0] == '\\') {
    return Error("time: invalid location name");
  }
  std::string file(name);
  return loadFromSources(Location::Kind::Other, file, file,
                         {"/usr/share/zoneinfo/", "/usr/share/lib/zoneinfo/", "/usr/lib/locale/TZ/"});
}

// ---------------------------------------------------------------------------
// POSIX TZ rules ("CET-1CEST,M3.5.0,M10.5.0/3")

namespace detail {
namespace {

// A zone name: three or more characters up to a digit, sign or comma, or
// anything in angle brackets.
bool tzsetName(std::string_view& s, std::string& name) {
  if (s.empty()) return false;
  if (s[0] != '<') {
    std::size_t i = 0;
    while (i < s.size() && !((s[i] >= '0' && s[i] <= '9') || s[i] == ',' || s[i] == '-' || s[i] == '+')) ++i;
    if (i < 3) return false;
    name = s.substr(0, i);
    s.remove_prefix(i);
    return true;
  }
  std::size_t close = s.find('>');
  if (close == std::string_view::npos) return false;
  // The brackets are dropped and may enclose digits and signs: "<+03>-3" gives the name +03 and
  // leaves "-3".
  name = s.substr(1, close - 1);
  s.remove_prefix(close + 1);
  return true;
}

// Reads a decimal number within min..max and removes it from s, stopping at the first non-digit:
// "5EDT" gives 5 and leaves "EDT". At least one digit is required, and s is unchanged on failure.
bool tzsetNum(std::string_view& s, int min, int max, int& num) {
  if (s.empty()) return false;
  num = 0;
  std::size_t i = 0;
  for (; i < s.size(); ++i) {
    char c = s[i];
    if (c < '0' || c > '9') {
      if (i == 0 || num < min) return false;
      s.remove_prefix(i);
      return true;
    }
    num = num * 10 + (c - '0');
    // Checking after each digit also prevents overflow: with max 365, num never exceeds 3659.
    if (num > max) return false;
  }
  if (num < min) return false;
  s = {};
  return true;
}

// [+-]hh[:mm[:ss]] as seconds.
bool tzsetOffset(std::string_view& s, int& offset) {
  if (s.empty()) return false;
  bool neg = false;
  if (s[0] == '+' || s[0] == '-') {
    neg = s[0] == '-';
    s.remove_prefix(1);
  }
  int hours = 0, mins = 0, secs = 0;
  // Up to 168 hours are allowed because this also parses switch times, which can fall days away
  // from the rule's date.
  if (!tzsetNum(s, 0, 24 * 7, hours)) return false;
  offset = hours * static_cast<int>(kSecondsPerHour);
  if (!s.empty() && s[0] == ':') {
    s.remove_prefix(1);
    if (!tzsetNum(s, 0, 59, mins)) return false;
    offset += mins * 60;
    if (!s.empty() && s[0] == ':') {
      s.remove_prefix(1);
      if (!tzsetNum(s, 0, 59, secs)) return false;
      offset += secs;
    }
  }
  if (neg) offset = -offset;
  return true;
}

// The meaning of day depends on kind: 1..365 for Julian, 0..365 for DayOfYear, and a weekday with
// Sunday as 0 for MonthWeekDay, which alone sets week and mon. time is in seconds from local
// midnight and can be negative.
struct Rule {
  enum class Kind : std::uint8_t { Julian, DayOfYear, MonthWeekDay } kind = Kind::Julian;
  int day = 0;
  int week = 0;
  int mon = 0;
  int time = 0;
};

bool tzsetRule(std::string_view& s, Rule& r) {
  if (s.empty()) return false;
  if (s[0] == 'J') {
    s.remove_prefix(1);
    if (!tzsetNum(s, 1, 365, r.day)) return false;
    r.kind = Rule::Kind::Julian;
  } else if (s[0] == 'M') {
    s.remove_prefix(1);
    if (!tzsetNum(s, 1, 12, r.mon) || s.empty() || s[0] != '.') return false;
    s.remove_prefix(1);
    if (!tzsetNum(s, 1, 5, r.week) || s.empty() || s[0] != '.') return false;
    s.remove_prefix(1);
    if (!tzsetNum(s, 0, 6, r.day)) return false;
    r.kind = Rule::Kind::MonthWeekDay;
  } else {
    if (!tzsetNum(s, 0, 365, r.day)) return false;
    r.kind = Rule::Kind::DayOfYear;
  }
  if (s.empty() || s[0] != '/') {
    // Without an explicit time, the switch is at 02:00 local time.
    r.time = 2 * static_cast<int>(kSecondsPerHour);
    return true;
  }
  s.remove_prefix(1);
  return tzsetOffset(s, r.time);
}

// Seconds from the start of the year (in UTC) at which the rule switches.
std::int64_t tzruleTime(std::int64_t year, const Rule& r, int off) {
  std::int64_t s = 0;
  switch (r.kind) {
    case Rule::Kind::Julian:
      s = (r.day - 1) * kSecondsPerDay;
      // Julian days never count February 29, so from day 60 on a leap year needs one more day. J60
      // is March 1 in every year.
      if (IsLeap(year) && r.day >= 60) s += kSecondsPerDay;
      break;
    // Zero-based and counting February 29, so day 59 is March 1 in a common year and February 29
    // in a leap year.
    case Rule::Kind::DayOfYear: s = r.day * kSecondsPerDay; break;
    case Rule::Kind::MonthWeekDay: {
      // Zeller's congruence for the weekday of the month's first day.
      std::int64_t m1 = (r.mon + 9) % 12 + 1;
      // The congruence starts its year in March, so January and February belong to the year
      // before.
      std::int64_t yy0 = r.mon <= 2 ? year - 1 : year;
      std::int64_t yy1 = yy0 / 100, yy2 = yy0 % 100;
      std::int64_t dow = ((26 * m1 - 2) / 10 + 1 + yy2 + yy2 / 4 + yy1 / 4 - 2 * yy1) % 7;
      // The remainder can be negative. March 2023 gives 2 + 1 + 23 + 5 + 5 - 40 = -4, which
      // becomes 3, a Wednesday.
      if (dow < 0) dow += 7;
      std::int64_t d = r.day - dow;
      if (d < 0) d += 7;
      for (int i = 1; i < r.week; ++i) {
        // Week 5 means the last such weekday, even if the month has only four. For M3.5.0 in 2023,
        // d goes 4, 11, 18, 25 and stops because 32 is past the month; zero-based 25 is March 26.
        if (d + 7 >= DaysIn(r.mon, year)) break;
        d += 7;
      }
      d += DaysBefore(r.mon - 1);
      if (IsLeap(year) && r.mon > 2) ++d;
      s = d * kSecondsPerDay;
      break;
    }
  }
  // off is the offset in force just before the switch. For 02:00 in EST, at -18000, this gives
  // 7200 + 18000 = 25200, or 07:00 UTC.
  return s + r.time - off;
}

}  // namespace

std::optional<Location::ZoneAt> TzsetZone(std::string_view s, std::int64_t lastTxSec, std::int64_t sec) {
  std::string stdName, dstName;
  int stdOffset = 0, dstOffset = 0;
  if (!tzsetName(s, stdName) || !tzsetOffset(s, stdOffset)) return std::nullopt;
  stdOffset = -stdOffset;  // POSIX offsets count west of UTC
  // No summer time name, as in "JST-9": one zone holds from the last transition onwards.
  if (s.empty() || s[0] == ',') return Location::ZoneAt{stdName, stdOffset, lastTxSec, kMaxInt64, false};
  if (!tzsetName(s, dstName)) return std::nullopt;
  if (s.empty() || s[0] == ',') {
    // Summer time defaults to one hour ahead of standard: EST5EDT gives -18000 + 3600 = -14400.
    dstOffset = stdOffset + static_cast<int>(kSecondsPerHour);
  } else {
    if (!tzsetOffset(s, dstOffset)) return std::nullopt;
    dstOffset = -dstOffset;
  }
  // Names without dates, as in "EST5EDT", get the second Sunday of March and the first Sunday of
  // November.
  if (s.empty()) s = ",M3.2.0,M11.1.0";
  if (s[0] != ',' && s[0] != ';') return std::nullopt;
  s.remove_prefix(1);
  Rule startRule, endRule;
  if (!tzsetRule(s, startRule) || s.empty() || s[0] != ',') return std::nullopt;
  s.remove_prefix(1);
  // Text left over after the second rule makes the whole string malformed.
  if (!tzsetRule(s, endRule) || !s.empty()) return std::nullopt;

  // Only the year and the day of the year are needed, so the month and day are not requested.
  AbsDate date = DateOf(static_cast<std::uint64_t>(detail::Add(sec, kUnixToInternal + kInternalToAbsolute)), false);
  const std::int64_t ysec = date.yday * kSecondsPerDay + sec % kSecondsPerDay;
  // The Unix second at which the year starts.
  const std::int64_t yearStart = detail::Add(static_cast<std::int64_t>(DaysSinceEpoch(date.year) * kSecondsPerDay),
                                             kAbsoluteToInternal + kInternalToUnix);
  Location::ZoneAt standard{stdName, stdOffset, 0, 0, false};
  Location::ZoneAt daylight{dstName, dstOffset, 0, 0, true};
  // Each switch is read on the clock it ends: the start rule in standard time, the end rule in
  // summer time.
  std::int64_t startSec = tzruleTime(date.year, startRule, stdOffset);
  std::int64_t endSec = tzruleTime(date.year, endRule, dstOffset);
  // Southern-hemisphere rules switch to summer time late in the year.
  if (endSec < startSec) {
    // After the swap, daylight means the zone between the two switches and standard the one around
    // them, whatever their names say. With an October start and an April end, daylight holds the
    // winter zone; isDST moves along with each zone, so the result stays right.
    std::swap(startSec, endSec);
    std::swap(standard, daylight);
  }
  if (ysec < startSec) {
    standard.start = yearStart;
    standard.end = startSec + yearStart;
    return standard;
  }
  if (ysec >= endSec) {
    standard.start = endSec + yearStart;
    standard.end = yearStart + 365 * kSecondsPerDay;
    return standard;
  }
  daylight.start = startSec + yearStart;
  daylight.end = endSec + yearStart;
  return daylight;
}

}  // namespace detail

}  // namespace zuziradi::gostd::time
