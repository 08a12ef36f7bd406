// Go's time.Time and time.Duration: calendar arithmetic, monotonic
// readings, and the texts of durations.
#include "gostd/time.hpp"

#include <time.h>
#include <unistd.h>

#include <array>
#include <fstream>
#include <sstream>

#include "gostd/time_internal.hpp"

namespace zuziradi::gostd::time {

using namespace detail;

// ---------------------------------------------------------------------------
// Calendar

namespace detail {

namespace {
// Entry m is the days of a common year before zero-based month m, and entry 12 is the full 365.
// February 29 is not in the table, so callers add or strip the leap day themselves.
constexpr std::array<int, 13> kDaysBefore = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};
}  // namespace

bool IsLeap(std::int64_t year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

// The argument counts elapsed months and must lie in 0..12, as it indexes the table directly:
// DaysBefore(2) is 59, the days before March 1.
int DaysBefore(int month) { return kDaysBefore[static_cast<std::size_t>(month)]; }

// Takes month as 1..12, unlike DaysBefore: April is DaysBefore(4) - DaysBefore(3) = 120 - 90 = 30.
int DaysIn(int month, std::int64_t year) {
  if (month == 2 && IsLeap(year)) return 29;
  return DaysBefore(month) - DaysBefore(month - 1);
}

// Counts the days from January 1 of the absolute zero year to January 1 of year by peeling off
// whole cycles. A year 523 after the zero year splits into 400 + 100 + 5 * 4 + 3. No correction
// like DateOf's is needed, as this divides years, not days of uneven cycles.
std::uint64_t DaysSinceEpoch(std::int64_t year) {
  std::uint64_t y = static_cast<std::uint64_t>(Sub(year, kAbsoluteZeroYear));
  std::uint64_t n = y / 400;
  y -= 400 * n;
  std::uint64_t d = kDaysPer400Years * n;
  n = y / 100;
  y -= 100 * n;
  d += kDaysPer100Years * n;
  n = y / 4;
  y -= 4 * n;
  d += kDaysPer4Years * n;
  d += 365 * y;
  return d;
}

// Inverse of the day count, working on seconds that already include the zone offset. With full
// false it stops after the year and the zero-based yday, so month and day must not be read.
AbsDate DateOf(std::uint64_t abs, bool full) {
  std::uint64_t d = abs / kSecondsPerDay;
  // Whole 400-, 100- and 4-year cycles, then single years; a cycle's last
  // year is the long one, hence the "n -= n >> 2" corrections.
  std::uint64_t n = d / kDaysPer400Years;
  std::uint64_t y = 400 * n;
  d -= kDaysPer400Years * n;
  n = d / kDaysPer100Years;
  // On the last day of a 400-year cycle d / kDaysPer100Years is 4, though a cycle has centuries
  // 0..3. n >> 2 is 1 just for that 4, which keeps December 31 in the last century.
  n -= n >> 2;
  y += 100 * n;
  d -= kDaysPer100Years * n;
  n = d / kDaysPer4Years;
  y += 4 * n;
  d -= kDaysPer4Years * n;
  n = d / 365;
  // Same correction for years: day 1460 of a 4-year cycle gives 1460 / 365 = 4, reduced to 3,
  // which leaves d = 365, the 366th day of the leap year.
  n -= n >> 2;
  y += n;
  d -= 365 * n;

  AbsDate out;
  out.year = Add(static_cast<std::int64_t>(y), kAbsoluteZeroYear);
  out.yday = static_cast<int>(d);
  if (!full) return out;

  int day = out.yday;
  if (IsLeap(out.year)) {
    // Zero-based day 59 of a leap year is February 29, which the common-year table cannot express.
    // Later days move back by one so that the table fits them.
    if (day == 31 + 29 - 1) {
      out.month = 2;
      out.day = 29;
      return out;
    }
    if (day > 31 + 29 - 1) --day;
  }
  // No month exceeds 31 days, so day / 31 is the right zero-based month or one too small. March 1
  // of a common year is day 59: 59 / 31 = 1, end is 59, and since day >= end the month becomes 2,
  // giving month 3, day 1.
  int month = day / 31;
  int end = DaysBefore(month + 1);
  int begin;
  if (day >= end) {
    ++month;
    begin = end;
  } else {
    begin = DaysBefore(month);
  }
  out.month = month + 1;
  out.day = day - begin + 1;
  return out;
}

// Works on the remainder within the day, so leap seconds do not exist here. A remainder of 45296
// gives 12 hours, 34 minutes and 56 seconds.
Clock ClockOf(std::uint64_t abs) {
  auto sec = static_cast<std::int64_t>(abs % kSecondsPerDay);
  Clock c;
  c.hour = static_cast<int>(sec / kSecondsPerHour);
  sec -= c.hour * kSecondsPerHour;
  c.min = static_cast<int>(sec / kSecondsPerMinute);
  c.sec = static_cast<int>(sec - c.min * kSecondsPerMinute);
  return c;
}

int WeekdayOf(std::uint64_t abs) {
  // January 1 of the absolute zero year was a Monday.
  std::uint64_t sec = (abs + 1 * kSecondsPerDay) % kSecondsPerWeek;
  // The day added above makes Sunday 0: abs 0 yields 86400 / 86400 = 1, Monday.
  return static_cast<int>(sec / kSecondsPerDay);
}

std::string Quote(std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  // The unsigned type matters: with a signed char, bytes from 0x80 up would be negative, miss the
  // test below and index kHex wrongly. Escaping goes byte by byte, so a two-byte UTF-8 character
  // becomes two \x groups.
  for (unsigned char c : s) {
    if (c >= 0x80 || c < ' ') {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
      continue;
    }
    if (c == '"' || c == '\\') out += '\\';
    out += static_cast<char>(c);
  }
  out += '"';
  return out;
}

// Reads leading digits into x and leaves the remainder in rest. Having no digits is a success with
// x = 0, so callers compare sizes to notice it. On overflow it returns false and rest is not set.
bool LeadingInt(std::string_view s, std::uint64_t& x, std::string_view& rest) {
  // The bound 2^63 is inclusive, one more than an int64 holds, so that the magnitude of the most
  // negative value can be read.
  constexpr std::uint64_t kLimit = std::uint64_t{1} << 63;
  x = 0;
  std::size_t i = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    // Checked before multiplying, so x * 10 plus a digit stays far below 2^64 and the second check
    // sees a true value.
    if (x > kLimit / 10) return false;
    x = x * 10 + static_cast<std::uint64_t>(s[i] - '0');
    if (x > kLimit) return false;
  }
  rest = s.substr(i);
  return true;
}

}  // namespace detail

