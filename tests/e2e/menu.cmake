# Boot, lobby browser and network game start, through the real executable.
set(menu_e2e ${CMAKE_CURRENT_SOURCE_DIR}/menu)
add_test(NAME e2e.menu_host_lobby
         COMMAND garupa --headless --script ${menu_e2e}/host_lobby.txt
                 --prefs ${CMAKE_CURRENT_BINARY_DIR}/menu_host_lobby.prefs.json)
add_test(NAME e2e.menu_single_player
         COMMAND garupa --headless --single-player --script ${menu_e2e}/single_player.txt
                 --prefs ${CMAKE_CURRENT_BINARY_DIR}/menu_single_player.prefs.json)
find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND AND TARGET garupa-services)
  add_test(NAME e2e.menu_lobby_two_players
           COMMAND ${Python3_EXECUTABLE} ${menu_e2e}/lobby_two_players.py $<TARGET_FILE:garupa>
                   $<TARGET_FILE:garupa-services> ${CMAKE_CURRENT_BINARY_DIR}/menu_lobby)
  set_tests_properties(e2e.menu_lobby_two_players PROPERTIES PASS_REGULAR_EXPRESSION "^PASSED|\nPASSED")
endif()
set_tests_properties(e2e.menu_host_lobby e2e.menu_single_player PROPERTIES LABELS e2e TIMEOUT 120)
if(TEST e2e.menu_lobby_two_players)
  set_tests_properties(e2e.menu_lobby_two_players PROPERTIES LABELS e2e TIMEOUT 150)
endif()
