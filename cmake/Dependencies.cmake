# Third-party libraries, all from Debian 12 packages.
find_package(PkgConfig REQUIRED)
find_package(LibArchive REQUIRED)
find_package(ZLIB REQUIRED)
pkg_check_modules(YAML REQUIRED IMPORTED_TARGET yaml-0.1)
pkg_check_modules(RE2 REQUIRED IMPORTED_TARGET re2)
find_package(nlohmann_json 3.10 REQUIRED)
find_package(fmt REQUIRED)
set(ZUZIRADI_THIRD_PARTY LibArchive::LibArchive ZLIB::ZLIB PkgConfig::YAML PkgConfig::RE2 nlohmann_json::nlohmann_json fmt::fmt)
