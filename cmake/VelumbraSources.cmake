# Per-target files are picked by suffix, never by #ifdef inside logic:
#   *_win.cpp   Windows (Win32, CNG, http.sys, WebView2)
#   *_posix.cpp Linux without GUI
#   *_gtk.cpp   Linux desktop (GTK 3, WebKitGTK)
function(velumbra_collect_sources out_var)
  set(result)
  foreach(dir IN LISTS ARGN)
    file(GLOB found CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${dir}/*.cpp")
    list(APPEND result ${found})
  endforeach()
  if(WIN32)
    list(FILTER result EXCLUDE REGEX "_(posix|gtk)\\.cpp$")
  else()
    list(FILTER result EXCLUDE REGEX "_win\\.cpp$")
  endif()
  # Toolkit layers (GTK here, the Win32 window layer later) go only into the desktop shell.
  list(FILTER result EXCLUDE REGEX "_(gtk|ui_win)\\.cpp$")
  # Program entry points live in *_main.cpp and are linked by their own targets.
  list(FILTER result EXCLUDE REGEX "_main(_[a-z]+)?\\.cpp$")
  set(${out_var} ${result} PARENT_SCOPE)
endfunction()
