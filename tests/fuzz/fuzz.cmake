# Fuzz targets. Each harness defines LLVMFuzzerTestOneInput and has a seed corpus in
# corpus/<name>/.
#
# Normal build (any compiler): fuzz_<name> replays its corpus (every file and every prefix of
# it) as the CTest test fuzz_<name>, label "fuzz".
#
# Fuzz build (clang, libFuzzer): the libraries the harnesses link are compiled with the fuzzer's
# coverage instrumentation as well, so coverage grows inside the code under test:
#   cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DGARUPA_FUZZ=ON -DGARUPA_SANITIZE=ON
#   cmake --build build-fuzz -j4 --target fuzzers
#   ./build-fuzz/fuzz/fuzz_wav -max_total_time=60 tests/fuzz/corpus/wav
# scripts/fuzz.sh does all of this for every target.

option(GARUPA_FUZZ "libFuzzer targets with coverage-instrumented libraries (clang)" OFF)
set(GARUPA_FUZZ_CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus)

if(GARUPA_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "GARUPA_FUZZ needs clang (libFuzzer)")
  endif()
  if(NOT GARUPA_SANITIZE)
    message(FATAL_ERROR "GARUPA_FUZZ needs GARUPA_SANITIZE=ON (findings are sanitizer reports)")
  endif()
  foreach(lib garupa_engine garupa_physics garupa_net garupa_services garupa_game)
    if(TARGET ${lib})
      target_compile_options(${lib} PRIVATE -fsanitize=fuzzer-no-link)
    endif()
  endforeach()
  # clang 14 fails on coverage of some coroutine frames ("Cannot represent a difference across
  # sections"); these files go uninstrumented in the fuzz build.
  set_source_files_properties(${PROJECT_SOURCE_DIR}/game/menu/NetworkGameStart.cpp
                              TARGET_DIRECTORY garupa_game PROPERTIES COMPILE_OPTIONS -fno-sanitize=fuzzer-no-link)
endif()

add_custom_target(fuzzers)

# garupa_fuzz(NAME SOURCE LIBS...)
function(garupa_fuzz name src)
  foreach(lib ${ARGN})
    if(NOT TARGET ${lib})
      return()
    endif()
  endforeach()
  set(exe fuzz_${name})
  set(corpus ${GARUPA_FUZZ_CORPUS}/${name})
  if(GARUPA_FUZZ)
    add_executable(${exe} ${src})
    target_compile_options(${exe} PRIVATE -fsanitize=fuzzer)
    target_link_options(${exe} PRIVATE -fsanitize=fuzzer)
    add_test(NAME ${exe} COMMAND ${exe} -runs=0 ${corpus})
  else()
    add_executable(${exe} ${src} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/Replay.cpp)
    add_test(NAME ${exe} COMMAND ${exe} ${corpus})
  endif()
  target_link_libraries(${exe} PRIVATE ${ARGN})
  target_include_directories(${exe} PRIVATE ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
  set_target_properties(${exe} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  set_tests_properties(${exe} PROPERTIES LABELS fuzz TIMEOUT 120)
  add_dependencies(fuzzers ${exe})
endfunction()

set(here ${CMAKE_CURRENT_LIST_DIR})
garupa_fuzz(transform_pkt ${here}/transform_pkt_fuzz.cpp garupa_game)
garupa_fuzz(net_framing ${here}/net_framing_fuzz.cpp garupa_net)
garupa_fuzz(session_server ${here}/session_server_fuzz.cpp garupa_net)
garupa_fuzz(session_client ${here}/session_client_fuzz.cpp garupa_net)
garupa_fuzz(relay_frame ${here}/relay_frame_fuzz.cpp garupa_services)
garupa_fuzz(service_requests ${here}/service_requests_fuzz.cpp garupa_services)
garupa_fuzz(scene_json ${here}/scene_json_fuzz.cpp garupa_engine)
garupa_fuzz(prefs ${here}/prefs_fuzz.cpp garupa_engine)
garupa_fuzz(wav ${here}/wav_fuzz.cpp garupa_engine)
garupa_fuzz(chat_message ${here}/chat_message_fuzz.cpp garupa_game)
garupa_fuzz(combat_calls ${here}/combat_calls_fuzz.cpp garupa_game garupa_platform)
if(TARGET fuzz_combat_calls)
  target_compile_definitions(fuzz_combat_calls PRIVATE GARUPA_CONTENT_DIR="${GARUPA_CONTENT_DIR}")
endif()

# Writes the session targets' seed scripts from real sessions (run by hand after a protocol
# change): fuzz_session_seeds tests/fuzz/corpus
if(TARGET garupa_net)
  add_executable(fuzz_session_seeds EXCLUDE_FROM_ALL ${here}/make_session_seeds.cpp)
  target_link_libraries(fuzz_session_seeds PRIVATE garupa_net)
  set_target_properties(fuzz_session_seeds PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
endif()
