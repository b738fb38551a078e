# Imported targets for the Debian packages the layers link. scripts/deps installs them.
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(CURL REQUIRED)
find_package(ZLIB REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(JPEG REQUIRED)
find_package(PNG REQUIRED)
find_package(GIF REQUIRED)
find_package(ICU REQUIRED COMPONENTS uc)
find_package(nlohmann_json 3 REQUIRED)
find_package(Boost 1.74 REQUIRED COMPONENTS system thread date_time)
find_package(GTest REQUIRED)
find_package(benchmark QUIET)
pkg_check_modules(PLIST REQUIRED IMPORTED_TARGET libplist-2.0)
pkg_check_modules(TINYXML REQUIRED IMPORTED_TARGET tinyxml)
pkg_check_modules(LIBAV REQUIRED IMPORTED_TARGET libavformat libavcodec libavutil libswscale)
pkg_check_modules(AMRNB REQUIRED IMPORTED_TARGET opencore-amrnb)
# Drawing of views (platform/uikit/draw) and the picture checker of palvue runs.
pkg_check_modules(PANGOCAIRO REQUIRED IMPORTED_TARGET pangocairo cairo)
# Its "-pthread" would differ from the shared precompiled headers; threads come with the platform layer.
set_property(TARGET PkgConfig::PANGOCAIRO PROPERTY INTERFACE_COMPILE_OPTIONS "")

find_path(HTTPLIB_INCLUDE_DIR httplib.h REQUIRED)
find_library(HTTPLIB_LIBRARY cpp-httplib REQUIRED)
add_library(palvue_httplib INTERFACE)
target_include_directories(palvue_httplib INTERFACE ${HTTPLIB_INCLUDE_DIR})
target_link_libraries(palvue_httplib INTERFACE ${HTTPLIB_LIBRARY})
target_compile_definitions(palvue_httplib INTERFACE CPPHTTPLIB_OPENSSL_SUPPORT CPPHTTPLIB_ZLIB_SUPPORT)
target_link_libraries(palvue_httplib INTERFACE OpenSSL::SSL OpenSSL::Crypto ZLIB::ZLIB Threads::Threads)

# boost.asio is compiled once, here; every user links palvue_asio instead of including its sources.
# palvue_asio_headers: what a source including asio's headers needs.
add_library(palvue_asio_headers INTERFACE)
target_compile_definitions(palvue_asio_headers INTERFACE BOOST_ASIO_SEPARATE_COMPILATION BOOST_ASIO_NO_DEPRECATED)
target_link_libraries(palvue_asio_headers INTERFACE Boost::boost Boost::system)
add_library(palvue_asio STATIC ${CMAKE_SOURCE_DIR}/cmake/asio.cpp)
target_link_libraries(palvue_asio PUBLIC palvue_asio_headers OpenSSL::SSL OpenSSL::Crypto Threads::Threads)
# The engine's libraries share one precompiled header of asio (PALVUE_ENGINE_PRECOMPILE); each of them links
# palvue_asio, so it carries that header's code.
add_library(palvue_engine_pch OBJECT ${CMAKE_SOURCE_DIR}/cmake/app_pch.cpp)
target_link_libraries(palvue_engine_pch PRIVATE palvue_asio_headers)
target_precompile_headers(palvue_engine_pch PRIVATE ${PALVUE_ENGINE_PRECOMPILE})
palvue_pch_code(palvue_engine_pch palvue_asio)
