# zuziradi_subsystem(NAME [DEPS other...]): an object library from src/NAME/*.cpp.
set_property(GLOBAL PROPERTY ZUZIRADI_SUBSYSTEMS "")

function(zuziradi_subsystem name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${name}/*.cpp)
  if(NOT sources)
    set(sources ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(zz_${name} OBJECT ${sources})
  target_include_directories(zz_${name} PUBLIC
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/src>)
  target_link_libraries(zz_${name} PUBLIC ${ZUZIRADI_THIRD_PARTY})
  set_property(GLOBAL APPEND PROPERTY ZUZIRADI_SUBSYSTEMS ${name})
  set_property(GLOBAL PROPERTY ZUZIRADI_DEPS_${name} ${ARG_DEPS})
endfunction()

# The object files of a subsystem and of everything it uses.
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
  foreach(name IN LISTS seen)
    list(APPEND objects $<TARGET_OBJECTS:zz_${name}>)
  endforeach()
  set(${out} ${objects} PARENT_SCOPE)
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
  target_link_libraries(zuziradi PUBLIC nlohmann_json::nlohmann_json
    PRIVATE $<BUILD_INTERFACE:LibArchive::LibArchive> $<BUILD_INTERFACE:ZLIB::ZLIB> $<BUILD_INTERFACE:PkgConfig::YAML>
            $<BUILD_INTERFACE:PkgConfig::RE2> $<BUILD_INTERFACE:fmt::fmt>)
  # Consumers of the installed static library need the private libraries at link time.
  target_link_libraries(zuziradi INTERFACE $<INSTALL_INTERFACE:archive> $<INSTALL_INTERFACE:z> $<INSTALL_INTERFACE:yaml>
                                           $<INSTALL_INTERFACE:re2> $<INSTALL_INTERFACE:fmt>)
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

# zuziradi_test(NAME SUBSYSTEMS a b ... SOURCES files...): one GoogleTest executable.
function(zuziradi_test name)
  cmake_parse_arguments(ARG "" "" "SUBSYSTEMS;SOURCES" ${ARGN})
  zuziradi_objects(objects ${ARG_SUBSYSTEMS})
  add_executable(${name} ${ARG_SOURCES} ${objects})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/include ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ZUZIRADI_THIRD_PARTY} GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE ZUZIRADI_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    ZUZIRADI_BINARY_DIR="${PROJECT_BINARY_DIR}")
  add_test(NAME ${name} COMMAND ${name})
endfunction()
