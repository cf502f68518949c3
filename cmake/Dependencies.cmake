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
  # CNG for AES, MD5, SHA-256 and ECDSA; version.dll for the version resource; http.sys for the
  # local server; WinHTTP for the online update; shell32 for the command line of a restart; COM
  # and automation for the engine and the host object.
  target_link_libraries(velumbra_deps INTERFACE bcrypt version httpapi ws2_32 winhttp shell32
                                                ole32 oleaut32)
else()
  find_package(OpenSSL REQUIRED COMPONENTS Crypto)
  # libcurl fetches the online update (a synchronous client for its worker thread).
  find_package(CURL REQUIRED)
  find_package(Threads REQUIRED)
  # libmicrohttpd stands in for http.sys as the loopback server.
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(MHD REQUIRED IMPORTED_TARGET libmicrohttpd)
  target_link_libraries(velumbra_deps INTERFACE OpenSSL::Crypto CURL::libcurl Threads::Threads
                                                PkgConfig::MHD)
endif()

if(NOT WIN32)
  # GLib/GIO for the Linux system seams (key files, D-Bus); GTK 3 and WebKitGTK 4.1 for the
  # desktop shell only.
  pkg_check_modules(GIO REQUIRED IMPORTED_TARGET gio-2.0)
  target_link_libraries(velumbra_deps INTERFACE PkgConfig::GIO)
endif()

if(NOT WIN32 AND VELUMBRA_BUILD_DESKTOP)
  add_library(velumbra_desktop_deps INTERFACE)
  pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
  pkg_check_modules(WEBKITGTK REQUIRED IMPORTED_TARGET webkit2gtk-4.1)
  pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
  # The tray icon: a StatusNotifierItem through libayatana-appindicator.
  pkg_check_modules(APPINDICATOR REQUIRED IMPORTED_TARGET ayatana-appindicator3-0.1)
  target_link_libraries(velumbra_desktop_deps INTERFACE PkgConfig::GTK3 PkgConfig::WEBKITGTK
                                                        PkgConfig::X11 PkgConfig::APPINDICATOR)
endif()
