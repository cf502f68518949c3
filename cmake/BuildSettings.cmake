# Values the shell and the packer must agree on. They are build settings rather than
# literals in the code, so a vendor can build its own pair with its own values:
#   cmake --preset linux -DVELUMBRA_CONTENT_PASSWORD=...
set(VELUMBRA_CONFIG_KEY_TEXT "Vb7#kQ2m!Lp9zR4x" CACHE STRING "Configuration key text (16 printable ASCII)")
set(VELUMBRA_CONFIG_IV_TEXT "iV3&nT8w@Hs5cY1e" CACHE STRING "Configuration IV text (16 printable ASCII)")
set(VELUMBRA_WATERMARK "6E0A5C1D-3B7F-4A92-8D14-F25C7E9B0A63" CACHE STRING "Payload footer watermark (GUID)")
set(VELUMBRA_CONTENT_PASSWORD "Zp4!rW8q#Nc2Lx" CACHE STRING "Content archive password (14 printable ASCII)")
set(VELUMBRA_USER_DATA_CAPACITY 1048576 CACHE STRING "Bytes reserved in the Windows shell for the sealed configuration")

function(velumbra_check_printable name value length)
  string(LENGTH "${value}" actual)
  if(NOT actual EQUAL ${length})
    message(FATAL_ERROR "${name} must be ${length} characters, is ${actual}")
  endif()
  if(NOT "${value}" MATCHES "^[ -~]+$" OR "${value}" MATCHES "[\"\\;]")
    message(FATAL_ERROR "${name} must be printable ASCII without '\"', '\\' or ';'")
  endif()
endfunction()
velumbra_check_printable(VELUMBRA_CONFIG_KEY_TEXT "${VELUMBRA_CONFIG_KEY_TEXT}" 16)
velumbra_check_printable(VELUMBRA_CONFIG_IV_TEXT "${VELUMBRA_CONFIG_IV_TEXT}" 16)
velumbra_check_printable(VELUMBRA_CONTENT_PASSWORD "${VELUMBRA_CONTENT_PASSWORD}" 14)
# CMake's regular expressions have no {n}: spell the hex runs out.
set(hex "[0-9A-Fa-f]")
string(REPEAT "${hex}" 4 hex4)
string(REPEAT "${hex}" 8 hex8)
string(REPEAT "${hex}" 12 hex12)
if(NOT VELUMBRA_WATERMARK MATCHES "^(${hex8})-(${hex4})-(${hex4})-(${hex4})-(${hex12})$")
  message(FATAL_ERROR "VELUMBRA_WATERMARK must be a GUID like 6E0A5C1D-3B7F-4A92-8D14-F25C7E9B0A63")
endif()
set(VELUMBRA_WATERMARK_D1 "0x${CMAKE_MATCH_1}")
set(VELUMBRA_WATERMARK_D2 "0x${CMAKE_MATCH_2}")
set(VELUMBRA_WATERMARK_D3 "0x${CMAKE_MATCH_3}")
string(CONCAT tail "${CMAKE_MATCH_4}" "${CMAKE_MATCH_5}")
string(REGEX REPLACE "([0-9A-Fa-f][0-9A-Fa-f])" "0x\\1," VELUMBRA_WATERMARK_D4 "${tail}")
string(REGEX REPLACE ",$" "" VELUMBRA_WATERMARK_D4 "${VELUMBRA_WATERMARK_D4}")

configure_file(${CMAKE_SOURCE_DIR}/cmake/build_settings.h.in
               ${CMAKE_BINARY_DIR}/generated/velumbra/build_settings.h @ONLY)

# The Windows resource script, with a blank room for the sealed configuration.
set(VELUMBRA_USER_DATA_PLACEHOLDER_FILE ${CMAKE_BINARY_DIR}/generated/user_data_placeholder.txt)
set(placeholder_size 0)
if(EXISTS ${VELUMBRA_USER_DATA_PLACEHOLDER_FILE})
  file(SIZE ${VELUMBRA_USER_DATA_PLACEHOLDER_FILE} placeholder_size)
endif()
if(NOT placeholder_size EQUAL VELUMBRA_USER_DATA_CAPACITY)
  string(REPEAT " " ${VELUMBRA_USER_DATA_CAPACITY} blanks)
  file(WRITE ${VELUMBRA_USER_DATA_PLACEHOLDER_FILE} "${blanks}")
  unset(blanks)
endif()
configure_file(${CMAKE_SOURCE_DIR}/resources/velumbra.rc.in
               ${CMAKE_BINARY_DIR}/generated/velumbra.rc @ONLY)
