# Third-party libraries, all from Debian's packages (see README, "Dependencies").
add_library(velumbra_deps INTERFACE)

# nlohmann/json is header-only and lives in /usr/include, which a cross build must not see
# whole: expose only its own folder through a private include root.
set(VELUMBRA_JSON_ROOT ${CMAKE_BINARY_DIR}/third_party_include)
if(NOT EXISTS ${VELUMBRA_JSON_ROOT}/nlohmann)
  file(MAKE_DIRECTORY ${VELUMBRA_JSON_ROOT})
  file(CREATE_LINK /usr/include/nlohmann ${VELUMBRA_JSON_ROOT}/nlohmann SYMBOLIC)
endif()
target_include_directories(velumbra_deps SYSTEM INTERFACE ${VELUMBRA_JSON_ROOT})

if(WIN32)
  set(ZLIB_USE_STATIC_LIBS ON)
endif()
find_package(ZLIB REQUIRED)
target_link_libraries(velumbra_deps INTERFACE ZLIB::ZLIB)

if(WIN32)
  # CNG for AES and MD5; version.dll for the version resource; http.sys for the local server.
  target_link_libraries(velumbra_deps INTERFACE bcrypt version httpapi ws2_32)
else()
  find_package(OpenSSL REQUIRED COMPONENTS Crypto)
  find_package(Threads REQUIRED)
  # libmicrohttpd stands in for http.sys as the loopback server.
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(MHD REQUIRED IMPORTED_TARGET libmicrohttpd)
  target_link_libraries(velumbra_deps INTERFACE OpenSSL::Crypto Threads::Threads PkgConfig::MHD)
endif()
