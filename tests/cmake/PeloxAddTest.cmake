# pelox_add_test(<name> SOURCES <file>... [LIBS <target>...] [DEFINITIONS <def>...]
#                [DEPENDS <target>...] [QT | QTTEST | OWN_MAIN] [OFFSCREEN] [TIMEOUT <seconds>]
#                [PREFIX <prefix>])
#
# Adds the test program <name> and registers its tests with CTest.
#   (default)  a GoogleTest program on gtest_main; each test is found and run as its own CTest.
#   QT         a GoogleTest program whose main starts a QApplication first (QtGTestMain.cpp).
#   OWN_MAIN   a GoogleTest program that brings its own main.
#   QTTEST     a QtTest program run as one CTest named <name>, moc run on it; 180 s unless TIMEOUT.
# OFFSCREEN runs it on Qt's offscreen platform; a QtTest program also gets the suppressions of
# the leaks inside the font and platform libraries Qt loads (theirs, not ours) under the
# sanitizers. PREFIX goes before each GoogleTest name.
function(pelox_add_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "QT;QTTEST;OWN_MAIN;OFFSCREEN" "TIMEOUT;PREFIX"
                        "SOURCES;LIBS;DEFINITIONS;DEPENDS")
  add_executable(${name} ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE ${arg_LIBS})
  if(arg_DEFINITIONS)
    target_compile_definitions(${name} PRIVATE ${arg_DEFINITIONS})
  endif()
  if(arg_DEPENDS)
    add_dependencies(${name} ${arg_DEPENDS})
  endif()

  if(arg_QTTEST)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
    target_link_libraries(${name} PRIVATE Qt6::Test)
    add_test(NAME ${name} COMMAND ${name})
    set(env "")
    if(arg_OFFSCREEN)
      list(APPEND env "QT_QPA_PLATFORM=offscreen")
      if(PELOX_SANITIZE)
        list(APPEND env "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/support/qt-lsan.supp:print_suppressions=0")
      endif()
    endif()
    if(NOT arg_TIMEOUT)
      set(arg_TIMEOUT 180)
    endif()
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" TIMEOUT ${arg_TIMEOUT})
    return()
  endif()

  if(arg_QT)
    target_link_libraries(${name} PRIVATE pelox_qtgtest_main)
  elseif(arg_OWN_MAIN)
    target_link_libraries(${name} PRIVATE GTest::gtest)
  else()
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  set(discover "")
  if(arg_PREFIX)
    list(APPEND discover TEST_PREFIX "${arg_PREFIX}")
  endif()
  set(props "")
  if(arg_OFFSCREEN)
    list(APPEND props ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  endif()
  if(arg_TIMEOUT)
    list(APPEND props TIMEOUT ${arg_TIMEOUT})
  endif()
  if(props)
    list(PREPEND props PROPERTIES)
  endif()
  gtest_discover_tests(${name} ${discover} DISCOVERY_TIMEOUT 60 ${props})
endfunction()
