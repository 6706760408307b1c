# libFuzzer target of the transform packet decoder (clang only). Include from tests/CMakeLists.txt:
#   include(${CMAKE_CURRENT_SOURCE_DIR}/game/menu/fuzz.cmake)
# Run: ./build/fuzz_transform_pkt tests/game/menu/transform_pkt_corpus
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang" AND TARGET garupa_game)
  add_executable(fuzz_transform_pkt ${CMAKE_CURRENT_LIST_DIR}/transform_pkt_fuzz.cpp)
  target_compile_definitions(fuzz_transform_pkt PRIVATE GARUPA_FUZZER)
  target_compile_options(fuzz_transform_pkt PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(fuzz_transform_pkt PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(fuzz_transform_pkt PRIVATE garupa_game)
  set_target_properties(fuzz_transform_pkt PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
endif()
