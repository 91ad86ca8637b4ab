# Server round trips through the embedded transport next to the same statements on SQLite.
yz_bench(bench_remote SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/remote_bench.cpp LIBS yz_servers yz_remote)
# The network pairs start a yzserver on the loopback address.
add_dependencies(bench_remote yzserver)
target_compile_definitions(bench_remote PRIVATE YZSERVER_EXE="$<TARGET_FILE:yzserver>"
                           YZ_PG_CLUSTER_SH="${PROJECT_SOURCE_DIR}/tests/support/pg_cluster.sh")
