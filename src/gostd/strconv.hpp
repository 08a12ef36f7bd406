// Go's strconv: quoting, number formatting and parsing, with Go's results and
// error texts ("strconv.ParseInt: parsing \"x\": invalid syntax").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "zuziradi/error.hpp"

namespace zuziradi::gostd::strconv {

// The texts of the two causes a parse failure carries; a failed parse
// returns an Error whose cause() is one of them.
inline constexpr std::string_view ErrSyntax = "invalid syntax";
inline constexpr std::string_view ErrRange = "value out of range";
// The kind of the cause of a range error (Go's strconv.ErrRange).
inline constexpr ErrorKind kErrRange{ErrRange};

// Whether err (a parse failure) failed for being out of range.
bool IsRangeError(const Error& err);

// Quoting (strconv_quote.cpp).
std::string Quote(std::string_view s);
std::string QuoteToASCII(std::string_view s);
std::string QuoteToGraphic(std::string_view s);
std::string QuoteRune(char32_t r);
std::string QuoteRuneToASCII(char32_t r);
void AppendQuote(std::string& out, std::string_view s);
// Whether s can be written as a back-quoted Go literal unchanged.
bool CanBackquote(std::string_view s);
// The text of a Go literal in double quotes, back quotes or single quotes;
// fails with the bare text "invalid syntax", as Go's Unquote does.
Result<std::string> Unquote(std::string_view s);

// Numbers (strconv_number.cpp).
// fmt is one of 'b' 'e' 'E' 'f' 'g' 'G' 'x' 'X'; prec -1 asks for the fewest
// digits that read back; bitSize is 32 or 64.
std::string FormatFloat(double f, char fmt, int prec, int bitSize);
void AppendFloat(std::string& out, double f, char fmt, int prec, int bitSize);
std::string FormatInt(std::int64_t i, int base);
std::string FormatUint(std::uint64_t i, int base);
std::string Itoa(std::int64_t i);

Result<double> ParseFloat(std::string_view s, int bitSize);
Result<std::int64_t> ParseInt(std::string_view s, int base, int bitSize);
Result<std::uint64_t> ParseUint(std::string_view s, int base, int bitSize);
// Go's int is 64 bits wide on the platforms the tool runs on.
Result<std::int64_t> Atoi(std::string_view s);
Result<bool> ParseBool(std::string_view s);
std::string FormatBool(bool b);

}  // namespace zuziradi::gostd::strconv
