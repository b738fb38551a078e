set(PALVUE_CMAKE_DIR ${CMAKE_CURRENT_LIST_DIR})

option(PALVUE_UNITY "Compile the sources of each library in batches" ON)
set(PALVUE_UNITY_BATCH 32 CACHE STRING "Sources per batch in a library's batched build")
option(PALVUE_TEST_UNITY "Compile the sources of each test executable in batches too" ON)
set(PALVUE_TEST_UNITY_BATCH 32 CACHE STRING "Sources per batch in a test executable's batched build")

# palvue_pch_code(PCH_TARGET CARRIER): with clang and lld, the functions the precompiled header of PCH_TARGET
# defines or instantiates (json, strings, containers) are compiled once, into an object that the static
# library CARRIER holds (-fpch-codegen), and the sources using the header leave them out. Otherwise every
# batch generates and instruments the same code again: a fifth of an application batch's compile time.
function(palvue_pch_code pch_target carrier)
  if(NOT PALVUE_PCH_CODE)
    return()
  endif()
  target_compile_options(${pch_target} PRIVATE -fpch-codegen)
  get_target_property(dir ${pch_target} BINARY_DIR)
  set(pch ${dir}/CMakeFiles/${pch_target}.dir/cmake_pch.hxx.pch)
  set(code ${dir}/CMakeFiles/${pch_target}.dir/cmake_pch_code.o)
  string(TOUPPER "${CMAKE_BUILD_TYPE}" config)
  separate_arguments(config_flags UNIX_COMMAND "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${config}}")
  add_custom_command(
    OUTPUT ${code}
    COMMAND ${CMAKE_CXX_COMPILER} ${config_flags} ${CMAKE_CXX${CMAKE_CXX_STANDARD}_STANDARD_COMPILE_OPTION}
            "$<TARGET_PROPERTY:${pch_target},COMPILE_OPTIONS>" -c ${pch}
            -o ${code}
    DEPENDS ${pch}
    COMMENT "Compiling the code of ${pch_target}'s precompiled header"
    VERBATIM COMMAND_EXPAND_LISTS)
  target_sources(${carrier} PRIVATE ${code})
endfunction()

