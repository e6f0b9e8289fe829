# The files of a folder that belong to its own library: not its tests, not its
# fuzz targets, not a sub-folder with a CMakeLists.txt of its own.
function(vx_own_files out dir)
  file(GLOB_RECURSE sub_lists CONFIGURE_DEPENDS ${dir}/*/CMakeLists.txt)
  set(own)
  foreach(f ${ARGN})
    file(RELATIVE_PATH rel ${dir} ${f})
    if(rel MATCHES "(^|/)tests/" OR rel MATCHES "(^|/)fuzz/")
      continue()
    endif()
    set(skip FALSE)
    foreach(l ${sub_lists})
      get_filename_component(sd ${l} DIRECTORY)
      string(FIND "${f}" "${sd}/" pos)
      if(pos EQUAL 0)
        set(skip TRUE)
      endif()
    endforeach()
    if(NOT skip)
      list(APPEND own ${f})
    endif()
  endforeach()
  set(${out} ${own} PARENT_SCOPE)
endfunction()

# vx_module(<target> [DEPS <targets...>] [TEST_DEPS <targets...>] [GL_TESTS] [NO_UNITY]
#           [TESTS_NO_UNITY])
#
# NO_UNITY compiles the library's sources one by one in a unity build, and
# TESTS_NO_UNITY the test program's: for sources that share file-local names
# by design.
#
# Builds a static library from every .cpp below the calling folder, leaving out
# tests/ and any sub-folder with a CMakeLists.txt of its own (that is another
# target). Tests in tests/*.cpp become <target>_tests, registered with CTest.
# Tests run with the build folder as installation root; GUI tests use the
# offscreen platform, GL_TESTS ones the X server that the test script provides.
function(vx_module target)
  cmake_parse_arguments(VM "GL_TESTS;HEADER_ONLY;NO_UNITY;TESTS_NO_UNITY" "" "DEPS;TEST_DEPS" ${ARGN})
  set(dir ${CMAKE_CURRENT_SOURCE_DIR})
  file(GLOB_RECURSE all_src CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
  file(GLOB_RECURSE all_hdr CONFIGURE_DEPENDS ${dir}/*.h)
  vx_own_files(src ${dir} ${all_src})
  vx_own_files(own_hdr ${dir} ${all_hdr})
  if(src)
    add_library(${target} STATIC ${src})
    if(VM_NO_UNITY)
      set_target_properties(${target} PROPERTIES UNITY_BUILD OFF)
    endif()
    vx_moc_only_where_needed(${target} ${src} ${own_hdr})
    if(VX_SANITIZE AND target MATCHES "_ui$")
      # Window code runs mostly inside Qt, which carries no instrumentation:
      # at -O0 it compiles in half the time and the window tests hardly slow.
      target_compile_options(${target} PRIVATE -O0)
    endif()
    target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${VM_DEPS})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${VM_DEPS})
  endif()

  if(VX_BUILD_TESTS)
    file(GLOB test_src CONFIGURE_DEPENDS ${dir}/tests/*.cpp)
    if(test_src)
      set(t ${target}_tests)
      add_executable(${t} ${test_src})
      set_target_properties(${t} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
      if(VM_TESTS_NO_UNITY)
        set_target_properties(${t} PROPERTIES UNITY_BUILD OFF)
      endif()
      target_link_libraries(${t} PRIVATE ${target} ${VM_TEST_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
      if(target MATCHES "_ui$")
        target_link_libraries(${t} PRIVATE Qt6::Test)
      endif()
      target_compile_definitions(${t} PRIVATE
        VX_TEST_DATA_DIR="${dir}/tests/data"
        VX_SOURCE_ROOT="${CMAKE_SOURCE_DIR}"
        VX_BUILD_ROOT="${CMAKE_BINARY_DIR}")
      add_dependencies(${t} vx_install_data)
      vx_test_compile_options(${t})
      file(GLOB test_hdr CONFIGURE_DEPENDS ${dir}/tests/*.h)
      vx_moc_only_where_needed(${t} ${test_src} ${test_hdr})
      if(VX_TEST_PCH)
        # One precompiled header per kind of test program, shared by all of
        # them; -fPIC as in the carriers (Qt asks for it), so every one fits.
        # A header g++ cannot use is a warning (an error where warnings are):
        # unnoticed, it would cost its load and save nothing.
        target_compile_options(${t} PRIVATE -fPIC -Winvalid-pch)
        if(target MATCHES "_ui$")
          target_precompile_headers(${t} REUSE_FROM vx_test_pch_ui)
        else()
          target_precompile_headers(${t} REUSE_FROM vx_test_pch)
        endif()
      endif()
      if(VM_GL_TESTS)
        set(envs "VX_INSTALL_ROOT=${CMAKE_BINARY_DIR}")
      else()
        set(envs "QT_QPA_PLATFORM=offscreen;VX_INSTALL_ROOT=${CMAKE_BINARY_DIR}")
      endif()
      list(LENGTH test_src nsrc)
      vx_add_gtest(${t} "${target}." "${envs}" ${nsrc})
    endif()
  endif()
endfunction()

# vx_unity_groups(<target> GROUP <sources...> [GROUP <sources...>]...)
#
# For a target whose sources share file-local names (NO_UNITY,
# TESTS_NO_UNITY): each GROUP is compiled as one batch, sources that share no
# file-local name with each other; a source of no group is compiled on its
# own, as before. One source compiled alone spends most of its time parsing
# the headers that the batch parses once.
function(vx_unity_groups target)
  if(NOT VX_UNITY_BUILD)
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  set(n 0)
  foreach(a ${ARGN})
    if(a STREQUAL "GROUP")
      math(EXPR n "${n} + 1")
    else()
      set_source_files_properties(${a} PROPERTIES UNITY_GROUP ${target}_${n})
    endif()
  endforeach()
endfunction()

# The model libraries that several test programs generate from the same
# description are built once per CTest run (SharedModelLibrary of the
# binding's test support): in this folder, which the fixture vx_test_models
# empties before the run's tests and after them. A test program run by hand
# builds its own.
set(VX_TEST_MODEL_CACHE ${CMAKE_BINARY_DIR}/test-models)
function(vx_share_test_models test)
  set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT "VX_TEST_MODEL_CACHE=${VX_TEST_MODEL_CACHE}")
  set_property(TEST ${test} APPEND PROPERTY FIXTURES_REQUIRED vx_test_models)
endfunction()
function(vx_add_test_models_fixture)
  add_test(NAME test-models.clear
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${VX_TEST_MODEL_CACHE})
  add_test(NAME test-models.remove
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${VX_TEST_MODEL_CACHE})
  set_tests_properties(test-models.clear PROPERTIES FIXTURES_SETUP vx_test_models)
  set_tests_properties(test-models.remove PROPERTIES FIXTURES_CLEANUP vx_test_models)
endfunction()

# Test sources per CTest shard of a test program. A shard is one process that
# runs its share of the program's tests (GoogleTest's sharding), so a suite's
# fixture is set up once per shard rather than once per test and the
# program's start costs once per shard. 0 runs every test in a process of its
# own, each its own CTest test.
set(VX_TEST_SHARD_FILES 3 CACHE STRING "Test sources per CTest shard; 0: a CTest test per test")

# Lists of test runs under scripts/: each line a test program, for the
# screens list the kind of display it needs, and a filter. vx_read_test_list
# keeps the lines (VX_<KIND>_LINES) and each program's filters
# (VX_<KIND>_FILTER_<program>), so that the program's shards leave those
# tests to the tests made of the lines.
function(vx_read_test_list kind file)
  file(STRINGS ${CMAKE_SOURCE_DIR}/scripts/${file} lines REGEX "^[a-z]")
  set_property(GLOBAL PROPERTY VX_${kind}_LINES "${lines}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/scripts/${file})
  foreach(line ${lines})
    string(REGEX MATCH "^([^ ]+) +(.+ +)?([^ ]+)$" m "${line}")
    set_property(GLOBAL APPEND_STRING PROPERTY VX_${kind}_FILTER_${CMAKE_MATCH_1} ":${CMAKE_MATCH_3}")
  endforeach()
endfunction()

# Under the sanitizers the tests that draw on an X display start through
# scripts/tracer-retry.sh: LeakSanitizer's tracer now and then crashes by
# itself at their end, after their tests passed, while it stops the threads
# the display connection leaves; such a run is made once more.
if(VX_SANITIZE)
  set(VX_TEST_LAUNCH ${CMAKE_SOURCE_DIR}/scripts/tracer-retry.sh)
else()
  set(VX_TEST_LAUNCH "")
endif()

# The pictured windows (scripts/screens.list): vx_add_screens_tests adds one
# test per line (screens.<n>.<program>) that takes its pictures and checks
# their texts.
function(vx_add_screens_tests)
  get_property(lines GLOBAL PROPERTY VX_SCREENS_LINES)
  set(dir ${CMAKE_BINARY_DIR}/screens-check)
  file(MAKE_DIRECTORY ${dir})
  set(n 0)
  foreach(line ${lines})
    math(EXPR n "${n} + 1")
    string(REGEX MATCH "^([^ ]+) +([^ ]+) +(.+)$" m "${line}")
    set(program ${CMAKE_MATCH_1})
    set(envs "VX_INSTALL_ROOT=${CMAKE_BINARY_DIR};VX_SCREENS_DIR=${dir}")
    if(NOT CMAKE_MATCH_2 STREQUAL "gl")
      list(APPEND envs "QT_QPA_PLATFORM=offscreen")
    endif()
    add_test(NAME screens.${n}.${program}
      COMMAND ${VX_TEST_LAUNCH} $<TARGET_FILE:${program}> --gtest_filter=${CMAKE_MATCH_3}
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    set_tests_properties(screens.${n}.${program} PROPERTIES ENVIRONMENT "${envs}" TIMEOUT 1200)
    vx_share_test_models(screens.${n}.${program})
  endforeach()
endfunction()

# The tests that need the display's focus or pointer to themselves
# (scripts/xinput.list): vx_add_xinput_tests adds one test per line
# (xinput.<n>.<program>). Each runs on an X server of its own (xvfb-run, its
# display searched from a number of the line's own), so nothing else can
# take its focus or lie under its pointer while the other tests go on beside
# it; without xvfb-run it runs alone on the shared display.
function(vx_add_xinput_tests)
  get_property(lines GLOBAL PROPERTY VX_XINPUT_LINES)
  find_program(VX_XVFB_RUN xvfb-run)
  set(n 0)
  foreach(line ${lines})
    math(EXPR n "${n} + 1")
    string(REGEX MATCH "^([^ ]+) +(.+)$" m "${line}")
    set(program ${CMAKE_MATCH_1})
    set(filter ${CMAKE_MATCH_2})
    get_property(envs GLOBAL PROPERTY VX_TEST_ENV_${program})
    # The pictured tests among them run as the screens tests.
    get_property(pictured GLOBAL PROPERTY VX_SCREENS_FILTER_${program})
    if(pictured)
      string(SUBSTRING "${pictured}" 1 -1 pictured)
      set(filter "${filter}-${pictured}")
    endif()
    if(VX_XVFB_RUN)
      math(EXPR server "200 + 20 * ${n}")
      add_test(NAME xinput.${n}.${program}
        COMMAND ${VX_TEST_LAUNCH} ${VX_XVFB_RUN} -a -n ${server} -s "-screen 0 1280x1024x24"
                $<TARGET_FILE:${program}> --gtest_filter=${filter}
        WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
      set_tests_properties(xinput.${n}.${program} PROPERTIES
        ENVIRONMENT "${envs}" TIMEOUT 1200)
      vx_share_test_models(xinput.${n}.${program})
    else()
      add_test(NAME xinput.${n}.${program}
        COMMAND ${program} --gtest_filter=${filter}
        WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
      set_tests_properties(xinput.${n}.${program} PROPERTIES
        ENVIRONMENT "${envs}" TIMEOUT 1200 RUN_SERIAL TRUE)
      vx_share_test_models(xinput.${n}.${program})
    endif()
  endforeach()
endfunction()

# vx_add_gtest(<test program> <name prefix> <environment> <number of test sources>)
function(vx_add_gtest t prefix envs nsrc)
  set_property(GLOBAL PROPERTY VX_TEST_ENV_${t} "${envs}")
  get_property(pictured GLOBAL PROPERTY VX_SCREENS_FILTER_${t})
  get_property(alone GLOBAL PROPERTY VX_XINPUT_FILTER_${t})
  # The pictures' tests run as the screens tests, those that need the
  # display to themselves as the xinput tests.
  set(left "${pictured}${alone}")
  if(left)
    string(SUBSTRING "${left}" 1 -1 left)
    list(APPEND envs "GTEST_FILTER=-${left}")
  endif()
  if(VX_TEST_SHARD_FILES GREATER 0)
    math(EXPR n "(${nsrc} + ${VX_TEST_SHARD_FILES} - 1) / ${VX_TEST_SHARD_FILES}")
    math(EXPR last "${n} - 1")
    foreach(i RANGE ${last})
      add_test(NAME ${prefix}shard${i}of${n} COMMAND ${t} WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
      set_tests_properties(${prefix}shard${i}of${n} PROPERTIES
        ENVIRONMENT "${envs};GTEST_TOTAL_SHARDS=${n};GTEST_SHARD_INDEX=${i}"
        TIMEOUT 1200)
      vx_share_test_models(${prefix}shard${i}of${n})
    endforeach()
  else()
    gtest_discover_tests(${t}
      TEST_PREFIX "${prefix}"
      DISCOVERY_MODE PRE_TEST
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
      PROPERTIES ENVIRONMENT "${envs}" TIMEOUT 600)
  endif()
endfunction()

# The sanitizer build compiles the libraries at -O1 so that the code under
# test runs within a few times its usual speed; the test programs' own code
# (assertions, fixtures) is compiled at -O0 there, which halves the compile
# time of a test source. The test programs' code also goes without the
# checks of null and misaligned pointers before each access: on this
# machine a null access faults and the address sanitizer reports it with its
# stack, and misaligned access is harmless there; the checks were a fifth to
# a third of a test source's compile time. Nor does it poison its local
# variables at the end of their scope: the many temporaries of assertions
# and window handles made that a fifth of a window test's compile time; its
# stack variables keep their redzones. The libraries keep every check.
function(vx_test_compile_options t)
  if(VX_SANITIZE)
    target_compile_options(${t} PRIVATE -O0 -fno-sanitize=null,alignment
                                        -fno-sanitize-address-use-after-scope)
  endif()
endfunction()

# Qt's meta-object compiler runs for a target only when one of its own files
# declares a meta-object (Q_OBJECT, Q_GADGET, Q_NAMESPACE); most targets use
# Qt without one, and each would otherwise cost a scan step and the compile of
# an empty moc unit.
function(vx_moc_only_where_needed t)
  foreach(f ${ARGN})
    file(STRINGS ${f} hits REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE" LIMIT_COUNT 1)
    if(hits)
      set_target_properties(${t} PROPERTIES AUTOMOC ON)
      return()
    endif()
  endforeach()
endfunction()
