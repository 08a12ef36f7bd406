// sprig's date functions and the time.Time values they work with.
#include <array>
#include <optional>

#include "gostd/strconv.hpp"
#include "gostd/time.hpp"
#include "sprig/spe_internal.hpp"

namespace zuziradi::sprig::spe {

namespace gotime = gostd::time;
using tmpl::Value;

// ---------------------------------------------------------------------------
// time.Time in templates

namespace {

// goString looks names up by Month() - 1, so the order must follow the calendar: November, month
// 11, sits at index 10.
constexpr std::array<std::string_view, 12> kMonthNames = {"January",   "February", "March",    "April",
                                                          "May",       "June",     "July",     "August",
                                                          "September", "October",  "November", "December"};

// Time.GoString: time.Date(2009, time.November, 10, 23, 0, 0, 0, time.UTC).
std::string goString(const gotime::Time& t) {
  std::string s = "time.Date(" + std::to_string(t.Year()) + ", time." +
                  std::string(kMonthNames[static_cast<std::size_t>(t.Month() - 1)]) + ", " + std::to_string(t.Day()) +
                  ", " + std::to_string(t.Hour()) + ", " + std::to_string(t.Minute()) + ", " +
                  std::to_string(t.Second()) + ", " + std::to_string(t.Nanosecond()) + ", ";
  // The location picks the last argument, which goes in before the closing parenthesis is added. A
  // named zone is quoted, as in time.Location("Europe/Paris").
  switch (t.location()->kind()) {
    case gotime::Location::Kind::Utc: s += "time.UTC"; break;
    case gotime::Location::Kind::Local: s += "time.Local"; break;
    case gotime::Location::Kind::Other: s += "time.Location(" + gostd::strconv::Quote(t.location()->name()) + ")";
  }
  return s + ")";
}

// Gives a reference into the receiver's own object, without a copy. The cast is unchecked: it
// relies on these functions being handed out only through TimeObject::Method, so the receiver has
// to be a TimeObject.
const gotime::Time& receiverTime(const tmpl::Call& call) {
  return static_cast<const TimeObject&>(call.receiver().object()).time();
}

tmpl::FuncMap timeMethods() {
  using tmpl::Call;
  using tmpl::GoInt;
  tmpl::FuncMap m;
  m.Add("String", [](Call& c) { return receiverTime(c).String(); });
  m.Add("Format", [](Call& c, std::string layout) { return receiverTime(c).Format(layout); });
  m.Add("Unix", [](Call& c) { return receiverTime(c).Unix(); });
  m.Add("UnixMilli", [](Call& c) { return receiverTime(c).UnixMilli(); });
  m.Add("UnixMicro", [](Call& c) { return receiverTime(c).UnixMicro(); });
  m.Add("UnixNano", [](Call& c) { return receiverTime(c).UnixNano(); });
  m.Add("UTC", [](Call& c) { return receiverTime(c).UTC(); });
  m.Add("Local", [](Call& c) { return receiverTime(c).Local(); });
  m.Add("AddDate",
        [](Call& c, GoInt years, GoInt months, GoInt days) { return receiverTime(c).AddDate(years, months, days); });
  m.Add("IsZero", [](Call& c) { return receiverTime(c).IsZero(); });
  m.Add("Before", [](Call& c, gotime::Time u) { return receiverTime(c).Before(u); });
  m.Add("After", [](Call& c, gotime::Time u) { return receiverTime(c).After(u); });
  m.Add("Equal", [](Call& c, gotime::Time u) { return receiverTime(c).Equal(u); });
  // The calendar fields are wrapped in GoInt, while the Unix counts above are passed on as they
  // are. The integer type matters to functions such as duration, which takes an Int64 but not an
  // Int.
  m.Add("Year", [](Call& c) { return GoInt(receiverTime(c).Year()); });
  m.Add("YearDay", [](Call& c) { return GoInt(receiverTime(c).YearDay()); });
  m.Add("Day", [](Call& c) { return GoInt(receiverTime(c).Day()); });
  m.Add("Hour", [](Call& c) { return GoInt(receiverTime(c).Hour()); });
  m.Add("Minute", [](Call& c) { return GoInt(receiverTime(c).Minute()); });
  m.Add("Second", [](Call& c) { return GoInt(receiverTime(c).Second()); });
  m.Add("Nanosecond", [](Call& c) { return GoInt(receiverTime(c).Nanosecond()); });
  return m;
}

}  // namespace

// Only %#v gives the Go source form. Every other verb, plain %v included, is applied to the text
// of String().
void TimeObject::Format(gostd::fmt::State& state, char32_t verb) const {
  // A Stringer (and a GoStringer for %#v).
  if (verb == 'v' && state.SharpV()) {
    state.Write(goString(time_));
    return;
  }
  state.PrintString(time_.String(), verb);
}

const tmpl::Function* TimeObject::Method(std::string_view name) const {
  // Built once, on the first lookup, and kept until the program ends, so the pointers that Find
  // returns do not dangle.
  static const tmpl::FuncMap kMethods = timeMethods();
  return kMethods.Find(name);
}

bool TimeObject::Equals(const tmpl::Object& other) const {
  auto* t = dynamic_cast<const TimeObject*>(&other);
  // An object of another type is unequal, not an error. This uses Identical, whereas the Equal
  // method offered to templates calls Time::Equal, so the two comparisons can differ.
  return t != nullptr && time_.Identical(t->time_);
}

Result<Json> TimeObject::ToJson() const {
  auto text = time_.MarshalJSON();
  if (!text.ok()) return Error("json: error calling MarshalJSON for type time.Time: " + text.error().message(), text.error());
  // MarshalJSON returns the text with its quotes; the first and last characters are cut off so
  // that the Json value holds the bare timestamp.
  return Json(text->substr(1, text->size() - 2));
}

// ---------------------------------------------------------------------------
// The functions

namespace {

// The pointer leads into the object that v holds, so it must not outlive that object; null means v
// is not a time. The kind is checked first because object() is meant for object values.
const gotime::Time* timeIn(const Value& v) {
  if (v.kind() != tmpl::Kind::Object) return nullptr;
  auto* t = dynamic_cast<const TimeObject*>(&v.object());
  return t ? &t->time() : nullptr;
}

// Integers of different Go types share Kind::Int, so the type has to be compared as well.
bool isIntOfType(const Value& v, tmpl::TypeKind type) { return v.kind() == tmpl::Kind::Int && v.typeKind() == type; }

// sprig's reading of a date argument: a time, or Unix seconds as int, int32
// (where allowed) or int64; anything else is the current time.
gotime::Time dateOf(const Value& v, bool acceptInt32) {
  if (const gotime::Time* t = timeIn(v)) return *t;
  if (isIntOfType(v, tmpl::TypeKind::Int64) || isIntOfType(v, tmpl::TypeKind::Int) ||
      (acceptInt32 && isIntOfType(v, tmpl::TypeKind::Int32))) {
    return gotime::Time::Unix(v.integer(), 0);
  }
  // Strings and nil end up here too: the text "2020-01-01" is not parsed but read as now.
  return gotime::Time::Now();
}

std::string dateInZone(std::string_view layout, const Value& date, std::string_view zone) {
  // A zone that cannot be loaded falls back to UTC instead of failing the call.
  auto loc = gotime::LoadLocation(zone);
  return dateOf(date, true).In(loc.ok() ? *loc : gotime::UTC()).Format(layout);
}

// duration's seconds: strconv.ParseInt's result, which is the clamped
// value on overflow and 0 on a syntax error.
std::int64_t parseSeconds(std::string_view text) {
  auto n = gostd::strconv::ParseInt(text, 10, 64);
  if (n.ok()) return *n;
  // Text such as "1h" is a syntax error here, since only a plain decimal number is accepted.
  if (!gostd::strconv::IsRangeError(n.error())) return 0;
  return text.starts_with('-') ? INT64_MIN : INT64_MAX;
}

// durationRound: the largest whole unit (year of 365 days, month of 30)
// that the duration exceeds.
std::string roundDuration(gotime::Duration d) {
  auto u = static_cast<std::uint64_t>(d);
  // Negating after the conversion to unsigned keeps even the lowest int64 exact: its magnitude,
  // 2^63, does not fit in a signed value.
  if (d < 0) u = 0 - u;
  constexpr std::uint64_t kHour = gotime::kHour;
  struct Unit {
    std::uint64_t size;
    std::string_view suffix;
  };
  // The order must stay largest first, because the loop below returns at the first unit that fits.
  static constexpr std::array<Unit, 6> kUnits = {Unit{kHour * 24 * 365, "y"}, Unit{kHour * 24 * 30, "mo"},
                                                 Unit{kHour * 24, "d"},       Unit{kHour, "h"},
                                                 Unit{gotime::kMinute, "m"},  Unit{gotime::kSecond, "s"}};
  for (const Unit& unit : kUnits) {
    // The comparison is strict and the division truncates: 90 minutes gives "1h", but exactly one
    // hour is not above kHour and gives "60m".
    if (u > unit.size) return std::to_string(u / unit.size) + std::string(unit.suffix);
  }
  // One second or less ends here, so exactly 1s also reads "0s".
  return "0s";
}

// Text that does not parse and values of other types count as 0, which durationRound shows as
// "0s".
gotime::Duration durationOf(const Value& v) {
  if (v.kind() == tmpl::Kind::String) {
    auto d = gotime::ParseDuration(v.text());
    return d.ok() ? *d : 0;
  }
  // The integer is taken as nanoseconds, unlike the argument of duration, which is in seconds.
  if (isIntOfType(v, tmpl::TypeKind::Int64)) return v.integer();
  // A time in the future gives a negative duration, whose sign roundDuration then drops.
  if (const gotime::Time* t = timeIn(v)) return gotime::Since(*t);
  return 0;
}

Result<gotime::Time> modify(std::string_view duration, const gotime::Time& t) {
  auto d = gotime::ParseDuration(duration);
  if (!d.ok()) return d.error();
  return t.Add(*d);
}

}  // namespace

void AddDateFunctions(tmpl::FuncMap& funcs) {
  funcs.Add("now", [] { return gotime::Time::Now(); });
  funcs.Add("date", [](std::string layout, Value date) { return dateInZone(layout, date, "Local"); });
  funcs.Add("htmlDate", [](Value date) { return dateInZone("2006-01-02", date, "Local"); });
  funcs.Add("htmlDateInZone", [](Value date, std::string zone) { return dateInZone("2006-01-02", date, zone); });
  for (const char* name : {"dateInZone", "date_in_zone"}) {
    funcs.Add(name, [](std::string layout, Value date, std::string zone) { return dateInZone(layout, date, zone); });
  }
  for (const char* name : {"dateModify", "date_modify"}) {
    // A duration that does not parse returns the time unchanged; the must variants below pass the
    // error on instead.
    funcs.Add(name, [](std::string duration, gotime::Time t) {
      auto modified = modify(duration, t);
      return modified.ok() ? *modified : t;
    });
  }
  for (const char* name : {"mustDateModify", "must_date_modify"}) {
    funcs.Add(name, [](std::string duration, gotime::Time t) { return modify(duration, t); });
  }
  // An int32 is not accepted as Unix seconds here, unlike in the date functions, so it is read as
  // now.
  funcs.Add("ago", [](Value date) {
    return gotime::DurationString(gotime::RoundDuration(gotime::Since(dateOf(date, false)), gotime::kSecond));
  });
  // The text "95" gives "1m35s". Digits beyond int64 are clamped first and then wrap in the
  // product: "99999999999999999999" becomes INT64_MAX and ends as "-1s". An integer that is not an
  // Int64 leaves n at 0.
  funcs.Add("duration", [](Value seconds) -> std::string {
    std::int64_t n = 0;
    if (seconds.kind() == tmpl::Kind::String) {
      n = parseSeconds(seconds.text());
    } else if (isIntOfType(seconds, tmpl::TypeKind::Int64)) {
      n = seconds.integer();
    }
    // Duration(n) * time.Second, wrapping around as Go's int64 does.
    return gotime::DurationString(
        static_cast<gotime::Duration>(static_cast<std::uint64_t>(n) * static_cast<std::uint64_t>(gotime::kSecond)));
  });
  funcs.Add("durationRound", [](Value d) { return roundDuration(durationOf(d)); });
  // Text that does not match the layout gives the zero time, which a template can detect with
  // IsZero; mustToDate returns the error. Text without a zone is read as local time.
  funcs.Add("toDate", [](std::string layout, std::string text) {
    auto t = gotime::ParseInLocation(layout, text, gotime::Local());
    return t.ok() ? *t : gotime::Time();
  });
  funcs.Add("mustToDate", [](std::string layout, std::string text) {
    return gotime::ParseInLocation(layout, text, gotime::Local());
  });
  // The seconds are returned as text, not as a number.
  funcs.Add("unixEpoch", [](gotime::Time t) { return std::to_string(t.Unix()); });
}

}  // namespace zuziradi::sprig::spe
