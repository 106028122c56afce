# Helpers that every folder's CMakeLists.txt uses, so that adding a module touches only its folder.
#
#   vq_engine_module(<name> [DEPS ...])   engine/<name>  -> static library vq_engine_<name>
#   vq_module(<name> [HEADLESS] [DEPS ...]) src/<name>   -> static library vq_<name>
#   vq_tests(<area> [GL] [LIBS ...])      tests/<area>   -> executable vq_tests_<area>, in CTest
#   vq_bench(<area> [LIBS ...])           bench/<area>   -> executable vq_bench_<area>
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

function(vq_tests area)
  cmake_parse_arguments(ARG "GL" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(vq_tests_${area} ${sources})
  target_link_libraries(vq_tests_${area} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(vq_tests_${area} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(vq_tests_${area} PRIVATE VQ_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                             VQ_BINARY_DIR="${PROJECT_BINARY_DIR}")
  set(env "VQ_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
  set(labels ${area})
  if(ARG_GL)
    # Mesa's software renderer behind SDL's offscreen driver; Mesa keeps some allocations for
    # the life of the process, which is no leak of ours.
    list(APPEND env "SDL_VIDEODRIVER=offscreen" "LIBGL_ALWAYS_SOFTWARE=1"
         "ASAN_OPTIONS=detect_leaks=0")
    list(APPEND labels gl)
  endif()
  # gtest_discover_tests spreads list-valued properties over its argument list, so that only
  # the first label and the first variable would arrive. Set both after discovery instead,
  # from a file that ctest reads after the list of discovered tests.
  gtest_discover_tests(vq_tests_${area} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       TEST_LIST vq_tests_${area}_TESTS)
  set(props_file ${CMAKE_CURRENT_BINARY_DIR}/vq_tests_${area}_properties.cmake)
  file(WRITE ${props_file}
       "foreach(t IN LISTS vq_tests_${area}_TESTS)\n"
       "  set_tests_properties(\"\${t}\" PROPERTIES LABELS \"${labels}\" ENVIRONMENT \"${env}\")\n"
       "endforeach()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${props_file})
  add_dependencies(vq_all_tests vq_tests_${area})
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
