vendule_test(platform DEPS platform_sys)
vendule_test(gfx      DEPS platform_gfx)
vendule_test(ui       DEPS platform_host platform_hostgtk)
vendule_test(richtext DEPS platform_richtext platform_hostgtk)
vendule_test(common   DEPS common platform_host)
# The title tests load whole titles: with the test and action nodes above the model.
vendule_test(model    DEPS model actions platform_host platform_hostgtk)
vendule_test(objects  DEPS objects actions)
vendule_test(actions  DEPS actions platform_host)
vendule_test(media    DEPS media platform_host)
vendule_test(mediaplayer DEPS platform_mediaplayer platform_host)
vendule_test(runtime  DEPS runtime)
vendule_test(shell    DEPS shell)
vendule_test(sender   DEPS sender)

# GCC 12 with optimisation takes the record bytes the action tests build (a
# std::vector grown by push_back, then by an insert of a range) for writes past
# the vector's old block, and -Wstringop-overflow and -Warray-bounds fail the
# Release build on writes that do not happen. For GCC 12 only.
if(TARGET test_actions AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
   AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(test_actions PRIVATE -Wno-stringop-overflow -Wno-array-bounds)
endif()

# Writes the protected fixture titles; built on request, run by hand.
add_executable(make_protected_titles EXCLUDE_FROM_ALL tests/fixtures/titles/MakeProtectedTitles.cpp)
target_link_libraries(make_protected_titles PRIVATE common)
vendule_test(net      DEPS platform_net platform_host platform_hostgtk)

# The sender's end-to-end tests start the program itself.
if(TARGET test_sender)
  target_compile_definitions(test_sender PRIVATE VENDULE_SENDER_PROGRAM="$<TARGET_FILE:ResultSender>")
  add_dependencies(test_sender ResultSender)
endif()
if(TARGET test_sender)
  target_link_libraries(test_sender PRIVATE platform_hostgtk)
endif()
# The viewer's end-to-end tests start the program itself.
if(TARGET test_shell)
  target_compile_definitions(test_shell PRIVATE VENDULE_VIEWER_PROGRAM="$<TARGET_FILE:VenduleViewer>"
                                                VENDULE_SAMPLES="${CMAKE_SOURCE_DIR}/samples")
  add_dependencies(test_shell VenduleViewer)
  target_link_libraries(test_shell PRIVATE platform_hostgtk)
endif()

# The window-system tests drive real input through the shared X display: run
# them alone, so that no other suite's window lies under their clicks.
if(TARGET test_ui)
  set_tests_properties(ui PROPERTIES RUN_SERIAL TRUE)
endif()

# Suites that map windows on the shared display take turns with one another:
# without a window manager the keyboard goes to the window under the pointer
# or to a dialog that takes it, so one suite's window would catch the keys
# another suite types into its own (a dialog then waits for keys that never come).
foreach(suite shell net sender richtext)
  if(TARGET test_${suite})
    set_tests_properties(${suite} PROPERTIES RESOURCE_LOCK display)
  endif()
endforeach()

# The viewer's tests instantiated as "Managers" start a window manager on the
# shared display: they run alone, as an entry of their own.
if(TARGET test_shell)
  set_property(TEST shell APPEND PROPERTY ENVIRONMENT "GTEST_FILTER=-Managers/*")
  # One entry for each case of the display, so that each stays well within
  # the time limit of one entry on a small machine.
  foreach(manager none openbox)
    add_test(NAME shell_managers_${manager} COMMAND test_shell --gtest_brief=1 --gtest_filter=Managers/*/${manager}*)
    set_tests_properties(shell_managers_${manager} PROPERTIES RUN_SERIAL TRUE
                         ENVIRONMENT "VENDULE_TEST=1;VENDULE_AUDIO_OUTPUT=null")
  endforeach()
endif()

# So do the sender's.
if(TARGET test_sender)
  set_property(TEST sender APPEND PROPERTY ENVIRONMENT "GTEST_FILTER=-Managers/*")
  add_test(NAME sender_managers COMMAND test_sender --gtest_brief=1 --gtest_filter=Managers/*)
  set_tests_properties(sender_managers PROPERTIES RUN_SERIAL TRUE ENVIRONMENT "VENDULE_TEST=1;VENDULE_AUDIO_OUTPUT=null")
endif()

# No library includes a header of a library above its own.
add_test(NAME layers COMMAND ${CMAKE_COMMAND} -DSRC=${CMAKE_SOURCE_DIR}/src -P ${CMAKE_SOURCE_DIR}/tests/layers/CheckLayers.cmake)
# The check above rejects upward includes in every spelling and passes a clean tree.
add_test(NAME layers_check COMMAND ${CMAKE_COMMAND} -DWORK=${CMAKE_BINARY_DIR}/layers_check
         -P ${CMAKE_SOURCE_DIR}/tests/layers/CheckLayersTest.cmake)

# Every function declared in src/ is used, or listed with the reason it stays
# (scripts/uncalled-allowed.txt); the second entry checks that check.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME uncalled COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/uncalled.py)
add_test(NAME uncalled_check COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/uncalled/UncalledCheckTest.py)

# Every fuzz corpus replayed through its harness (cmake/Fuzz.cmake).
vendule_fuzz_replay()
