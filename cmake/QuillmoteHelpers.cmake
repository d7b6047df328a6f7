# quillmote_add_test(NAME <name> SOURCES <files...> [LIBS <targets...>] [LABELS <labels...>] [ENV <VAR=value...>])
# Builds a QtTest executable and registers it with CTest. Tests labelled "gui" or "browser" run on the
# offscreen platform; "x11" tests (also those labelled "browser") use the display that ./test.sh provides
# (xvfb-run).
function(quillmote_add_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE quillmote_compile_settings Qt6::Test ${T_LIBS})
  target_include_directories(${T_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  set(env "QUILLMOTE_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data"
          "QUILLMOTE_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
          "QUILLMOTE_BIN_DIR=${CMAKE_BINARY_DIR}/bin"
          "QUILLMOTE_CORPUS_DIR=${PROJECT_SOURCE_DIR}/../shared/corpus/pages"
          ${T_ENV})
  # An "x11" test stays on the display even when it also drives a browser.
  if(("gui" IN_LIST T_LABELS OR "browser" IN_LIST T_LABELS) AND NOT "x11" IN_LIST T_LABELS)
    list(APPEND env "QT_QPA_PLATFORM=offscreen")
  endif()
  if("browser" IN_LIST T_LABELS)
    list(APPEND env "QTWEBENGINE_DISABLE_SANDBOX=1")
  endif()
  set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABELS}" ENVIRONMENT "${env}" TIMEOUT 600)
  # Tests on the shared X display look for other clients' windows: one at a time.
  if("x11" IN_LIST T_LABELS OR "e2e" IN_LIST T_LABELS)
    set_tests_properties(${T_NAME} PROPERTIES RESOURCE_LOCK x11_display)
  endif()
endfunction()

# quillmote_add_fuzzer(NAME <name> SOURCES <files...> [LIBS <targets...>])
function(quillmote_add_fuzzer)
  cmake_parse_arguments(F "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${F_NAME} ${F_SOURCES})
  target_link_libraries(${F_NAME} PRIVATE quillmote_compile_settings ${F_LIBS})
  target_include_directories(${F_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(${F_NAME} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer,address,undefined)
  set_target_properties(${F_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
endfunction()