// ---------------------------------------------------------------------------
// Durations

namespace {

// Writes v's low prec digits as a fraction (trailing zeros dropped) before
// position w of buf; returns the new position and v without those digits.
std::size_t putFraction(char* buf, std::size_t w, std::uint64_t& v, int prec) {
  // Digits come lowest first. Zeros are skipped until a nonzero digit turns print on, after which
  // zeros are written too: 050 with prec 3 becomes ".05".
  bool print = false;
  for (int i = 0; i < prec; ++i) {
    auto digit = static_cast<char>(v % 10);
    print = print || digit != 0;
    if (print) buf[--w] = static_cast<char>('0' + digit);
    v /= 10;
  }
  if (print) buf[--w] = '.';
  return w;
}

std::size_t putInt(char* buf, std::size_t w, std::uint64_t v) {
  // The loop below writes nothing for zero, yet "0.5s"-like texts and "1h0m0s" need the digit.
  if (v == 0) {
    buf[--w] = '0';
    return w;
  }
  for (; v > 0; v /= 10) buf[--w] = static_cast<char>('0' + v % 10);
  return w;
}

}  // namespace

// Fills the buffer from its end, so each unit letter is written before its number. The longest
// text, "-2562047h47m16.854775808s", takes 25 of the 32 bytes.
std::string DurationString(Duration d) {
  char buf[32];
  std::size_t w = sizeof buf;
  auto u = static_cast<std::uint64_t>(d);
  const bool neg = d < 0;
  // Negated as unsigned because the magnitude of the smallest int64, 2^63, has no int64 form.
  if (neg) u = 0 - u;

  if (u < static_cast<std::uint64_t>(kSecond)) {
    // Below a second: one unit with a fraction.
    if (u == 0) return "0s";
    buf[--w] = 's';
    int prec;
    if (u < static_cast<std::uint64_t>(kMicrosecond)) {
      prec = 0;
      buf[--w] = 'n';
    } else if (u < static_cast<std::uint64_t>(kMillisecond)) {
      // prec is the number of decimal digits below the chosen unit. For 1500 ns putFraction
      // consumes "500", writes ".5" and leaves u = 1, giving "1.5µs".
      prec = 3;
      buf[--w] = '\xb5';  // "µ" in UTF-8: C2 B5
      buf[--w] = '\xc2';
    } else {
      prec = 6;
      buf[--w] = 'm';
    }
    w = putFraction(buf, w, u, prec);
    w = putInt(buf, w, u);
  } else {
    buf[--w] = 's';
    // Strips the nanoseconds and leaves whole seconds in u. For 3723.5 s, u becomes 3723, then 3
    // seconds, 62 minutes as 2 and 1 hour: "1h2m3.5s".
    w = putFraction(buf, w, u, 9);
    w = putInt(buf, w, u % 60);
    u /= 60;
    if (u > 0) {
      buf[--w] = 'm';
      w = putInt(buf, w, u % 60);
      u /= 60;
      if (u > 0) {
        buf[--w] = 'h';
        // Hours are the largest unit and are not reduced further, so three days print as
        // "72h0m0s".
        w = putInt(buf, w, u);
      }
    }
  }
  if (neg) buf[--w] = '-';
  return std::string(buf + w, sizeof buf - w);
}

