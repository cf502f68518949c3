# Per-target files are picked by suffix, never by #ifdef inside logic:
#   *_win.cpp    Windows system services (Win32 API without windows, CNG, http.sys)
#   *_posix.cpp  Linux system services (no GUI)
#   *_win32.cpp  the Windows desktop toolkit (windows, dialogs, tray, hotkeys: Win32)
#   *_gtk.cpp    the Linux desktop toolkit (GTK 3, WebKitGTK, X11)
# The two toolkit suffixes live in their toolkit's own folder (toolkit/gtk, toolkit/win32)
# and nowhere else (velumbra_check_toolkit_rooms).
function(velumbra_collect_sources out_var)
  set(result)
  foreach(dir IN LISTS ARGN)
    file(GLOB found CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${dir}/*.cpp")
    list(APPEND result ${found})
  endforeach()
  if(WIN32)
    list(FILTER result EXCLUDE REGEX "_(posix|gtk)\\.cpp$")
  else()
    list(FILTER result EXCLUDE REGEX "_(win|win32)\\.cpp$")
  endif()
  # Program entry points live in *_main.cpp and are linked by their own targets.
  list(FILTER result EXCLUDE REGEX "_main(_[a-z]+)?\\.cpp$")
  set(${out_var} ${result} PARENT_SCOPE)
endfunction()

# A toolkit file outside its toolkit's folder would build into a portable layer, where every
# other portable file could include its header: the configuration stops instead.
#   velumbra_check_toolkit_rooms(folder...)   the portable folders to look in
function(velumbra_check_toolkit_rooms)
  set(strays)
  foreach(dir IN LISTS ARGN)
    file(GLOB found CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}
         ${CMAKE_SOURCE_DIR}/${dir}/*_gtk.* ${CMAKE_SOURCE_DIR}/${dir}/*_win32.*)
    list(APPEND strays ${found})
  endforeach()
  if(strays)
    message(FATAL_ERROR "toolkit files outside toolkit/gtk and toolkit/win32: ${strays}")
  endif()
endfunction()

# One library per layer. A layer sees its own folders and, through what it links, the
# layers below it, and nothing else: its include root holds links to its own folders only,
# so "#include "app/..."" in a lower layer fails to compile instead of passing review.
#   velumbra_layer(NAME FOLDERS folder... [LINKS lower-layer...] [SOURCES extra...])
function(velumbra_layer name)
  cmake_parse_arguments(LAYER "" "" "FOLDERS;LINKS;SOURCES" ${ARGN})
  if(LAYER_SOURCES)
    set(sources ${LAYER_SOURCES})
  else()
    velumbra_collect_sources(sources ${LAYER_FOLDERS})
  endif()
  add_library(${name} STATIC ${sources})
  velumbra_see_folders(${name} PUBLIC ${LAYER_FOLDERS})
  target_link_libraries(${name} PUBLIC ${LAYER_LINKS})
endfunction()

# Lets `target` include from these folders of the source tree (as "folder/file.h") through an
# include root of its own that links to them and to nothing else.
function(velumbra_see_folders target scope)
  set(root ${CMAKE_BINARY_DIR}/include_roots/${target})
  file(MAKE_DIRECTORY ${root})
  foreach(folder IN LISTS ARGN)
    get_filename_component(parent ${root}/${folder} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    if(NOT EXISTS ${root}/${folder})
      file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
    endif()
  endforeach()
  target_include_directories(${target} ${scope} ${root})
endfunction()
