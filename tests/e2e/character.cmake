# The on-foot character across two real processes (host and client on one services daemon).
if(Python3_Interpreter_FOUND AND TARGET garupa-services)
  add_test(NAME e2e.character_two_players
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/menu/character_two_players.py
                   $<TARGET_FILE:garupa> $<TARGET_FILE:garupa-services> ${CMAKE_CURRENT_BINARY_DIR}/character_two)
  set_tests_properties(e2e.character_two_players PROPERTIES LABELS e2e TIMEOUT 150
                       PASS_REGULAR_EXPRESSION "^PASSED|\nPASSED")
endif()
