# The type library of the host object "Demo": compiled from browser/host_object.idl by the
# mingw-w64 widl of the target's architecture and carried as the resource TYPELIB 1 by the
# shell and by the unit and toolkit tests, which load it from their own executable as the shell does.
# widl reads the standard OLE library the IDL imports (stdole2.tlb) from Wine's files.
if(WIN32)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(widl_names x86_64-w64-mingw32-widl)
    set(widl_target --win64)
  else()
    set(widl_names i686-w64-mingw32-widl)
    set(widl_target --win32)
  endif()
  find_program(VELUMBRA_WIDL NAMES ${widl_names} widl REQUIRED NO_CMAKE_FIND_ROOT_PATH)
  find_path(VELUMBRA_STDOLE2_FOLDER stdole2.tlb REQUIRED
            PATHS /usr/lib/x86_64-linux-gnu/wine/x86_64-windows
                  /usr/lib/i386-linux-gnu/wine/i386-windows
                  /usr/lib/wine/x86_64-windows /usr/lib/wine/i386-windows
            NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  set(host_object_idl ${CMAKE_SOURCE_DIR}/browser/host_object.idl)
  set(host_object_tlb ${CMAKE_BINARY_DIR}/generated/host_object.tlb)
  add_custom_command(
    OUTPUT ${host_object_tlb}
    COMMAND ${VELUMBRA_WIDL} ${widl_target} -t -L ${VELUMBRA_STDOLE2_FOLDER}
            -o ${host_object_tlb} ${host_object_idl}
    DEPENDS ${host_object_idl}
    COMMENT "Type library of the host object"
    VERBATIM)
  add_custom_target(velumbra_host_object_tlb DEPENDS ${host_object_tlb})
  set(host_object_rc ${CMAKE_BINARY_DIR}/generated/host_object_tlb.rc)
  file(CONFIGURE OUTPUT ${host_object_rc} CONTENT "1 TYPELIB \"${host_object_tlb}\"\n" @ONLY)
  foreach(carrier velumbra velumbra_unit_tests velumbra_toolkit_tests)
    if(TARGET ${carrier})
      target_sources(${carrier} PRIVATE ${host_object_rc})
      add_dependencies(${carrier} velumbra_host_object_tlb)
      set_source_files_properties(${host_object_rc} TARGET_DIRECTORY ${carrier}
                                  PROPERTIES OBJECT_DEPENDS ${host_object_tlb})
    endif()
  endforeach()
endif()
