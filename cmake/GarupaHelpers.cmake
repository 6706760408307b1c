# garupa_module(NAME DIR DEPS...) : one static library per module from every .cpp under DIR.
function(garupa_module name dir)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARGN})
endfunction()

# garupa_tests(LABEL DIR LIBS...) : one test executable from every .cpp under DIR; each
# test case becomes a CTest test carrying LABEL.
function(garupa_tests label dir)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  set(exe test_${label})
  add_executable(${exe} ${srcs})
  target_link_libraries(${exe} PRIVATE ${ARGN} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${exe} PRIVATE GARUPA_CONTENT_DIR="${GARUPA_CONTENT_DIR}"
                                            GARUPA_BINARY_DIR="${CMAKE_BINARY_DIR}")
  gtest_discover_tests(${exe} PROPERTIES LABELS ${label} DISCOVERY_TIMEOUT 60)
endfunction()

# garupa_bench(MODULE SRC LIBS...) : bench/bench_<module>
function(garupa_bench module src)
  set(exe bench_${module})
  add_executable(${exe} ${src})
  target_link_libraries(${exe} PRIVATE ${ARGN} benchmark::benchmark)
  target_compile_definitions(${exe} PRIVATE GARUPA_CONTENT_DIR="${GARUPA_CONTENT_DIR}")
  set_target_properties(${exe} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()
