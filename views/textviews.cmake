# The text editor's Qt views over the toolkit-free buffer of editor/: the
# text view, the editing view, the HTML view with its colouring, and the Find
# and Replace dialogs.
find_package(Qt6 REQUIRED COMPONENTS Widgets PrintSupport)

add_library(vesper_textviews STATIC
  ${CMAKE_CURRENT_LIST_DIR}/TextView.cpp ${CMAKE_CURRENT_LIST_DIR}/TextView.h
  ${CMAKE_CURRENT_LIST_DIR}/TextViewSearch.cpp ${CMAKE_CURRENT_LIST_DIR}/TextViewPrint.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextLine.cpp ${CMAKE_CURRENT_LIST_DIR}/TextLine.h
  ${CMAKE_CURRENT_LIST_DIR}/TextEditView.cpp ${CMAKE_CURRENT_LIST_DIR}/TextEditView.h
  ${CMAKE_CURRENT_LIST_DIR}/HtmlView.cpp ${CMAKE_CURRENT_LIST_DIR}/HtmlView.h
  ${CMAKE_CURRENT_LIST_DIR}/HtmlHighlighter.cpp ${CMAKE_CURRENT_LIST_DIR}/HtmlHighlighter.h
  ${CMAKE_CURRENT_LIST_DIR}/FindDialogs.cpp ${CMAKE_CURRENT_LIST_DIR}/FindDialogs.h
)
target_include_directories(vesper_textviews PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(vesper_textviews
  PUBLIC vesper_editor Qt6::Widgets
  PRIVATE vesper_document vesper_ui vesper_common Qt6::PrintSupport)

if(VESPER_TESTS)
  add_executable(textviews_tests ${CMAKE_CURRENT_LIST_DIR}/tests/test_textviews.cpp)
  target_link_libraries(textviews_tests PRIVATE vesper_textviews vesper_document vesper_pagegen vesper_ui
    vesper_common Qt6::Test Qt6::PrintSupport)
  add_test(NAME textviews_tests COMMAND textviews_tests)
  set_tests_properties(textviews_tests PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endif()
