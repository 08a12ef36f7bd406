# Third-party libraries, all from Debian 12 packages. The versions are those
# the code needs; the package config asks consumers for the same.
find_package(PkgConfig REQUIRED)
find_package(LibArchive 3.6 REQUIRED)
find_package(ZLIB 1.2.11 REQUIRED)
pkg_check_modules(YAML REQUIRED IMPORTED_TARGET yaml-0.1>=0.2.5)
pkg_check_modules(RE2 REQUIRED IMPORTED_TARGET re2)
find_package(nlohmann_json 3.10 REQUIRED)
find_package(fmt 9 REQUIRED)
# Hashes, ciphers, keys and certificates of the template functions; bcrypt.
find_package(OpenSSL 3 REQUIRED)
pkg_check_modules(CRYPT REQUIRED IMPORTED_TARGET libcrypt>=4.4)
