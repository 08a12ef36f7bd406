# zuziradi_subsystem(NAME [DEPS subsystems...] [LIBS third-party targets...]):
# an object library from src/NAME/*.cpp. DEPS names the project subsystems it
# uses, LIBS the third-party libraries it uses; both stay private to it, and
# whatever links the subsystem gets the closure of both.
set_property(GLOBAL PROPERTY ZUZIRADI_SUBSYSTEMS "")

# Compile settings every target of the project shares, whatever it links:
# units whose flags and definitions agree can share one precompiled header.
# re2 and GoogleTest put -pthread on the units that use them; all get it.
add_library(zz_settings INTERFACE)
target_compile_options(zz_settings INTERFACE -pthread)
target_link_options(zz_settings INTERFACE -pthread)

# zuziradi_fuzz_coverage(TARGET): in a fuzzing build, TARGET's code reports
# its coverage to libFuzzer. Only the library and the fuzz targets need it:
# the tests of the same tree compile faster without.
function(zuziradi_fuzz_coverage target)
  if(ZUZIRADI_FUZZ)
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
  endif()
endfunction()

# zuziradi_test_settings(TARGET): test code is compiled without optimisation.
# What the tests exercise, the library and the program, is compiled as the
# build type says; the tests' own code is assertions and fixtures, which
# compile in half the time at -O0.
function(zuziradi_test_settings target)
  target_link_libraries(${target} PRIVATE zz_settings)
  target_compile_options(${target} PRIVATE -O0)
endfunction()

# zuziradi_precompile(TARGET GROUP): TARGET compiles with the precompiled
# header cmake/pch/GROUP.hpp. The first target of a group builds it; the
# others reuse it, which needs the same compile settings (zz_settings).
function(zuziradi_precompile target group)
  if(NOT ZUZIRADI_PCH)
    return()
  endif()
  get_property(owner GLOBAL PROPERTY ZUZIRADI_PCH_${group})
  if(owner)
    target_precompile_headers(${target} REUSE_FROM ${owner})
  else()
    target_precompile_headers(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/pch/${group}.hpp)
    set_property(GLOBAL PROPERTY ZUZIRADI_PCH_${group} ${target})
  endif()
endfunction()

