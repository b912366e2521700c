# lumovane_add_test(<name> SOURCES <files...> [LIBS <targets...>] [TIMEOUT <s>] [DESKTOP])
# One GoogleTest executable, run by CTest through wine. DESKTOP marks a test
# that uses the shared desktop of the run (windows, screenshots, the
# clipboard) or the program's registry key: such tests run one at a time. Includes resolve from
# the source root (tests/support/ holds helpers shared by every test). Tests see
#   LUMO_SOURCE_DIR  the source tree as a Windows path (Z:\...)
#   LUMO_TEST_DIR    the test's own source folder as a Windows path
#   LUMO_BIN_DIR     the folder of the built programs as a Windows path
enable_testing()

function(lumovane_windows_path out unix_path)
  string(REPLACE "/" "\\\\" p "${unix_path}")
  set(${out} "Z:${p}" PARENT_SCOPE)
endfunction()

function(lumovane_add_test name)
  cmake_parse_arguments(T "DESKTOP" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  lumovane_windows_path(src "${CMAKE_SOURCE_DIR}")
  lumovane_windows_path(dir "${CMAKE_CURRENT_SOURCE_DIR}")
  lumovane_windows_path(bin "${LUMOVANE_BIN_DIR}")
  target_compile_definitions(${name} PRIVATE LUMO_SOURCE_DIR="${src}" LUMO_TEST_DIR="${dir}" LUMO_BIN_DIR="${bin}")
  add_test(NAME ${name} COMMAND ${name})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 900)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT})
  if(T_DESKTOP)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK lumovane_desktop)
  endif()
endfunction()
