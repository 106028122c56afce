# Helpers that every folder's CMakeLists.txt uses, so that adding a module touches only its folder.
#
#   vq_engine_module(<name> [DEPS ...])   engine/<name>  -> static library vq_engine_<name>
#   vq_module(<name> [HEADLESS] [DEPS ...]) src/<name>   -> static library vq_<name>
#   vq_tests(<area> [GL] [TIMEOUT s] [LIBS ...])
#                                         tests/<area>   -> executable vq_tests_<area>, in CTest
#   vq_thread_tests(<name> SOURCES ...)   -> executable vq_tests_<name> under ThreadSanitizer
#   vq_bench(<area> [LIBS ...])           bench/<area>   -> executable vq_bench_<area>
#   vq_pass_asset_root()                  the repository as asset root of the folder's add_test
#
# Sources are all .cpp files below the calling folder. Includes are rooted at the project
# ("engine/ecs/world.hpp") and at src/ ("maps/map_def.hpp").

function(_vq_library target)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(sources)
    add_library(${target} STATIC ${sources})
    set(scope PUBLIC)
  else()
    add_library(${target} INTERFACE)
    set(scope INTERFACE)
  endif()
  target_include_directories(${target} ${scope} ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/src)
  set(${target}_scope ${scope} PARENT_SCOPE)
endfunction()