# zuziradi_check_includes(name deps...): fails the configuration when a
# source or header of src/<name>/ includes another subsystem's header
# ("other/x.hpp") that <name> does not declare among its DEPS, so that the
# layering CMake states is the one the code has.
function(zuziradi_check_includes name)
  file(GLOB files ${PROJECT_SOURCE_DIR}/src/${name}/*.cpp ${PROJECT_SOURCE_DIR}/src/${name}/*.hpp)
  set(undeclared "")
  foreach(file IN LISTS files)
    file(STRINGS ${file} lines REGEX "^#include \"[a-z_]+/")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^#include \"([a-z_]+)/.*" "\\1" used "${line}")
      if(NOT used STREQUAL "zuziradi" AND NOT used STREQUAL name AND NOT used IN_LIST ARGN)
        file(RELATIVE_PATH shown ${PROJECT_SOURCE_DIR} ${file})
        list(APPEND undeclared "${shown} includes ${used}/")
      endif()
    endforeach()
  endforeach()
  if(undeclared)
    list(REMOVE_DUPLICATES undeclared)
    list(JOIN undeclared "\n  " shown)
    message(FATAL_ERROR "subsystem ${name} includes headers of subsystems it does not declare in DEPS:\n  ${shown}")
  endif()
endfunction()

function(zuziradi_subsystem name)
  cmake_parse_arguments(ARG "" "" "DEPS;LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${name}/*.cpp)
  if(NOT sources)
    # A subsystem whose first sources are still to come.
    set(sources ${PROJECT_BINARY_DIR}/zz_empty_${name}.cpp)
    file(WRITE ${sources} "")
  endif()
  add_library(zz_${name} OBJECT ${sources})
  target_include_directories(zz_${name} PUBLIC
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/src>)
  # The public headers hold JSON values, so every subsystem sees nlohmann-json.
  target_link_libraries(zz_${name} PUBLIC nlohmann_json::nlohmann_json PRIVATE zz_settings ${ARG_LIBS})
  zuziradi_fuzz_coverage(zz_${name})
  zuziradi_precompile(zz_${name} library)
  foreach(dep IN LISTS ARG_DEPS)
    get_property(known GLOBAL PROPERTY ZUZIRADI_SUBSYSTEMS)
    if(NOT dep IN_LIST known)
      message(FATAL_ERROR "subsystem ${name} uses ${dep}, which is not declared before it")
    endif()
  endforeach()
  zuziradi_check_includes(${name} ${ARG_DEPS})
  set_property(GLOBAL APPEND PROPERTY ZUZIRADI_SUBSYSTEMS ${name})
  set_property(GLOBAL PROPERTY ZUZIRADI_DEPS_${name} ${ARG_DEPS})
  set_property(GLOBAL PROPERTY ZUZIRADI_LIBS_${name} ${ARG_LIBS})
endfunction()

# zuziradi_objects(OUT subsystems...): in OUT the object files of the named
# subsystems and of everything they use; in OUT_LIBS their third-party libraries.
function(zuziradi_objects out)
  set(seen "")
  set(todo ${ARGN})
  while(todo)
    list(POP_FRONT todo name)
    if(name IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${name})
    get_property(deps GLOBAL PROPERTY ZUZIRADI_DEPS_${name})
    list(APPEND todo ${deps})
  endwhile()
  set(objects "")
  set(libs nlohmann_json::nlohmann_json)
  foreach(name IN LISTS seen)
    list(APPEND objects $<TARGET_OBJECTS:zz_${name}>)
    get_property(own GLOBAL PROPERTY ZUZIRADI_LIBS_${name})
    list(APPEND libs ${own})
  endforeach()
  list(REMOVE_DUPLICATES libs)
  set(${out} ${objects} PARENT_SCOPE)
  set(${out}_LIBS ${libs} PARENT_SCOPE)
endfunction()

# The installable static library that holds every subsystem.
function(zuziradi_library)
  get_property(all GLOBAL PROPERTY ZUZIRADI_SUBSYSTEMS)
  zuziradi_objects(objects ${all})
  add_library(zuziradi STATIC ${objects})
  add_library(zuziradi::zuziradi ALIAS zuziradi)
  target_include_directories(zuziradi PUBLIC
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  # A static library's private libraries are still needed when a program
  # links it; LINK_ONLY keeps their headers out of the consumer's way.
  target_link_libraries(zuziradi PUBLIC nlohmann_json::nlohmann_json)
  foreach(lib IN LISTS objects_LIBS)
    if(NOT lib STREQUAL "nlohmann_json::nlohmann_json")
      target_link_libraries(zuziradi PRIVATE ${lib})
    endif()
  endforeach()
  install(TARGETS zuziradi EXPORT zuziradiTargets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/zuziradi DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
  install(EXPORT zuziradiTargets NAMESPACE zuziradi:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/zuziradi)
  include(CMakePackageConfigHelpers)
  configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/zuziradiConfig.cmake.in
    ${PROJECT_BINARY_DIR}/zuziradiConfig.cmake INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/zuziradi)
  write_basic_package_version_file(${PROJECT_BINARY_DIR}/zuziradiConfigVersion.cmake COMPATIBILITY SameMajorVersion)
  install(FILES ${PROJECT_BINARY_DIR}/zuziradiConfig.cmake ${PROJECT_BINARY_DIR}/zuziradiConfigVersion.cmake
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/zuziradi)
endfunction()

# zuziradi_test(NAME SUBSYSTEMS a b ... SOURCES files...): one GoogleTest
# executable, each of its test cases registered with CTest on its own.
function(zuziradi_test name)
  cmake_parse_arguments(ARG "" "" "SUBSYSTEMS;SOURCES" ${ARGN})
  zuziradi_objects(objects ${ARG_SUBSYSTEMS})
  add_executable(${name} ${ARG_SOURCES} ${objects})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/include ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${objects_LIBS} zz_test_support GTest::gtest_main)
  zuziradi_test_settings(${name})
  zuziradi_precompile(${name} tests)
  target_compile_definitions(${name} PRIVATE ZUZIRADI_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    ZUZIRADI_BINARY_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES)
endfunction()

# zuziradi_program(TARGET [SUBSYSTEMS a b ...]): links an executable with the
# named subsystems (default: all) and what they use. With
# ZUZIRADI_STATIC_PROGRAMS the program is linked statically against the
# libraries' static archives; --gc-sections drops libarchive's format table,
# which would otherwise pull in every format writer (xar needs libxml2).
function(zuziradi_program target)
  cmake_parse_arguments(ARG "" "" "SUBSYSTEMS" ${ARGN})
  if(NOT ARG_SUBSYSTEMS)
    get_property(ARG_SUBSYSTEMS GLOBAL PROPERTY ZUZIRADI_SUBSYSTEMS)
  endif()
  zuziradi_objects(objects ${ARG_SUBSYSTEMS})
  target_sources(${target} PRIVATE ${objects})
  target_link_libraries(${target} PRIVATE zz_settings)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/include ${PROJECT_SOURCE_DIR}/src)
  if(NOT ZUZIRADI_STATIC_PROGRAMS)
    target_link_libraries(${target} PRIVATE ${objects_LIBS})
    return()
  endif()
  set(libs "")
  foreach(lib IN LISTS objects_LIBS)
    string(MAKE_C_IDENTIFIER "${lib}" id)
    if(DEFINED zuziradi_static_${id})
      list(APPEND libs ${zuziradi_static_${id}})
    else()
      # A header-only library (nlohmann-json) needs no archive.
      target_link_libraries(${target} PRIVATE ${lib})
    endif()
  endforeach()
  target_link_libraries(${target} PRIVATE ${libs})
  target_link_options(${target} PRIVATE -static -Wl,--gc-sections)
endfunction()
