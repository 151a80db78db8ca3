# The file browser bar with its preview pane, and the sound commands
# (included from views/CMakeLists.txt).
set(FILEBAR_DIR ${CMAKE_CURRENT_LIST_DIR})
add_library(vesper_filebar STATIC
  ${FILEBAR_DIR}/FileTree.cpp ${FILEBAR_DIR}/FileTree.h
  ${FILEBAR_DIR}/FileTreeBar.cpp ${FILEBAR_DIR}/FileTreeBar.h
  ${FILEBAR_DIR}/PreView.cpp ${FILEBAR_DIR}/PreView.h
  ${FILEBAR_DIR}/AudioCommands.cpp ${FILEBAR_DIR}/AudioCommands.h
)
target_include_directories(vesper_filebar PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(vesper_filebar PUBLIC vesper_ui vesper_document vesper_common warble Qt6::Widgets)

if(VESPER_TESTS)
  add_executable(vesper_filebar_tests ${FILEBAR_DIR}/tests/test_filebar.cpp)
  target_link_libraries(vesper_filebar_tests PRIVATE vesper_filebar vesper_views Qt6::Test)
  add_test(NAME vesper_filebar_tests COMMAND vesper_filebar_tests)
  set_tests_properties(vesper_filebar_tests PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endif()
