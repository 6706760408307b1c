# Screenshots of the real executable in a window under Xvfb with Mesa's software OpenGL: each
# checks the PNG's size and that it is not a single colour. Skipped without xvfb-run, except in CI
# (CI=true), where a test stands in for them and fails.
find_program(GARUPA_XVFB_RUN xvfb-run)
if(NOT GARUPA_XVFB_RUN)
  message(STATUS "xvfb-run not found: no screenshot tests")
  if("$ENV{CI}" AND NOT "$ENV{CI}" STREQUAL "false")
    add_test(NAME e2e.screenshots_need_xvfb
             COMMAND sh -c "echo 'xvfb-run not found: the screenshot tests cannot run (install xvfb)'; exit 1")
    set_tests_properties(e2e.screenshots_need_xvfb PROPERTIES LABELS e2e)
  endif()
  return()
endif()
find_package(PkgConfig REQUIRED)
pkg_check_modules(STB_E2E REQUIRED IMPORTED_TARGET stb)
add_executable(garupa_pngcheck ${CMAKE_CURRENT_LIST_DIR}/pngcheck.cpp)
target_link_libraries(garupa_pngcheck PRIVATE PkgConfig::STB_E2E)

set(shot_dir ${CMAKE_CURRENT_BINARY_DIR}/screenshots)
file(MAKE_DIRECTORY ${shot_dir})
set(shot_env "SDL_AUDIODRIVER=dummy;LIBGL_ALWAYS_SOFTWARE=1;LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_LIST_DIR}/lsan.supp")
if(GARUPA_SANITIZE)
  # Mesa's software GL driver and libdbus keep allocations past exit that leak checking cannot
  # attribute (unsymbolised, unloaded module); the rest of ASan/UBSan still runs.
  list(APPEND shot_env "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1")
endif()
set(xvfb "${GARUPA_XVFB_RUN} -a -s '-screen 0 1280x720x24'")

foreach(scene boot menus gameplay)
  add_test(NAME e2e.screenshot_${scene}
           COMMAND sh -c "${xvfb} \"$0\" --scene ${scene} --seconds 1 --screenshot ${scene}.png --prefs ${scene}.prefs.json && \"$1\" ${scene}.png 1280 720"
                   $<TARGET_FILE:garupa> $<TARGET_FILE:garupa_pngcheck>
           WORKING_DIRECTORY ${shot_dir})
  set_tests_properties(e2e.screenshot_${scene} PROPERTIES LABELS e2e TIMEOUT 120 ENVIRONMENT "${shot_env}")
endforeach()

# The bike test scene seen as a player: its ground, slope, ramp and wall fill the lower half of the
# frame, and the labelled buttons draw over it.
add_test(NAME e2e.screenshot_bike_test
         COMMAND sh -c "${xvfb} \"$0\" --scene bike_test --seconds 2 --screenshot bike_test.png --prefs bike_test.prefs.json && \"$1\" bike_test.png 1280 720 0.4"
                 $<TARGET_FILE:garupa> $<TARGET_FILE:garupa_pngcheck>
         WORKING_DIRECTORY ${shot_dir})
set_tests_properties(e2e.screenshot_bike_test PROPERTIES LABELS e2e TIMEOUT 120 ENVIRONMENT "${shot_env}")

# The script action writes the frame through the session's window.
add_test(NAME e2e.screenshot_script
         COMMAND sh -c "${xvfb} \"$0\" --scene menus --script ${CMAKE_CURRENT_LIST_DIR}/screens/menus.txt --prefs script.prefs.json && \"$1\" menus_script.png 1280 720"
                 $<TARGET_FILE:garupa> $<TARGET_FILE:garupa_pngcheck>
         WORKING_DIRECTORY ${shot_dir})
set_tests_properties(e2e.screenshot_script PROPERTIES LABELS e2e TIMEOUT 120 ENVIRONMENT "${shot_env}")

# The on-foot player in the town, in its shirt colour (a magenta the town has nowhere).
add_test(NAME e2e.screenshot_character
         COMMAND sh -c "${xvfb} \"$0\" --single-player --seconds 3 --screenshot character.png --prefs character.prefs.json && \"$1\" character.png 1280 720 --find 217 26 191"
                 $<TARGET_FILE:garupa> $<TARGET_FILE:garupa_pngcheck>
         WORKING_DIRECTORY ${shot_dir})
set_tests_properties(e2e.screenshot_character PROPERTIES LABELS e2e TIMEOUT 120 ENVIRONMENT "${shot_env}")

# A drift on the car test scene's pad: the followed car and its skid marks drawn.
add_test(NAME e2e.screenshot_car
         COMMAND sh -c "${xvfb} \"$0\" --scene car_test --script ${CMAKE_CURRENT_LIST_DIR}/screens/car_drift.txt --prefs car.prefs.json && \"$1\" car_drift.png 1280 720"
                 $<TARGET_FILE:garupa> $<TARGET_FILE:garupa_pngcheck>
         WORKING_DIRECTORY ${shot_dir})
set_tests_properties(e2e.screenshot_car PROPERTIES LABELS e2e TIMEOUT 120 ENVIRONMENT "${shot_env}")

# A ride and a hard stop on the bike test scene: the chase camera shows the bike and its rider
# (the rider's blue shirt in the middle of the frame).
add_test(NAME e2e.screenshot_bike
         COMMAND sh -c "${xvfb} \"$0\" --scene bike_test --script ${CMAKE_CURRENT_LIST_DIR}/screens/bike_brake.txt --prefs bike.prefs.json && \"$1\" bike_brake.png 1280 720 0.4 --find 38 115 217"
                 $<TARGET_FILE:garupa> $<TARGET_FILE:garupa_pngcheck>
         WORKING_DIRECTORY ${shot_dir})
set_tests_properties(e2e.screenshot_bike PROPERTIES LABELS e2e TIMEOUT 120 ENVIRONMENT "${shot_env}")

# Three players chat, show names and an emote; the third one's window is checked for the lobby
# panel's and the name plates' colours.
if(Python3_Interpreter_FOUND AND TARGET garupa-services)
  add_test(NAME e2e.chat_three_players
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/menu/chat_three_players.py $<TARGET_FILE:garupa>
                   $<TARGET_FILE:garupa-services> $<TARGET_FILE:garupa_pngcheck> ${CMAKE_CURRENT_BINARY_DIR}/chat_three)
  set_tests_properties(e2e.chat_three_players PROPERTIES LABELS e2e TIMEOUT 180 ENVIRONMENT "${shot_env}"
                       PASS_REGULAR_EXPRESSION "^PASSED|\nPASSED")
endif()
