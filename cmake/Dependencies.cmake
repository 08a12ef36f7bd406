# Third-party libraries, all from Debian 12 packages. The versions are those
# the code needs; the package config asks consumers for the same.
find_package(PkgConfig REQUIRED)
find_package(LibArchive 3.6 REQUIRED)
find_package(ZLIB 1.2.11 REQUIRED)
pkg_check_modules(YAML REQUIRED IMPORTED_TARGET yaml-0.1>=0.2.5)
pkg_check_modules(RE2 REQUIRED IMPORTED_TARGET re2)
find_package(nlohmann_json 3.10 REQUIRED)
# Hashes, ciphers, keys and certificates of the template functions; bcrypt.
find_package(OpenSSL 3 REQUIRED)
pkg_check_modules(CRYPT REQUIRED IMPORTED_TARGET libcrypt>=4.4)
# SHA-1 and SHA-256 without OpenSSL's start-up cost.
pkg_check_modules(NETTLE REQUIRED IMPORTED_TARGET nettle>=3.7)

# The static archives of the same libraries, for programs linked with
# ZUZIRADI_STATIC_PROGRAMS: a dynamically linked program spends most of a
# small conversion loading libarchive's libxml2 and ICU and libcrypto.
# zuziradi_static_<target> names what replaces each imported target above.
if(ZUZIRADI_STATIC_PROGRAMS)
  function(zuziradi_find_static var)
    foreach(name IN LISTS ARGN)
      find_library(ZUZIRADI_STATIC_${name} NAMES lib${name}.a)
      if(NOT ZUZIRADI_STATIC_${name})
        message(FATAL_ERROR "lib${name}.a is missing (scripts/install-deps.sh installs it), "
          "or configure with -DZUZIRADI_STATIC_PROGRAMS=OFF")
      endif()
      list(APPEND paths ${ZUZIRADI_STATIC_${name}})
    endforeach()
    set(zuziradi_static_${var} ${paths} PARENT_SCOPE)
  endfunction()
  # libarchive's formats decompress with these; only the readers and writers
  # the code calls are linked (see zuziradi_program).
  zuziradi_find_static(LibArchive__LibArchive archive nettle lzma bz2 zstd z)
  zuziradi_find_static(ZLIB__ZLIB z)
  zuziradi_find_static(PkgConfig__YAML yaml)
  zuziradi_find_static(PkgConfig__RE2 re2)
  zuziradi_find_static(OpenSSL__Crypto crypto)
  zuziradi_find_static(PkgConfig__CRYPT crypt)
  zuziradi_find_static(PkgConfig__NETTLE nettle)
endif()