namespace {

// The digits after a decimal point: their value (up to the int64 range),
// and 10^count of the digits used.
void leadingFraction(std::string_view s, std::uint64_t& x, double& scale, std::string_view& rest) {
  constexpr std::uint64_t kLimit = std::uint64_t{1} << 63;
  x = 0;
  scale = 1;
  bool overflow = false;
  std::size_t i = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    // Digits past the precision limit are still consumed but change neither x nor scale, so a very
    // long fraction loses precision instead of failing. ".25" gives x = 25 and scale = 100.
    if (overflow) continue;
    if (x > (kLimit - 1) / 10) {
      overflow = true;
      continue;
    }
    std::uint64_t y = x * 10 + static_cast<std::uint64_t>(s[i] - '0');
    if (y > kLimit) {
      overflow = true;
      continue;
    }
    x = y;
    scale *= 10;
  }
  rest = s.substr(i);
}

std::optional<std::uint64_t> unitNanos(std::string_view unit) {
  if (unit == "ns") return 1;
  // Micro has two Unicode spellings, the micro sign (C2 B5) and the Greek letter mu (CE BC); both
  // are accepted besides "us".
  if (unit == "us" || unit == "\xc2\xb5s" || unit == "\xce\xbcs") return kMicrosecond;
  if (unit == "ms") return kMillisecond;
  if (unit == "s") return kSecond;
  if (unit == "m") return kMinute;
  if (unit == "h") return kHour;
  return std::nullopt;
}

}  // namespace

