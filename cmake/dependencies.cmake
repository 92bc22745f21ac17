# The system's libraries. Nothing is downloaded, and pkg-config is not needed.

find_package(OpenSSL 3 REQUIRED)
find_package(ZLIB 1.2.1 REQUIRED) # older versions cannot read gzip headers

function(import_library target library header)
  find_path(${target}_INCLUDE_DIR ${header} REQUIRED)
  find_library(${target}_LIBRARY ${library} REQUIRED)
  add_library(${target} UNKNOWN IMPORTED)
  set_target_properties(${target} PROPERTIES
    IMPORTED_LOCATION ${${target}_LIBRARY}
    INTERFACE_INCLUDE_DIRECTORIES ${${target}_INCLUDE_DIR})
endfunction()

import_library(CARES cares ares.h)
import_library(LIBSSH2 ssh2 libssh2.h)
