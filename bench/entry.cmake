# The order entry window: opened through the host's export for a patient with 500 orders, next
# to the queries SQLite runs for it.
yz_bench(bench_entry SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/entry_bench.cpp ${PROJECT_SOURCE_DIR}/src/boundary/exports.cpp
         LIBS yz_boundary)
target_compile_definitions(bench_entry PRIVATE YZINPUT_BUILD)
