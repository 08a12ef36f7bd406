// Text forms that the command line shares with Go programs: quoting as Go's
// %q and %#q verbs print, and the boolean words that Go's strconv accepts.
// Flag and command errors are built from these so that their texts match
// what users of Go command-line tools already know.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zuziradi::cli {

// A text in double quotes with Go escapes (%q of a string): \" \\ \a \b \f
// \n \r \t \v, \xHH for bytes that are not valid UTF-8 and for ASCII control
// characters, \uHHHH or \UHHHHHHHH for other characters that are not
// printable; printable characters stay as they are.
std::string GoQuote(std::string_view text);

// One character in single quotes with Go escapes (%q of a byte): the byte is
// read as the character with that number (0xC3 is 'Ã').
std::string GoQuoteByte(unsigned char byte);

// A list of texts as %#q prints it: "[" + the items joined by blanks + "]",
// each in back quotes when it can be, else as GoQuote gives it.
std::string GoQuoteListBackquoted(const std::vector<std::string>& items);

// The value of a boolean word: 1 t T TRUE true True, 0 f F FALSE false False.
std::optional<bool> GoParseBool(std::string_view word);

// The error text of a failed GoParseBool:
// strconv.ParseBool: parsing "word": invalid syntax
std::string GoParseBoolError(std::string_view word);

}  // namespace zuziradi::cli
