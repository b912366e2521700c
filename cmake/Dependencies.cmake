# The cross-built dependencies from tools/bootstrap.sh, as imported targets:
#   deps::ffmpeg  libavformat, libavfilter, libavcodec, libswscale, libswresample, libavutil, libx264
#   deps::crypto  OpenSSL's libcrypto
#   deps::expat   expat (static)
# and GoogleTest / GoogleMock from Debian's source package.
set(LUMOVANE_DEPS_DIR "/var/cache/lumovane-deps/x86_64-w64-mingw32" CACHE PATH "Dependency cache of tools/bootstrap.sh")
if(NOT EXISTS "${LUMOVANE_DEPS_DIR}/deps.cmake")
  message(FATAL_ERROR "No dependency cache at ${LUMOVANE_DEPS_DIR}: run 'sudo bash tools/bootstrap.sh' first")
endif()
include("${LUMOVANE_DEPS_DIR}/deps.cmake")

find_program(PKG_CONFIG_EXECUTABLE pkg-config REQUIRED)
function(_lumovane_pkg_static out prefix)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env "PKG_CONFIG_LIBDIR=${prefix}/lib/pkgconfig:${LUMOVANE_X264_PREFIX}/lib/pkgconfig"
            ${PKG_CONFIG_EXECUTABLE} --static --libs ${ARGN}
    OUTPUT_VARIABLE libs OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "pkg-config failed for ${ARGN} in ${prefix}")
  endif()
  separate_arguments(libs UNIX_COMMAND "${libs}")
  set(${out} ${libs} PARENT_SCOPE)
endfunction()

_lumovane_pkg_static(_ffmpeg_libs ${LUMOVANE_FFMPEG_PREFIX} libavformat libavfilter libavcodec libswscale libswresample libavutil)
add_library(deps::ffmpeg INTERFACE IMPORTED GLOBAL)
target_include_directories(deps::ffmpeg INTERFACE ${LUMOVANE_FFMPEG_PREFIX}/include)
target_link_libraries(deps::ffmpeg INTERFACE ${_ffmpeg_libs})

add_library(deps::x264 STATIC IMPORTED GLOBAL)
set_target_properties(deps::x264 PROPERTIES IMPORTED_LOCATION ${LUMOVANE_X264_PREFIX}/lib/libx264.a
  INTERFACE_INCLUDE_DIRECTORIES ${LUMOVANE_X264_PREFIX}/include)

add_library(deps::crypto STATIC IMPORTED GLOBAL)
set_target_properties(deps::crypto PROPERTIES IMPORTED_LOCATION ${LUMOVANE_OPENSSL_PREFIX}/lib/libcrypto.a
  INTERFACE_INCLUDE_DIRECTORIES ${LUMOVANE_OPENSSL_PREFIX}/include
  INTERFACE_LINK_LIBRARIES "ws2_32;crypt32;bcrypt;advapi32;user32")

add_library(deps::expat STATIC IMPORTED GLOBAL)
set_target_properties(deps::expat PROPERTIES IMPORTED_LOCATION ${LUMOVANE_EXPAT_PREFIX}/lib/libexpat.a
  INTERFACE_INCLUDE_DIRECTORIES ${LUMOVANE_EXPAT_PREFIX}/include
  INTERFACE_COMPILE_DEFINITIONS XML_STATIC)

set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
