# Shared build rules: compiler flags, one library per folder, one test program per folder.

# Floating point must give the same bits on every machine of a network game.
add_compile_options(-ffp-contract=off -fno-fast-math)
add_compile_options(-Wall -Wextra)
if(ZEF_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(ZEF_SYSTEM_HEAP)
  add_compile_definitions(ZEF_SYSTEM_HEAP=1)
endif()

# zef_library(<target> SOURCES ... [DEPS ...] [PUBLIC_DEPS ...])
# One library per source folder; DEPS are exactly the layers the folder may use.
function(zef_library target)
  cmake_parse_arguments(ZL "" "" "SOURCES;DEPS;PUBLIC_DEPS" ${ARGN})
  add_library(${target} STATIC ${ZL_SOURCES})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${ZL_PUBLIC_DEPS} PRIVATE ${ZL_DEPS})
endfunction()

# zef_test(<target> SOURCES ... [DEPS ...] [GL] [X11])
# One test program per tests/ folder. GL marks programs that open a window or GL context:
# they run on SDL's off-screen driver and without leak detection (Mesa leaks at exit).
# X11 marks programs that put windows on the shared X display: they never run at the same
# time as each other, since one's window would take the keyboard focus from another's.
function(zef_test target)
  cmake_parse_arguments(ZT "GL;X11" "" "SOURCES;DEPS" ${ARGN})
  set(sources ${ZT_SOURCES})
  if(ZT_GL)
    list(APPEND sources ${PROJECT_SOURCE_DIR}/tests/support/GlTestEnvironment.cpp)
  endif()
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE ${ZT_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${target} PRIVATE ZEF_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  set(properties)
  if(ZT_X11)
    set(properties PROPERTIES RESOURCE_LOCK x11_display)
  endif()
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    ${properties})
endfunction()

# zef_bench(<target> SOURCES ... [DEPS ...]): a Google Benchmark program (not part of CTest).
function(zef_bench target)
  cmake_parse_arguments(ZB "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${target} ${ZB_SOURCES})
  target_link_libraries(${target} PRIVATE ${ZB_DEPS} benchmark::benchmark benchmark::benchmark_main)
endfunction()
