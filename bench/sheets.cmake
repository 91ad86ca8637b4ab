# Order sheets: a 2,000-order stay's long-term sheets laid out by the print window and rendered
# to PDF, next to the same texts drawn straight with pango.
yz_bench(bench_sheets SOURCES ${CMAKE_CURRENT_LIST_DIR}/sheets_bench.cpp LIBS yz_printing yz_servers)
target_link_libraries(bench_sheets PRIVATE PkgConfig::YZ_BENCH_PANGOCAIRO)
