// The Go-behaviour base: the text, number and path behaviour of Go's standard
// library that the Kubernetes and Helm tools show their users, written once
// for everything above it. No other project subsystem is used here.
//
//   utf8.hpp     decoding and encoding as Go reads strings (U+FFFD per bad byte)
//   unicode.hpp  character classes and case mapping (generated tables)
//   strings.hpp  TrimSpace, Fields, EqualFold, Title, ToUpper/ToLower, Repeat, ...
//   strconv.hpp  Quote/Unquote, FormatFloat/ParseFloat, ParseInt, ParseBool
//   fmt.hpp      Sprintf/Sprint/Sprintln over texts, numbers and JSON values
//   path.hpp     Clean, Join, Base, Dir, Ext, Rel, Match
//   regexp.hpp   RE2 with Go's syntax, error texts and replacement expansion
//   url.hpp      net/url: Parse, ParseRequestURI, URL.String, QueryEscape
//   time.hpp     time.Time, layouts, zones, Duration
//   base32.hpp   encoding/base32
//   math.hpp     math.Pow and friends with Go's results
//   big.hpp      a signed big integer as math/big.Int computes
//   rand.hpp     crypto/rand.Read from the kernel's generator
#pragma once

#include "gostd/base32.hpp"
#include "gostd/big.hpp"
#include "gostd/fmt.hpp"
#include "gostd/math.hpp"
#include "gostd/path.hpp"
#include "gostd/rand.hpp"
#include "gostd/regexp.hpp"
#include "gostd/strconv.hpp"
#include "gostd/strings.hpp"
#include "gostd/time.hpp"
#include "gostd/unicode.hpp"
#include "gostd/url.hpp"
#include "gostd/utf8.hpp"