// Sums terms of the form number-unit in unsigned arithmetic and applies the sign at the end.
// "1h30m" adds 3600 s and 1800 s.
Result<Duration> ParseDuration(std::string_view text) {
  constexpr std::uint64_t kLimit = std::uint64_t{1} << 63;
  const std::string quoted = Quote(text);
  auto invalid = [&] { return Error("time: invalid duration " + quoted); };
  std::string_view s = text;
  bool neg = false;
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
    neg = s[0] == '-';
    s.remove_prefix(1);
  }
  // Zero is the one number allowed without a unit, with or without a sign. The loop would reject
  // it for the missing unit.
  if (s == "0") return Duration{0};
  if (s.empty()) return invalid();
  std::uint64_t total = 0;
  while (!s.empty()) {
    if (!(s[0] == '.' || (s[0] >= '0' && s[0] <= '9'))) return invalid();
    std::uint64_t v = 0;
    std::string_view rest;
    const std::size_t before = s.size();
    if (!LeadingInt(s, v, rest)) return invalid();
    s = rest;
    // pre and post record whether digits stood before and after the point: "1.s" and ".5s" pass,
    // ".s" does not.
    const bool pre = before != s.size();
    bool post = false;
    std::uint64_t f = 0;
    double scale = 1;
    if (!s.empty() && s[0] == '.') {
      s.remove_prefix(1);
      const std::size_t size = s.size();
      leadingFraction(s, f, scale, rest);
      s = rest;
      post = size != s.size();
    }
    if (!pre && !post) return invalid();
    std::size_t i = 0;
    while (i < s.size() && s[i] != '.' && !(s[i] >= '0' && s[i] <= '9')) ++i;
    // The unit runs up to the next digit or point, so "1h30m" splits correctly, while a space
    // becomes part of the unit and makes it unknown.
    if (i == 0) return Error("time: missing unit in duration " + quoted);
    std::string_view unitText = s.substr(0, i);
    s.remove_prefix(i);
    auto unit = unitNanos(unitText);
    if (!unit) return Error("time: unknown unit " + Quote(unitText) + " in duration " + quoted);
    // Dividing the limit first keeps the multiplication below from overflowing.
    if (v > kLimit / *unit) return invalid();
    v *= *unit;
    if (f > 0) {
      // For "0.5h" f is 5 and scale is 10, so this adds 5 * (3.6e12 / 10) = 1.8e12 ns. The cast
      // drops parts of a nanosecond.
      v += static_cast<std::uint64_t>(static_cast<double>(f) * (static_cast<double>(*unit) / scale));
      if (v > kLimit) return invalid();
    }
    total += v;
    if (total > kLimit) return invalid();
  }
  // A negative total may be exactly 2^63, which becomes the smallest int64; a positive one must
  // stay below it, as checked next.
  if (neg) return static_cast<Duration>(0 - total);
  if (total > kLimit - 1) return invalid();
  return static_cast<Duration>(total);
}

Duration RoundDuration(Duration d, Duration m) {
  if (m <= 0) return d;
  auto lessThanHalf = [](Duration x, Duration y) {
    // Doubling as unsigned avoids the int64 overflow that x + x could cause for a large remainder.
    return static_cast<std::uint64_t>(x) + static_cast<std::uint64_t>(x) < static_cast<std::uint64_t>(y);
  };
  // The remainder has the sign of d. With m = 5, d = 7 leaves 2 and rounds to 5, d = 8 leaves 3
  // and rounds to 10, and d = -8 rounds to -10.
  Duration r = d % m;
  if (d < 0) {
    r = -r;
    if (lessThanHalf(r, m)) return d + r;
    Duration d1 = detail::Add(detail::Sub(d, m), r);
    // Rounding away from zero must move d downwards; a result that does not has passed the int64
    // range and is replaced by the limit.
    return d1 < d ? d1 : kMinInt64;
  }
  if (lessThanHalf(r, m)) return d - r;
  Duration d1 = detail::Sub(detail::Add(d, m), r);
  return d1 > d ? d1 : kMaxInt64;
}

// ---------------------------------------------------------------------------
// Instants

namespace {

// Nanoseconds since this process started, on a clock that keeps counting
// through suspends: the boot-time clock less the process's start time.
std::int64_t monotonicNanos() {
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  const std::int64_t nowNs = static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
  std::ifstream stat("/proc/self/stat");
  std::string line;
  std::getline(stat, line);
  // Field 22 (starttime, in clock ticks since boot) comes after the
  // parenthesised command name, which may hold spaces.
  std::size_t close = line.rfind(')');
  // Without a readable stat line the reading falls back to the time since boot, which still counts
  // forward.
  if (close == std::string::npos) return nowNs;
  std::istringstream fields(line.substr(close + 1));
  std::string field;
  // The first word after the parenthesis is field 3, so the loop ends with field 22 in field.
  for (int i = 3; i <= 22 && fields >> field; ++i) {
  }
  long ticks = sysconf(_SC_CLK_TCK);
  if (field.empty() || ticks <= 0) return nowNs;
  // Converts ticks to nanoseconds: at 100 ticks per second a tick is 10,000,000 ns.
  const std::int64_t startNs = std::stoll(field) * (1'000'000'000 / ticks);
  return nowNs > startNs ? nowNs - startNs : 1;
}

}  // namespace

// The other methods dereference loc_ without a check, so even the zero time needs a location.
Time::Time() : loc_(time::UTC()) {}

Time Time::Now() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  Time t;
  t.sec_ = static_cast<std::int64_t>(now.tv_sec) + kUnixToInternal;
  t.nsec_ = static_cast<std::int32_t>(now.tv_nsec);
  t.loc_ = time::Local();
  // A monotonic reading is attached only while the wall second lies in this range; addSec drops
  // the reading when a time leaves it.
  const std::int64_t wall = t.sec_ - kWallToInternal;
  if (wall >= 0 && wall <= kMaxWallOffset) t.mono_ = monotonicNanos();
  return t;
}