function(vq_engine_module name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  _vq_library(vq_engine_${name})
  target_link_libraries(vq_engine_${name} ${vq_engine_${name}_scope} ${ARG_DEPS})
  set_property(GLOBAL APPEND PROPERTY VQ_ENGINE_MODULES vq_engine_${name})
endfunction()

function(vq_module name)
  cmake_parse_arguments(ARG "HEADLESS" "" "DEPS" ${ARGN})
  _vq_library(vq_${name})
  target_link_libraries(vq_${name} ${vq_${name}_scope} ${ARG_DEPS})
  if(ARG_HEADLESS)
    set_property(GLOBAL APPEND PROPERTY VQ_CORE_MODULES vq_${name})
  else()
    set_property(GLOBAL APPEND PROPERTY VQ_GAME_MODULES vq_${name})
  endif()
endfunction()

# Seconds a single test may run before CTest stops it: a hung socket or thread must fail the
# run soon, not after CTest's default of 25 minutes. Areas that play whole matches ask for more.
set(VQ_TEST_TIMEOUT 120)
set(VQ_GL_TEST_TIMEOUT 600)

# Registers the GoogleTest cases of a test program with CTest, each with the area's labels,
# environment and time-out. Every test gets the repository as its asset root, as scripts/run.sh
# gives it to the game: the search from the executable finds the fonts only in a build folder
# inside the repository.
function(_vq_register_tests target prefix labels env timeout)
  list(APPEND env "VANTORQUEL_MANIFEST_DIR=${PROJECT_SOURCE_DIR}")
  # gtest_discover_tests spreads list-valued properties over its argument list, so that only
  # the first label and the first variable would arrive. Set the properties after discovery
  # instead, from a file that ctest reads after the list of discovered tests.
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       TEST_PREFIX "${prefix}" TEST_LIST ${target}_TESTS)
  set(props_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_properties.cmake)
  file(WRITE ${props_file}
       "foreach(t IN LISTS ${target}_TESTS)\n"
       "  set_tests_properties(\"\${t}\" PROPERTIES LABELS \"${labels}\" ENVIRONMENT \"${env}\"\n"
       "                      TIMEOUT ${timeout})\n"
       "endforeach()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${props_file})
  add_dependencies(vq_all_tests ${target})
endfunction()

function(vq_tests area)
  cmake_parse_arguments(ARG "GL" "TIMEOUT" "LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(vq_tests_${area} ${sources})
  target_link_libraries(vq_tests_${area} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(vq_tests_${area} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(vq_tests_${area} PRIVATE VQ_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                             VQ_BINARY_DIR="${PROJECT_BINARY_DIR}")
  # Tests talk to loopback only: a game built whole would otherwise reach the game's own web
  # server with its start-up update check and the lobby chat. Nothing listens on port 1, and
  # tests with a server of their own set the variable themselves.
  set(env "VQ_SOURCE_DIR=${PROJECT_SOURCE_DIR}" "VANTORQUEL_SERVER=http://127.0.0.1:1")
  set(labels ${area})
  if(ARG_GL)
    # Mesa's software renderer behind SDL's offscreen driver; Mesa keeps some allocations for
    # the life of the process, which is no leak of ours.
    list(APPEND env "SDL_VIDEODRIVER=offscreen" "LIBGL_ALWAYS_SOFTWARE=1"
         "ASAN_OPTIONS=detect_leaks=0")
    list(APPEND labels gl)
  endif()
  if(NOT ARG_TIMEOUT AND ARG_GL)
    # A software-drawn frame takes seconds when the screenshot suite's games share the machine.
    set(ARG_TIMEOUT ${VQ_GL_TEST_TIMEOUT})
  elseif(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT ${VQ_TEST_TIMEOUT})
  endif()
  _vq_register_tests(vq_tests_${area} "" "${labels}" "${env}" ${ARG_TIMEOUT})
endfunction()

# Code whose faults only show as data races is tested once more under ThreadSanitizer, in the
# sanitizer builds. ThreadSanitizer cannot share a program with AddressSanitizer, so such a
# program compiles the few sources it tests itself, with flags of its own; it carries the label
# of the area whose folder calls it.
function(vq_thread_tests name)
  cmake_parse_arguments(ARG "" "" "SOURCES" ${ARGN})
  if(NOT VQ_SANITIZE)
    return()
  endif()
  add_executable(vq_tests_${name} ${ARG_SOURCES})
  set_target_properties(vq_tests_${name} PROPERTIES
    COMPILE_OPTIONS "-Wall;-Wextra;-ffp-contract=off;-fno-fast-math;-fsanitize=thread"
    LINK_OPTIONS "-fsanitize=thread")
  target_link_libraries(vq_tests_${name} PRIVATE GTest::gtest GTest::gtest_main)
  target_include_directories(vq_tests_${name} PRIVATE ${PROJECT_SOURCE_DIR}
                             ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  get_filename_component(area ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  _vq_register_tests(vq_tests_${name} "${name}/" "${area}" "TSAN_OPTIONS=halt_on_error=1"
                     ${VQ_TEST_TIMEOUT})
endfunction()

function(vq_bench area)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(vq_bench_${area} ${sources})
  target_link_libraries(vq_bench_${area} PRIVATE ${ARG_LIBS} benchmark::benchmark
                        benchmark::benchmark_main)
  target_compile_definitions(vq_bench_${area} PRIVATE VQ_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  add_dependencies(vq_bench vq_bench_${area})
endfunction()

add_custom_target(vq_all_tests)
add_custom_target(vq_bench)

# Gives the checks that a folder registers with add_test (scripts and test programs that CTest
# runs directly) the repository as their asset root, as every GoogleTest case gets it: they
# start programs of the build, which find no fonts from a build folder outside the repository.
# Called at the end of each such folder's CMakeLists.txt, after its last add_test.
function(vq_pass_asset_root)
  get_property(tests DIRECTORY PROPERTY TESTS)
  foreach(t IN LISTS tests)
    set_property(TEST ${t} APPEND PROPERTY ENVIRONMENT
                 "VANTORQUEL_MANIFEST_DIR=${PROJECT_SOURCE_DIR}")
  endforeach()
endfunction()

function(vq_finish_aggregates)
  get_property(core GLOBAL PROPERTY VQ_CORE_MODULES)
  get_property(game GLOBAL PROPERTY VQ_GAME_MODULES)
  get_property(engine GLOBAL PROPERTY VQ_ENGINE_MODULES)
  add_library(vq_core INTERFACE)
  target_link_libraries(vq_core INTERFACE ${core})
  add_library(vq_engine INTERFACE)
  target_link_libraries(vq_engine INTERFACE ${engine})
  add_library(vq_game INTERFACE)
  target_link_libraries(vq_game INTERFACE ${game})
endfunction()
