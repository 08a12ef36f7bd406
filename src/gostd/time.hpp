// Go's time package: instants with a location and an optional monotonic
// clock reading, time zones read from the system's TZif files, layouts
// ("2006-01-02 15:04:05") for formatting and parsing, and durations
// ("1h2m3s") with Go's texts and error messages.
//
//   time::Time t = time::Time::Unix(0, 0);                 // in the Local zone
//   t.In(*time::LoadLocation("Asia/Tokyo")).Format(time::kRFC3339)
//   time::ParseInLocation("2006-01-02", "2020-02-29", time::Local())
//   time::DurationString(90 * time::kSecond)               // "1m30s"
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zuziradi/error.hpp"

namespace zuziradi::gostd::time {

// ---------------------------------------------------------------------------
// Durations: nanoseconds in an int64, as Go's time.Duration.

using Duration = std::int64_t;

inline constexpr Duration kNanosecond = 1;
inline constexpr Duration kMicrosecond = 1000 * kNanosecond;
inline constexpr Duration kMillisecond = 1000 * kMicrosecond;
inline constexpr Duration kSecond = 1000 * kMillisecond;
inline constexpr Duration kMinute = 60 * kSecond;
inline constexpr Duration kHour = 60 * kMinute;

// Duration.String: "72h3m0.5s", "1.5µs", "0s".
std::string DurationString(Duration d);
// time.ParseDuration: signed decimal numbers with units ns us µs ms s m h.
// Errors read `time: invalid duration "x"`, `time: missing unit in duration
// "1"`, `time: unknown unit "d" in duration "1d"`.
Result<Duration> ParseDuration(std::string_view s);
// Duration.Round: to the nearest multiple of m, halves away from zero,
// saturating at the int64 limits; m <= 0 leaves d as it is.
Duration RoundDuration(Duration d, Duration m);

// ---------------------------------------------------------------------------
// Locations

// A time zone: its name ("Local", "UTC", "Europe/Paris"), the zones it
// switches between, the transitions, and the POSIX TZ rule for instants
// after the last transition.
class Location {
 public:
  struct Zone {
    std::string name;  // abbreviation: "CET"
    int offset = 0;    // seconds east of UTC
    bool isDST = false;
  };
  struct Transition {
    std::int64_t when = 0;   // Unix seconds
    std::uint8_t index = 0;  // into zones
  };
  // What applies at an instant: the zone and the span [start, end) of Unix
  // seconds over which it applies.
  struct ZoneAt {
    std::string name;
    int offset = 0;
    std::int64_t start = 0;
    std::int64_t end = 0;
    bool isDST = false;
  };

  enum class Kind : std::uint8_t { Utc, Local, Other };

  Location(Kind kind, std::string name, std::vector<Zone> zones, std::vector<Transition> transitions,
           std::string extend);

  const std::string& name() const { return name_; }
  Kind kind() const { return kind_; }
  // The zone in effect at a Unix second.
  ZoneAt Lookup(std::int64_t unixSec) const;
  // The offset of the zone with that abbreviation, preferring one in effect
  // around the given instant (as time.Parse resolves "MST").
  std::optional<int> LookupName(std::string_view abbreviation, std::int64_t unixSec) const;

 private:
  std::size_t firstZone() const;

  Kind kind_;
  std::string name_;
  std::vector<Zone> zones_;
  std::vector<Transition> transitions_;
  std::string extend_;
};

using LocationRef = std::shared_ptr<const Location>;

// time.UTC.
LocationRef UTC();
// time.Local: /etc/localtime named "Local", or UTC when it cannot be read.
// The TZ environment variable is not consulted.
LocationRef Local();
// time.FixedZone.
LocationRef FixedZone(std::string name, int offset);
// time.LoadLocation: "" and "UTC" are UTC, "Local" is Local, other names
// are read from /usr/share/zoneinfo (then /usr/share/lib/zoneinfo and
// /usr/lib/locale/TZ). A name with ".." or a leading slash fails with
// "time: invalid location name"; a missing zone with "unknown time zone X".
Result<LocationRef> LoadLocation(std::string_view name);
// time.LoadLocationFromTZData: a TZif file's content (versions 1 to 3).
Result<LocationRef> LoadLocationFromTZData(std::string name, std::string_view data);

// ---------------------------------------------------------------------------
// Instants

class Time {
 public:
  // The zero time: January 1, year 1, 00:00:00 UTC.
  Time();