// Division truncates towards zero, so a negative nsec can leave a negative remainder, which
// borrows one second. For nsec = -1 the quotient is 0, nsec becomes 999,999,999 and sec drops by
// 1.
Time Time::Unix(std::int64_t sec, std::int64_t nsec) {
  if (nsec < 0 || nsec >= 1'000'000'000) {
    std::int64_t n = nsec / 1'000'000'000;
    sec = detail::Add(sec, n);
    nsec -= n * 1'000'000'000;
    if (nsec < 0) {
      nsec += 1'000'000'000;
      sec = detail::Sub(sec, 1);
    }
  }
  Time t;
  t.sec_ = detail::Add(sec, kUnixToInternal);
  t.nsec_ = static_cast<std::int32_t>(nsec);
  t.loc_ = time::Local();
  return t;
}

namespace {

// Carries lo into hi so that 0 <= lo < base.
void norm(std::int64_t& hi, std::int64_t& lo, std::int64_t base) {
  if (lo < 0) {
    // Rounds the borrow up without overshooting exact multiples: with base 12, lo = -1 and lo =
    // -12 both borrow 1, leaving 11 and 0.
    std::int64_t n = detail::Sub(detail::Neg(lo), 1) / base + 1;
    hi = detail::Sub(hi, n);
    lo = detail::Add(lo, detail::Mul(n, base));
  }
  if (lo >= base) {
    std::int64_t n = lo / base;
    hi = detail::Add(hi, n);
    lo = detail::Sub(lo, detail::Mul(n, base));
  }
}

}  // namespace