# palvue_library(NAME SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...] [PRECOMPILE header ...]
#                [NO_UNITY] [UNITY_BATCH n] [UNITY_SKIP source ...])
# A static library whose headers are included by their path from the repository root. PRECOMPILE names
# heavy headers most of its sources include, parsed once for the whole target.
# Sources are compiled in batches of PALVUE_UNITY_BATCH (or UNITY_BATCH) files, one translation unit a
# batch, which saves parsing the same headers over and over. Names at file scope (anonymous namespaces,
# statics, file-level using-directives, macros) are then shared inside a batch: give them distinct names,
# or list a source that must stand alone under UNITY_SKIP, or opt the whole library out with NO_UNITY.
# -DPALVUE_UNITY=OFF compiles every source on its own, e.g. to check a source for missing includes.
function(palvue_library name)
  cmake_parse_arguments(ARG "NO_UNITY" "UNITY_BATCH" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS;PRECOMPILE;UNITY_SKIP"
                        ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
  if(ARG_PRECOMPILE AND "${ARG_PRECOMPILE}" STREQUAL "${PALVUE_APP_PRECOMPILE}")
    # The libraries that precompile just the common application headers share one build of them.
    # The first of them is the lowest layer (every other one links it): it carries the header's code.
    if(NOT TARGET palvue_app_pch)
      add_library(palvue_app_pch OBJECT ${PALVUE_CMAKE_DIR}/app_pch.cpp)
      target_link_libraries(palvue_app_pch PRIVATE nlohmann_json::nlohmann_json)
      target_precompile_headers(palvue_app_pch PRIVATE ${PALVUE_APP_PRECOMPILE})
      palvue_pch_code(palvue_app_pch ${name})
      set_property(GLOBAL PROPERTY PALVUE_APP_PCH_CARRIER ${name})
    else()
      get_property(carrier GLOBAL PROPERTY PALVUE_APP_PCH_CARRIER)
      target_link_libraries(${name} PUBLIC ${carrier})
    endif()
    target_precompile_headers(${name} REUSE_FROM palvue_app_pch)
  elseif(ARG_PRECOMPILE AND "${ARG_PRECOMPILE}" STREQUAL "${PALVUE_ENGINE_PRECOMPILE}")
    # The engine's libraries over asio share one build of its headers, whose code palvue_asio carries.
    target_precompile_headers(${name} REUSE_FROM palvue_engine_pch)
  elseif(ARG_PRECOMPILE)
    # A header of the library's own is built by a target beside it, so the library can carry its code.
    add_library(${name}_pch OBJECT ${PALVUE_CMAKE_DIR}/app_pch.cpp)
    target_include_directories(${name}_pch PRIVATE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name}_pch PRIVATE ${ARG_PUBLIC_LIBS} ${ARG_PRIVATE_LIBS})
    target_precompile_headers(${name}_pch PRIVATE ${ARG_PRECOMPILE})
    palvue_pch_code(${name}_pch ${name})
    target_precompile_headers(${name} REUSE_FROM ${name}_pch)
  endif()
  if(PALVUE_UNITY AND NOT ARG_NO_UNITY)
    if(NOT ARG_UNITY_BATCH)
      set(ARG_UNITY_BATCH ${PALVUE_UNITY_BATCH})
    endif()
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${ARG_UNITY_BATCH})
    # GCC takes every source after the first in a batch for a header and warns about its file-local types.
    target_compile_options(${name} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
    if(ARG_UNITY_SKIP)
      set_source_files_properties(${ARG_UNITY_SKIP} TARGET_DIRECTORY ${name} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endif()
endfunction()

# Headers nearly every application-side source includes.
set(PALVUE_APP_PRECOMPILE <functional> <map> <memory> <optional> <string> <vector> <nlohmann/json.hpp>)
# Headers nearly every source of the engine's libraries over asio includes: parsing asio and
# instantiating its executors and sockets took a third of each of their compiles.
set(PALVUE_ENGINE_PRECOMPILE
    <algorithm> <cstdint> <cstring> <functional> <list> <map> <memory> <string> <vector>
    <boost/asio/io_context.hpp> <boost/asio/ip/tcp.hpp> <boost/asio/post.hpp> <boost/asio/steady_timer.hpp>)

# Sanitized test code is compiled without line tables: they cost a fifth of its compile time, a
# report still names the test's functions, and under PALVUE_SANITIZE_LINES the libraries keep theirs.
function(palvue_test_debug_info target)
  if(PALVUE_SANITIZE)
    target_compile_options(${target} PRIVATE -g0)
  endif()
endfunction()

# palvue_test_precompile(CARRIER): the precompiled header every test executable shares (building it once
# per executable cost as much as a large test source each time). CARRIER, the support library every test
# executable links, holds the header's code (palvue_pch_code), so GoogleTest's and the JSON library's
# inline functions are compiled once rather than in every test batch.
function(palvue_test_precompile carrier)
  add_library(palvue_test_pch OBJECT ${PALVUE_CMAKE_DIR}/test_pch.cpp)
  target_link_libraries(palvue_test_pch PRIVATE GTest::gtest nlohmann_json::nlohmann_json)
  target_precompile_headers(palvue_test_pch PRIVATE <functional> <map> <memory> <string> <vector>
                            <gtest/gtest.h> <nlohmann/json.hpp> ${CMAKE_SOURCE_DIR}/tests/support/JsonPrint.h)
  palvue_test_debug_info(palvue_test_pch)
  palvue_pch_code(palvue_test_pch ${carrier})
endfunction()

# palvue_test(NAME SOURCES ... LIBS ... [OWN_MAIN] [ISOLATE suite ...])
# One GoogleTest executable. Once built, its suites are registered with CTest as one test each,
# "NAME:Suite", labelled NAME: a process per suite keeps start-up (slow under the sanitizers) from
# dominating the run, and suites still run in parallel. A suite whose cases cannot share a process is
# named under ISOLATE and gets a test per case, "NAME:Suite.Case".
# OWN_MAIN: the sources bring their own main() instead of GoogleTest's.
# Its sources are compiled in batches like a library's (PALVUE_TEST_UNITY_BATCH a batch): names at file
# scope, anonymous namespaces included, must differ between the test sources of one executable.
function(palvue_test name)
  cmake_parse_arguments(ARG "OWN_MAIN" "" "SOURCES;LIBS;ISOLATE" ${ARGN})
  if(NOT ARG_SOURCES)
    message(STATUS "${name}: no test sources yet")
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} palvue_testing GTest::gtest GTest::gmock)
  target_precompile_headers(${name} REUSE_FROM palvue_test_pch)
  palvue_test_debug_info(${name})
  target_link_libraries(${name} PRIVATE nlohmann_json::nlohmann_json)
  if(PALVUE_UNITY AND PALVUE_TEST_UNITY)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${PALVUE_TEST_UNITY_BATCH})
    target_compile_options(${name} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  endif()
  if(NOT ARG_OWN_MAIN)
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()

  set(suites_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake)
  string(REPLACE ";" "," isolate "${ARG_ISOLATE}")
  add_custom_command(
    TARGET ${name}
    POST_BUILD
    COMMAND
      ${CMAKE_COMMAND} -DTEST_EXECUTABLE=$<TARGET_FILE:${name}> -DTEST_NAME=${name} -DOUTPUT=${suites_file}
      -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DTIMEOUT=600 -DISOLATE=${isolate} -P
      ${PALVUE_CMAKE_DIR}/PalvueTestSuites.cmake
    BYPRODUCTS ${suites_file}
    VERBATIM)
  # CTest reads the list when it runs; until the executable is built, a placeholder test says so.
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_include.cmake)
  file(WRITE ${include_file}
       "if(EXISTS [==[${suites_file}]==])\n"
       "  include([==[${suites_file}]==])\n"
       "else()\n"
       "  add_test([=[${name}_NOT_BUILT]=] [=[${name}_NOT_BUILT]=])\n"
       "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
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
