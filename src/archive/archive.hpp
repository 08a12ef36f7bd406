// Subsystem archives: packing folders into gzip-compressed tar and zip
// archives and unpacking them safely within fixed limits. The public
// operations are declared in zuziradi/archive.hpp; os_path.hpp offers the
// path helpers and Go-style error texts that they use.
#pragma once

#include "archive/os_path.hpp"
#include "zuziradi/archive.hpp"
