# Shared build rules: compiler flags, one library per folder, one test program per folder.

# Floating point must give the same bits on every machine of a network game.
add_compile_options(-ffp-contract=off -fno-fast-math)
add_compile_options(-Wall -Wextra)
# A dropped status result (ZefResult is a [[nodiscard]] type) stops the build; the compiler names
# it "[-Werror=unused-result]". ZEF_DROPPED_STATUS_IS_ERROR=OFF turns it into a warning
# ("[-Wunused-result]"), to build on while the dropped results are mended.
option(ZEF_DROPPED_STATUS_IS_ERROR "A dropped ZefResult fails the build" ON)
if(ZEF_DROPPED_STATUS_IS_ERROR)
  add_compile_options(-Werror=unused-result)
else()
  add_compile_options(-Wunused-result)
endif()
# Each target's sources are compiled a dozen at a time as one unit: the headers they share (the
# engine's and the test framework's) are read once per dozen instead of once per file, which halves
# the build. Names local to one source file must therefore be unique within its target.
option(ZEF_UNITY_BUILD "Compile each target's sources in batches" ON)
if(ZEF_UNITY_BUILD)
  set(CMAKE_UNITY_BUILD ON)
  # Large batches: the compiler's back end, not the reading of headers, takes most of the time,
  # and each batch compiles again every inline function and template its files share.
  set(CMAKE_UNITY_BUILD_BATCH_SIZE 32)
  # Every source is then an included file, where GCC takes a type that uses a file-local one for
  # a header's type shared with other files.
  add_compile_options($<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
endif()
if(ZEF_SANITIZE)
  # Some checks stay out, for the build's time: the dynamic type at every member call and downcast
  # ("vptr", a fifth of the checked build's compiling; a wrong downcast then shows only where it
  # reads or writes outside the object), and the fake stack frames that find a local used after its
  # function returned (a smaller share, and off at run time unless asked for). So do the checks of
  # every pointer the address checks already watch: a null or misaligned pointer used, an access
  # past the end of an object of known size, a sum that wraps a pointer (a seventh to a quarter of
  # the compiling). Reading through a null pointer still stops the program with its stack, and a
  # read or write outside an object is still reported where it happens.
  set(ZEF_SANITIZE_FLAGS -fsanitize=address,undefined -fno-sanitize=vptr,null,alignment,object-size,pointer-overflow
      -fsanitize-address-use-after-return=never)
  add_compile_options(${ZEF_SANITIZE_FLAGS} -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  # Programs are linked at a fixed address: a sanitized program holds a relocation for every
  # instrumented global (a million in the game's), which each start would apply and each link
  # write. The tests start a thousand processes, and the build runs its tools hundreds of times.
  add_link_options($<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-no-pie>)
endif()
# The test programs link every layer whole; LLVM's linker does that in half the time of the
# default one. Link-time optimisation (the release build) stays on the compiler's own linker.
find_program(ZEF_LLD ld.lld)
if(ZEF_LLD AND NOT CMAKE_INTERPROCEDURAL_OPTIMIZATION)
  add_link_options(-fuse-ld=lld)
endif()
# ZEF_SYSTEM_HEAP reaches only the heap's entry points (engine/runtime) and the heap's tests: the
# rest of the engine compiles alike either way, so the fuzz build on the engine heap takes its
# objects from the compiler cache the system-heap fuzz build filled.
if(ZEF_SYSTEM_HEAP)
  set(ZEF_SYSTEM_HEAP_DEFINITION ZEF_SYSTEM_HEAP=1)
else()
  set(ZEF_SYSTEM_HEAP_DEFINITION ZEF_SYSTEM_HEAP=0)
endif()

# Engine and game libraries register their classes, units and traversal rows from static
# objects that nothing names, so every program links them whole: a plain static link would
# drop them. zef_link_items(<out-var> items...) wraps the project's libraries for that, higher
# layers first: a library named before one it depends on would be linked (whole) twice.
set(ZEF_LAYER_ORDER zef_test_support brantle_match_driver brantle_net_game brantle_frontend brantle_hud brantle_audio brantle_graphics brantle_ai brantle_camera brantle_flow brantle_rules brantle_weapons brantle_grib brantle_land brantle_net brantle_net_matchmaking brantle_devtools brantle_data zef_resources zef_render zef_sound zef_sound_dsp zef_scene zef_app zef_kernel zef_runtime
    zef_platform)
function(zef_link_items out)
  set(engine)
  set(others)
  foreach(item IN LISTS ARGN)
    if(item MATCHES "^(zef|brantle)_")
      list(APPEND engine "${item}")
    else()
      list(APPEND others "${item}")
    endif()
  endforeach()
  set(items)
  foreach(layer IN LISTS ZEF_LAYER_ORDER)
    if(layer IN_LIST engine)
      list(APPEND items "$<LINK_LIBRARY:WHOLE_ARCHIVE,${layer}>")
      list(REMOVE_ITEM engine "${layer}")
    endif()
  endforeach()
  if(engine)
    message(FATAL_ERROR "zef_link_items: ${engine} not in ZEF_LAYER_ORDER (add new libraries there, highest first)")
  endif()
  set(${out} ${items} ${others} PARENT_SCOPE)
endfunction()

# zef_library(<target> SOURCES ... [DEPS ...] [PUBLIC_DEPS ...])
# One library per source folder; DEPS are exactly the layers the folder may use.
function(zef_library target)
  cmake_parse_arguments(ZL "" "" "SOURCES;DEPS;PUBLIC_DEPS" ${ARGN})
  add_library(${target} STATIC ${ZL_SOURCES})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  zef_link_items(public_deps ${ZL_PUBLIC_DEPS})
  zef_link_items(private_deps ${ZL_DEPS})
  target_link_libraries(${target} PUBLIC ${public_deps} PRIVATE ${private_deps})
endfunction()

# zef_program(<target> SOURCES ... [DEPS ...]): a program of the project.
function(zef_program target)
  cmake_parse_arguments(ZP "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${target} ${ZP_SOURCES})
  # Crash reports and the debug pages name the program's own functions.
  set_target_properties(${target} PROPERTIES ENABLE_EXPORTS ON)
  zef_link_items(deps ${ZP_DEPS})
  target_link_libraries(${target} PRIVATE ${deps})
endfunction()

# zef_cold_code(<target>): code the tests run for moments only (the online and LAN lobbies, the
# front end's menus, the developer services, the build's own tools) is compiled unoptimised in the
# checked build, where the optimiser took two thirds of its compiling, and in a build made to test
# other code (ZEF_COLD_CODE_UNOPTIMISED: the optimised build that plays the match compare). Its
# checks stay; it runs slower, which its tests do not notice.
function(zef_cold_code target)
  if(ZEF_SANITIZE OR ZEF_COLD_CODE_UNOPTIMISED)
    target_compile_options(${target} PRIVATE -O0)
  endif()
endfunction()

# The tests' own code is compiled unoptimised in the checked build, and in an optimised build that
# asks for it (ZEF_TESTS_UNOPTIMISED).
if(ZEF_SANITIZE OR ZEF_TESTS_UNOPTIMISED)
  set(ZEF_TEST_CODE_UNOPTIMISED ON)
else()
  set(ZEF_TEST_CODE_UNOPTIMISED OFF)
endif()

# The compile settings every test source shares, the precompiled test framework header's too
# (the compiler uses a precompiled header only where the settings match).
function(zef_test_compile_settings target)
  # _REENTRANT too: the programs that use SDL get it from SDL's flags, and a precompiled header
  # serves only programs whose definitions match its own.
  target_compile_definitions(${target} PRIVATE ZEF_SOURCE_DIR="${PROJECT_SOURCE_DIR}" _REENTRANT)
  # The tests' own code is built without optimisation: its assertion macros cost the optimiser a
  # third of the build, and the code under test keeps the build's level. Nor does it carry debug
  # information: a report names the tests' functions by their symbols, and the lines it shows are
  # those of the code under test.
  if(ZEF_TEST_CODE_UNOPTIMISED)
    target_compile_options(${target} PRIVATE -O0 -g0)
  endif()
  # In the checked build it keeps the address checks but not the undefined-behaviour checks, which
  # are for the code under test: unoptimised, they put a check on every sum and call of the tests'
  # own code, a third of the time the tests take to compile. The checks of its own locals' scopes
  # are left out too; with the debug information they took a fifth of that time.
  if(ZEF_SANITIZE)
    target_compile_options(${target} PRIVATE -fno-sanitize=undefined -fno-sanitize-address-use-after-scope)
  endif()
  # A header that cannot be used is said, not silently parsed again.
  target_compile_options(${target} PRIVATE -Winvalid-pch)
endfunction()

# zef_test_optimised_sources(<target> <source>...): test sources that compute long reference results
# of their own (dense walks, brute-force searches) keep the build's optimisation where the tests' own
# code is unoptimised; unoptimised they took most of the tests' time. They are compiled apart,
# without the framework's precompiled header, which is made unoptimised.
function(zef_test_optimised_sources target)
  if(NOT ZEF_TEST_CODE_UNOPTIMISED)
    return()
  endif()
  string(TOUPPER "${CMAKE_BUILD_TYPE}" build_type)
  string(REGEX MATCH "-O[0-3sz]" level "${CMAKE_CXX_FLAGS_${build_type}}")
  if(NOT level)
    set(level -O1)
  endif()
  set_source_files_properties(${ARGN} TARGET_DIRECTORY ${target} PROPERTIES COMPILE_OPTIONS ${level}
    SKIP_PRECOMPILE_HEADERS ON SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

# Reading the test framework's header costs more than most test files themselves (about 3 s of
# the 4 s a small test file takes): it is read once, into one header precompiled for every test
# program.
function(zef_test_framework_header)
  add_library(zef_test_framework_header OBJECT ${PROJECT_SOURCE_DIR}/tests/support/TestFrameworkHeader.cpp)
  target_link_libraries(zef_test_framework_header PRIVATE GTest::gtest)
  zef_test_compile_settings(zef_test_framework_header)
  target_precompile_headers(zef_test_framework_header PRIVATE <gtest/gtest.h>)
  # Clang stamps the header with the time it was made unless told not to, and the compiler cache
  # then misses every test source after the header is made again (a new clone, a clean build).
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    target_compile_options(zef_test_framework_header PRIVATE "SHELL:-Xclang -fno-pch-timestamp")
  endif()
endfunction()

# zef_test(<target> SOURCES ... [DEPS ...] [GL] [X11])
# One test program per tests/ folder. GL marks programs that open a window or GL context:
# they run on SDL's off-screen driver and without leak detection (Mesa leaks at exit).
# X11 marks programs that put windows on the shared X display: they never run at the same
# time as each other, since one's window would take the keyboard focus from another's.
# SUITES_APART marks programs whose suites leave state behind for each other: a whole run still
# gives each suite a process of its own (see ZefTestSuites.cmake).
function(zef_test target)
  cmake_parse_arguments(ZT "GL;X11;SUITES_APART" "" "SOURCES;DEPS" ${ARGN})
  set(sources ${ZT_SOURCES} ${PROJECT_SOURCE_DIR}/tests/support/SdlLeakSuppressions.cpp)
  if(ZT_GL)
    list(APPEND sources ${PROJECT_SOURCE_DIR}/tests/support/GlTestEnvironment.cpp)
  endif()
  add_executable(${target} ${sources})
  zef_link_items(deps ${ZT_DEPS})
  target_link_libraries(${target} PRIVATE ${deps} GTest::gtest GTest::gmock GTest::gtest_main)
  zef_test_compile_settings(${target})
  target_precompile_headers(${target} REUSE_FROM zef_test_framework_header)
  # Sound goes to SDL's dummy driver and OpenAL's null output, never to the machine's sound card.
  # Whatever a test writes for the user (the log, saves, caches) goes to a folder of the build, one
  # for each test (see ZefTestSuites.cmake).
  set(properties "ENVIRONMENT_MODIFICATION [==[SDL_AUDIODRIVER=set:dummy\\;ALSOFT_DRIVERS=set:null]==]")
  set(launcher "")
  if(ZT_X11)
    string(APPEND properties " RESOURCE_LOCK x11_display")
    # Without a display of CTest's own the program gets a virtual one rather than skipping.
    set(launcher "${PROJECT_SOURCE_DIR}/tests/support/run_with_x.sh")
  endif()
  # CTest runs one process per test suite (see ZefTestSuites.cmake), listed from the built program
  # when the tests run, so the suites a program holds need no configure step.
  set(suites_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
  file(GENERATE OUTPUT "${suites_file}" CONTENT
"set(ZEF_TEST_PROGRAM [==[$<TARGET_FILE:${target}>]==])
set(ZEF_TEST_NAME [==[${target}]==])
set(ZEF_TEST_SUITES_APART ${ZT_SUITES_APART})
set(ZEF_TEST_LIST [==[${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.txt]==])
set(ZEF_TEST_WORKDIR [==[${CMAKE_CURRENT_BINARY_DIR}]==])
set(ZEF_TEST_PROPERTIES ${properties})
set(ZEF_TEST_USER_ROOT [==[${CMAKE_BINARY_DIR}/user_files]==])
set(ZEF_TEST_LAUNCHER [==[${launcher}]==])
set(ZEF_CMAKE_COMMAND [==[${CMAKE_COMMAND}]==])
set(ZEF_TEST_LIST_SCRIPT [==[${PROJECT_SOURCE_DIR}/cmake/ZefTestList.cmake]==])
include([==[${PROJECT_SOURCE_DIR}/cmake/ZefTestSuites.cmake]==])
")
  # The build lists the suites as soon as the program is linked, programs side by side, instead of
  # CTest listing them all one after another before the first test starts.
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DZEF_TEST_PROGRAM=$<TARGET_FILE:${target}>
      -DZEF_TEST_LIST=${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.txt -DZEF_TEST_WORKDIR=${CMAKE_CURRENT_BINARY_DIR}
      -P ${PROJECT_SOURCE_DIR}/cmake/ZefTestList.cmake
    VERBATIM)
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${suites_file}")
endfunction()

# zef_bench(<target> SOURCES ... [DEPS ...]): a Google Benchmark program (not part of CTest).
function(zef_bench target)
  cmake_parse_arguments(ZB "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${target} ${ZB_SOURCES})
  zef_link_items(deps ${ZB_DEPS})
  target_link_libraries(${target} PRIVATE ${deps} benchmark::benchmark benchmark::benchmark_main)
endfunction()
