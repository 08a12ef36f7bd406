// Precompiled for every test unit: the library's outside headers and
// GoogleTest.
#pragma once

#include "library.hpp"

#include <filesystem>
#include <sstream>

#include <gtest/gtest.h>
