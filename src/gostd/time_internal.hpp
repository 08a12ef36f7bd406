// Calendar arithmetic shared by the time sources: Go's absolute-year
// representation and its int64 wrap-around arithmetic.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "gostd/time.hpp"

namespace zuziradi::gostd::time::detail {

inline constexpr std::int64_t kSecondsPerMinute = 60;
inline constexpr std::int64_t kSecondsPerHour = 60 * kSecondsPerMinute;
inline constexpr std::int64_t kSecondsPerDay = 24 * kSecondsPerHour;
inline constexpr std::int64_t kSecondsPerWeek = 7 * kSecondsPerDay;
inline constexpr std::uint64_t kDaysPer400Years = 365 * 400 + 97;
inline constexpr std::uint64_t kDaysPer100Years = 365 * 100 + 24;
inline constexpr std::uint64_t kDaysPer4Years = 365 * 4 + 1;

// Go counts "absolute" seconds from a year far enough back that every
// int64 time is positive, "internal" seconds from January 1, year 1.
inline constexpr std::int64_t kAbsoluteZeroYear = -292277022399;
inline constexpr std::int64_t kAbsoluteToInternal = -9223371966579724800;
inline constexpr std::int64_t kInternalToAbsolute = -kAbsoluteToInternal;
inline constexpr std::int64_t kUnixToInternal = 62135596800;
inline constexpr std::int64_t kInternalToUnix = -kUnixToInternal;
// Times between 1885 and 2157 can carry a monotonic reading.
inline constexpr std::int64_t kWallToInternal = 59453308800;
inline constexpr std::int64_t kMaxWallOffset = (std::int64_t{1} << 33) - 1;

inline constexpr std::int64_t kMinInt64 = INT64_MIN;
inline constexpr std::int64_t kMaxInt64 = INT64_MAX;

// Go's int64 arithmetic: overflow wraps around.
inline std::int64_t Add(std::int64_t a, std::int64_t b) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}
inline std::int64_t Sub(std::int64_t a, std::int64_t b) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(b));
}
inline std::int64_t Mul(std::int64_t a, std::int64_t b) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) * static_cast<std::uint64_t>(b));
}
inline std::int64_t Neg(std::int64_t a) { return Sub(0, a); }

bool IsLeap(std::int64_t year);
// Days in a month (1..12) of a year.
int DaysIn(int month, std::int64_t year);
// Days before the first of a month (index 0..12), in a non-leap year.
int DaysBefore(int month);
// Days from the absolute zero year to January 1 of year.
std::uint64_t DaysSinceEpoch(std::int64_t year);

struct AbsDate {
  std::int64_t year = 0;
  int month = 0;  // 1..12 (0 when not computed)
  int day = 0;
  int yday = 0;  // 0-based
};
AbsDate DateOf(std::uint64_t abs, bool full);
struct Clock {
  int hour = 0;
  int min = 0;
  int sec = 0;
};
Clock ClockOf(std::uint64_t abs);
int WeekdayOf(std::uint64_t abs);

// The quoting of time's error messages: bytes outside printable ASCII as
// \xHH, quotes and backslashes escaped.
std::string Quote(std::string_view s);

// The leading decimal digits of s as a number below 2^63 (Go's leadingInt);
// false on overflow. rest receives what follows the digits.
bool LeadingInt(std::string_view s, std::uint64_t& x, std::string_view& rest);

// The zone a POSIX TZ rule ("EST5EDT,M3.2.0,M11.1.0") gives a Unix second
// after the last transition at lastTxSec; nullopt when the rule is
// malformed.
std::optional<Location::ZoneAt> TzsetZone(std::string_view rule, std::int64_t lastTxSec, std::int64_t sec);

}  // namespace zuziradi::gostd::time::detail