  // time.Now in the Local zone, with a monotonic reading (seconds since
  // this process started).
  static Time Now();
  // time.Unix in the Local zone; nsec outside [0, 1e9) is normalised.
  static Time Unix(std::int64_t sec, std::int64_t nsec);
  // time.Date: out-of-range fields are normalised (October 32 is November 1).
  static Time Date(std::int64_t year, std::int64_t month, std::int64_t day, std::int64_t hour, std::int64_t min,
                   std::int64_t sec, std::int64_t nsec, LocationRef loc);

  std::int64_t Unix() const;
  std::int64_t UnixMilli() const;
  std::int64_t UnixMicro() const;
  std::int64_t UnixNano() const;
  bool IsZero() const { return sec_ == 0 && nsec_ == 0; }

  // Arithmetic as Go's: Add keeps the monotonic reading, Sub uses both
  // readings when both times have one, AddDate and the zone changes drop it.
  Time Add(Duration d) const;
  Duration Sub(const Time& u) const;
  Time AddDate(std::int64_t years, std::int64_t months, std::int64_t days) const;
  Time In(LocationRef loc) const;
  Time UTC() const;
  Time Local() const;
  // The wall time without its monotonic reading (Go's t.Round(0)).
  Time StripMonotonic() const;

  bool Before(const Time& u) const;
  bool After(const Time& u) const;
  bool Equal(const Time& u) const;
  // Go's == on two time.Time values: the same wall and monotonic fields and
  // the same *Location.
  bool Identical(const Time& u) const;

  // Calendar fields in the time's location.
  std::int64_t Year() const;
  int Month() const;  // 1..12
  int Day() const;
  int Hour() const;
  int Minute() const;
  int Second() const;
  int Nanosecond() const { return nsec_; }
  int YearDay() const;  // 1..366
  int Weekday() const;  // 0 is Sunday
  // The zone abbreviation and offset in effect.
  Location::ZoneAt Zone() const;
  const LocationRef& location() const { return loc_; }

  bool HasMonotonic() const { return mono_.has_value(); }

  // Time.Format with a layout built from the reference time
  // "Mon Jan 2 15:04:05 MST 2006".
  std::string Format(std::string_view layout) const;
  // Time.String: "2006-01-02 15:04:05.999999999 -0700 MST", then " m=±S.N"
  // when the time has a monotonic reading.
  std::string String() const;
  // Time.MarshalJSON: the RFC 3339 text with nanoseconds, quoted; years
  // outside [0, 9999] fail with "Time.MarshalJSON: year outside of range
  // [0,9999]".
  Result<std::string> MarshalJSON() const;

 private:
  // Seconds since the absolute zero year in the time's zone, Go's "abs".
  std::uint64_t abs() const;
  void addSec(std::int64_t d);
  void setLoc(LocationRef loc);
  friend Duration Since(const Time& t);

  std::int64_t sec_ = 0;  // since January 1, year 1, UTC
  std::int32_t nsec_ = 0;
  std::optional<std::int64_t> mono_;
  LocationRef loc_;
};

// time.Since: Now().Sub(t), on the monotonic clock when t has a reading.
Duration Since(const Time& t);

// Layouts of Go's time package.
inline constexpr std::string_view kRFC3339 = "2006-01-02T15:04:05Z07:00";
inline constexpr std::string_view kRFC3339Nano = "2006-01-02T15:04:05.999999999Z07:00";

// time.Parse (UTC unless the text names a zone) and time.ParseInLocation.
// Errors are Go's ParseError texts: `parsing time "x" as "2006": cannot
// parse "x" as "2006"`, `parsing time "2020-13-01": month out of range`.
Result<Time> Parse(std::string_view layout, std::string_view value);
Result<Time> ParseInLocation(std::string_view layout, std::string_view value, LocationRef loc);

}  // namespace zuziradi::gostd::time
