# Warnings that catch a size, an offset, a count or a time narrowed or changing sign without a
# cast: what goes wrong silently at the product's 32-bit word size. They apply to the portable
# code and the Windows layers (not to the GTK layer, whose toolkit types would drown them) by
# source folder, whatever target a file is built into. The 32-bit presets make them errors.
option(VELUMBRA_CONVERSION_ERRORS "Treat conversion warnings as errors" OFF)

function(velumbra_all_source_dirs out_var dir)
  set(result ${dir})
  get_property(children DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(child IN LISTS children)
    velumbra_all_source_dirs(below ${child})
    list(APPEND result ${below})
  endforeach()
  set(${out_var} ${result} PARENT_SCOPE)
endfunction()

# Call after every add_subdirectory, so targets defined anywhere see the options.
function(velumbra_conversion_warnings)
  set(flags -Wconversion -Wsign-conversion)
  if(VELUMBRA_CONVERSION_ERRORS)
    list(APPEND flags -Werror=conversion -Werror=sign-conversion)
  endif()
  set(files)
  foreach(folder IN LISTS ARGN)
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
    list(APPEND files ${found})
  endforeach()
  list(FILTER files EXCLUDE REGEX "_gtk\\.cpp$")
  velumbra_all_source_dirs(dirs ${CMAKE_SOURCE_DIR})
  set_property(SOURCE ${files} DIRECTORY ${dirs} APPEND PROPERTY COMPILE_OPTIONS ${flags})
endfunction()