Time Time::Date(std::int64_t year, std::int64_t month, std::int64_t day, std::int64_t hour, std::int64_t min,
                std::int64_t sec, std::int64_t nsec, LocationRef loc) {
  std::int64_t m = detail::Sub(month, 1);
  // Carries run from the smallest unit upwards, since each step may change the next one's input.
  // Days are not carried into months; the day count below absorbs them, so October 32 is 273 + 31
  // = 304 days, where November 1 lies.
  norm(year, m, 12);
  norm(sec, nsec, 1'000'000'000);
  norm(min, sec, 60);
  norm(hour, min, 60);
  norm(day, hour, 24);

  std::uint64_t d = DaysSinceEpoch(year);
  d += static_cast<std::uint64_t>(DaysBefore(static_cast<int>(m)));
  if (IsLeap(year) && m + 1 >= 3) ++d;
  // A day of zero or less wraps as unsigned, and the addition wraps back, landing in the preceding
  // month.
  d += static_cast<std::uint64_t>(detail::Sub(day, 1));
  std::uint64_t abs = d * kSecondsPerDay;
  abs += static_cast<std::uint64_t>(
      detail::Add(detail::Add(detail::Mul(hour, kSecondsPerHour), detail::Mul(min, kSecondsPerMinute)), sec));
  std::int64_t unix = detail::Add(static_cast<std::int64_t>(abs), kAbsoluteToInternal + kInternalToUnix);

  // The offset at the local wall time, checked once more at the UTC
  // instant it gives when that falls into another zone span.
  Location::ZoneAt zone = loc->Lookup(unix);
  if (zone.offset != 0) {
    std::int64_t utc = detail::Sub(unix, zone.offset);
    // The first lookup treated the wall time as UTC. Say offset 7200 starts at second 10000 and
    // 3600 holds before: wall 12000 first finds 7200, but 12000 - 7200 = 4800 precedes the start,
    // so the second lookup finds 3600 and the instant is 8400.
    if (utc < zone.start || utc >= zone.end) zone = loc->Lookup(utc);
    unix = detail::Sub(unix, zone.offset);
  }
  Time t = Unix(unix, nsec);
  t.setLoc(std::move(loc));
  return t;
}

std::int64_t Time::Unix() const { return detail::Add(sec_, kInternalToUnix); }
// nsec_ counts forward from sec_ even before 1970: half a second before the epoch is second -1
// plus 500 ms, giving -500.
std::int64_t Time::UnixMilli() const { return detail::Add(detail::Mul(Unix(), 1000), nsec_ / 1'000'000); }
std::int64_t Time::UnixMicro() const { return detail::Add(detail::Mul(Unix(), 1'000'000), nsec_ / 1000); }
std::int64_t Time::UnixNano() const { return detail::Add(detail::Mul(Unix(), 1'000'000'000), nsec_); }

Location::ZoneAt Time::Zone() const {
  if (loc_->kind() == Location::Kind::Utc) return {"UTC", 0, kMinInt64, kMaxInt64, false};
  return loc_->Lookup(Unix());
}

// Adding the offset here lets DateOf, ClockOf and WeekdayOf yield local fields without knowing
// about zones.
std::uint64_t Time::abs() const {
  std::int64_t sec = Unix();
  if (loc_->kind() != Location::Kind::Utc) sec = detail::Add(sec, loc_->Lookup(sec).offset);
  return static_cast<std::uint64_t>(detail::Add(sec, kUnixToInternal + kInternalToAbsolute));
}

void Time::addSec(std::int64_t d) {
  if (mono_) {
    std::int64_t wall = detail::Add(sec_ - kWallToInternal, d);
    if (wall >= 0 && wall <= kMaxWallOffset) {
      sec_ = kWallToInternal + wall;
      return;
    }
    mono_.reset();
  }
  std::int64_t sum = detail::Add(sec_, d);
  // The sum must move in the direction of d; if it does not, it has overflowed and sec_ is set to
  // a limit. For d = 0 both sides are false and the sum is kept.
  if ((sum > sec_) == (d > 0)) {
    sec_ = sum;
  } else {
    sec_ = d > 0 ? kMaxInt64 : -kMaxInt64;
  }
}

// Dropping the reading here is what makes In, UTC, Local and Date return times compared by wall
// clock.
void Time::setLoc(LocationRef loc) {
  mono_.reset();
  loc_ = std::move(loc);
}

Time Time::Add(Duration d) const {
  Time t = *this;
  std::int64_t dsec = d / 1'000'000'000;
  // The remainder lies within one second of zero and nsec_ in [0, 1e9), so the sum fits an int32
  // and one carry or borrow is enough.
  std::int32_t nsec = t.nsec_ + static_cast<std::int32_t>(d % 1'000'000'000);
  if (nsec >= 1'000'000'000) {
    ++dsec;
    nsec -= 1'000'000'000;
  } else if (nsec < 0) {
    --dsec;
    nsec += 1'000'000'000;
  }
  t.nsec_ = nsec;
  t.addSec(dsec);
  // Tested after addSec, which may have dropped the reading. A reading that would overflow is
  // dropped too, while the wall time stays.
  if (t.mono_) {
    std::int64_t te = detail::Add(*t.mono_, d);
    if ((d < 0 && te > *t.mono_) || (d > 0 && te < *t.mono_)) {
      t.mono_.reset();
    } else {
      t.mono_ = te;
    }
  }
  return t;
}

Duration Time::Sub(const Time& u) const {
  if (mono_ && u.mono_) {
    std::int64_t te = *mono_, ue = *u.mono_;
    Duration d = detail::Sub(te, ue);
    if (d < 0 && te > ue) return kMaxInt64;
    if (d > 0 && te < ue) return kMinInt64;
    return d;
  }
  Duration d = detail::Add(detail::Mul(detail::Sub(sec_, u.sec_), kSecond), nsec_ - u.nsec_);
  // Adding the difference back to u detects overflow: if it does not reproduce this time, the true
  // span exceeds a Duration and the limit on the proper side is returned.
  if (u.Add(d).Equal(*this)) return d;
  return Before(u) ? kMinInt64 : kMaxInt64;
}

Duration Since(const Time& t) {
  if (t.mono_) return detail::Sub(monotonicNanos(), *t.mono_);
  return Time::Now().Sub(t);
}

// Shifts the local calendar fields and lets Date normalise them: January 31 plus one month is
// February 31, which becomes March 3, or March 2 in a leap year. The clock fields are passed on
// unchanged, so a day added across an offset change need not be 24 hours.
Time Time::AddDate(std::int64_t years, std::int64_t months, std::int64_t days) const {
  AbsDate date = DateOf(abs(), true);
  Clock clock = ClockOf(abs());
  return Date(detail::Add(date.year, years), detail::Add(date.month, months), detail::Add(date.day, days), clock.hour,
              clock.min, clock.sec, nsec_, loc_);
}

Time Time::In(LocationRef loc) const {
  Time t = *this;
  t.setLoc(std::move(loc));
  return t;
}
Time Time::UTC() const { return In(time::UTC()); }
Time Time::Local() const { return In(time::Local()); }
Time Time::StripMonotonic() const {
  Time t = *this;
  t.mono_.reset();
  return t;
}

bool Time::Before(const Time& u) const {
  // Readings decide when both times have one, so a wall clock set back in between does not reverse
  // the order. Otherwise the wall times are compared.
  if (mono_ && u.mono_) return *mono_ < *u.mono_;
  return sec_ < u.sec_ || (sec_ == u.sec_ && nsec_ < u.nsec_);
}
bool Time::After(const Time& u) const {
  if (mono_ && u.mono_) return *mono_ > *u.mono_;
  return sec_ > u.sec_ || (sec_ == u.sec_ && nsec_ > u.nsec_);
}
bool Time::Equal(const Time& u) const {
  if (mono_ && u.mono_) return *mono_ == *u.mono_;
  return sec_ == u.sec_ && nsec_ == u.nsec_;
}
bool Time::Identical(const Time& u) const {
  if (sec_ != u.sec_ || nsec_ != u.nsec_ || mono_ != u.mono_) return false;
  if (loc_->kind() != u.loc_->kind()) return false;
  // UTC and Local match by kind; other locations must be the same object, so two separately built
  // ones with equal names differ.
  return loc_->kind() != Location::Kind::Other || loc_ == u.loc_;
}

std::int64_t Time::Year() const { return DateOf(abs(), false).year; }
int Time::Month() const { return DateOf(abs(), true).month; }
int Time::Day() const { return DateOf(abs(), true).day; }
int Time::Hour() const { return ClockOf(abs()).hour; }
int Time::Minute() const { return ClockOf(abs()).min; }
int Time::Second() const { return ClockOf(abs()).sec; }
int Time::YearDay() const { return DateOf(abs(), false).yday + 1; }
int Time::Weekday() const { return WeekdayOf(abs()); }

std::string Time::String() const {
  std::string s = Format("2006-01-02 15:04:05.999999999 -0700 MST");
  if (!mono_) return s;
  // " m=±S.NNNNNNNNN" with the seconds of the reading.
  auto m = static_cast<std::uint64_t>(*mono_);
  s += " m=";
  s += *mono_ < 0 ? '-' : '+';
  if (*mono_ < 0) m = 0 - m;
  std::string nanos = std::to_string(m % 1'000'000'000);
  s += std::to_string(m / 1'000'000'000);
  s += '.';
  // Restores leading zeros lost by to_string: 1 s and 5 ns has nanos "5" and needs eight zeros to
  // print 1.000000005.
  s.append(9 - nanos.size(), '0');
  s += nanos;
  return s;
}

Result<std::string> Time::MarshalJSON() const {
  std::int64_t y = Year();
  // RFC 3339 years have four digits. The year tested is the one in the time's own zone, the same
  // that Format prints.
  if (y < 0 || y >= 10000) return Error("Time.MarshalJSON: year outside of range [0,9999]");
  return '"' + Format(kRFC3339Nano) + '"';
}

}  // namespace zuziradi::gostd::time
