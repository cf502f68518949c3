# The WebView2 loader library of the Windows builds and its place as the RCDATA resource
# "WebView32" in the shell and in the unit tests, which write it out and load it. A vendor
# may carry another compatible loader instead: VELUMBRA_WEBVIEW2_LOADER names its file.
if(WIN32)
  set(VELUMBRA_WEBVIEW2_LOADER "" CACHE FILEPATH
      "Loader library carried as WebView32 instead of the one built here (empty: ours)")
  add_subdirectory(${CMAKE_SOURCE_DIR}/browser/webview2_loader
                   ${CMAKE_BINARY_DIR}/webview2_loader_build)
  # The shell carries the vendor's loader when one is named; the unit tests always test ours.
  set(built_loader ${CMAKE_BINARY_DIR}/webview2_loader/WebView2Loader.dll)
  set(shell_loader ${built_loader})
  if(VELUMBRA_WEBVIEW2_LOADER)
    set(shell_loader ${VELUMBRA_WEBVIEW2_LOADER})
  endif()
  set(carriers velumbra velumbra_unit_tests velumbra_toolkit_tests)
  set(carried_loaders ${shell_loader} ${built_loader} ${built_loader})
  foreach(carrier loader IN ZIP_LISTS carriers carried_loaders)
    if(TARGET ${carrier})
      set(loader_rc ${CMAKE_BINARY_DIR}/generated/webview2_loader_${carrier}.rc)
      file(CONFIGURE OUTPUT ${loader_rc} CONTENT "WebView32 RCDATA \"${loader}\"\n" @ONLY)
      target_sources(${carrier} PRIVATE ${loader_rc})
      add_dependencies(${carrier} velumbra_webview2_loader)
      # A rebuilt loader is compiled into the resources again.
      set_source_files_properties(${loader_rc} TARGET_DIRECTORY ${carrier}
                                  PROPERTIES OBJECT_DEPENDS ${loader})
    endif()
  endforeach()
endif()

# The test runtime's engine library, carried by the unit tests and the toolkit's tests as the
# resource TEST_ENGINE; they install it as a runtime of their own.
if(WIN32 AND TARGET velumbra_unit_tests)
  add_library(velumbra_webview2_test_engine SHARED
    ${CMAKE_SOURCE_DIR}/tests/webview2_runtime/test_engine_win.cpp
    ${CMAKE_SOURCE_DIR}/tests/webview2_runtime/page_fetch_win.cpp
    ${CMAKE_SOURCE_DIR}/tests/webview2_runtime/page_script_errors_win.cpp
    ${CMAKE_SOURCE_DIR}/tests/webview2_runtime/test_engine.def)
  target_include_directories(velumbra_webview2_test_engine PRIVATE ${CMAKE_SOURCE_DIR})
  target_include_directories(velumbra_webview2_test_engine SYSTEM PRIVATE ${VELUMBRA_JSON_ROOT})
  target_link_libraries(velumbra_webview2_test_engine PRIVATE ws2_32 ole32 oleaut32 user32)
  # Static runtime libraries: the engine loads in any process without DLLs of the tool chain.
  target_link_options(velumbra_webview2_test_engine PRIVATE -Wl,--enable-stdcall-fixup
                      -static -static-libgcc -static-libstdc++)
  set_target_properties(velumbra_webview2_test_engine PROPERTIES
    OUTPUT_NAME EmbeddedBrowserWebView
    PREFIX ""
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/webview2_test_runtime)
  set(test_engine ${CMAKE_BINARY_DIR}/webview2_test_runtime/EmbeddedBrowserWebView.dll)
  set(test_engine_rc ${CMAKE_BINARY_DIR}/generated/webview2_test_engine.rc)
  file(CONFIGURE OUTPUT ${test_engine_rc} CONTENT "TEST_ENGINE RCDATA \"${test_engine}\"\n" @ONLY)
  foreach(carrier velumbra_unit_tests velumbra_toolkit_tests)
    if(TARGET ${carrier})
      target_sources(${carrier} PRIVATE ${test_engine_rc})
      add_dependencies(${carrier} velumbra_webview2_test_engine)
      set_source_files_properties(${test_engine_rc} TARGET_DIRECTORY ${carrier}
                                  PROPERTIES OBJECT_DEPENDS ${test_engine})
    endif()
  endforeach()
endif()
