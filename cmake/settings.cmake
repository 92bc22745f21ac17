# What a builder or packager may choose. The values reach the code through build_settings.h.

option(BUILD_TESTING "Build the tests" ON)
option(WEXA_WARNINGS_AS_ERRORS "Treat compiler warnings as errors" OFF)
option(WEXA_STATIC_RUNTIME "Link the C++ runtime into the command, which then starts sooner" ON)
set(WEXA_SANITIZE "" CACHE STRING "Sanitizers to build with, such as address,undefined")

if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
  set(CMAKE_BUILD_TYPE Release CACHE STRING "Build type" FORCE)
endif()

set(product_ca_bundle /usr/lib/vantrel.d/vantrel-ca-bundle.pem)
set(default_ca_bundle ${product_ca_bundle})
foreach(candidate
    ${product_ca_bundle}
    /etc/ssl/certs/ca-certificates.crt
    /etc/pki/tls/certs/ca-bundle.crt
    /etc/ssl/ca-bundle.pem
    /etc/ssl/cert.pem
    /usr/local/share/certs/ca-root-nss.crt)
  if(EXISTS ${candidate})
    set(default_ca_bundle ${candidate})
    break()
  endif()
endforeach()
set(WEXA_CA_BUNDLE ${default_ca_bundle} CACHE FILEPATH "The CA bundle that is trusted by default")

set(WEXA_CERTIFICATES_DOC "file://${CMAKE_INSTALL_FULL_DOCDIR}/certificates.md"
  CACHE STRING "The address that the command gives for help with certificate errors")
set(WEXA_LIBRARY_DOC "file://${CMAKE_INSTALL_FULL_DOCDIR}/library.md"
  CACHE STRING "The address of the option documentation, named in generated source")

set(WEXA_RELEASE_DATE "2026-12-26" CACHE STRING "The date that --version shows")

execute_process(COMMAND ${CMAKE_CXX_COMPILER} -dumpmachine
  OUTPUT_VARIABLE WEXA_HOST_TRIPLE OUTPUT_STRIP_TRAILING_WHITESPACE)

configure_file(cmake/build_settings.h.in generated/build_settings.h @ONLY)
