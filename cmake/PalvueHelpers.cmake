# palvue_library(NAME SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...] [PRECOMPILE header ...])
# A static library whose headers are included by their path from the repository root. PRECOMPILE names
# heavy headers most of its sources include, parsed once for the whole target.
function(palvue_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS;PRECOMPILE" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
  if(ARG_PRECOMPILE)
    target_precompile_headers(${name} PRIVATE ${ARG_PRECOMPILE})
  endif()
endfunction()

# Headers nearly every application-side source includes.
set(PALVUE_APP_PRECOMPILE <functional> <map> <memory> <optional> <string> <vector> <nlohmann/json.hpp>)

# palvue_test(NAME SOURCES ... LIBS ... [OWN_MAIN])
# One GoogleTest executable; its cases are discovered when ctest runs, so they run in parallel.
# OWN_MAIN: the sources bring their own main() instead of GoogleTest's.
function(palvue_test name)
  cmake_parse_arguments(ARG "OWN_MAIN" "" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_SOURCES)
    message(STATUS "${name}: no test sources yet")
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} palvue_testing GTest::gtest GTest::gmock)
  target_precompile_headers(${name} PRIVATE <functional> <map> <memory> <string> <vector> <gtest/gtest.h>
                            <nlohmann/json.hpp>)
  target_link_libraries(${name} PRIVATE nlohmann_json::nlohmann_json)
  if(NOT ARG_OWN_MAIN)
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES TIMEOUT 120 ENVIRONMENT "PALVUE_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
endfunction()

# palvue_glob(VAR DIR ...): the .cpp files under the given folders (relative to the current source
# folder), picked up again whenever a file is added, so several people can add files at once.
function(palvue_glob var)
  set(result)
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND result ${found})
  endforeach()
  list(SORT result)
  set(${var} ${result} PARENT_SCOPE)
endfunction()
