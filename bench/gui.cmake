# The Qt front end over the module (when Qt 6 is found): a property change until its widget
# has painted, and the entry window opened until its first paint, next to the headless steps.
if(TARGET yzgui_objects)
  yz_bench(bench_gui SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/gui_bench.cpp $<TARGET_OBJECTS:yzgui_objects>
           LIBS yzgui_objects)
  target_compile_definitions(bench_gui PRIVATE YZINPUT_LIB="$<TARGET_FILE:yzinput>")
  add_dependencies(bench_gui yzinput)
endif()
