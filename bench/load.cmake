# A ward's load on one yzserver: workstations (processes) writing, saving and confirming
# orders for their own patients on the loopback address; every save accounted for.
add_executable(ward_load ${CMAKE_CURRENT_SOURCE_DIR}/ward_load.cpp)
target_link_libraries(ward_load PRIVATE yz_servers yz_remote)
add_dependencies(ward_load yzserver)
# A short run as a test (label network); the full run is ward_load --workstations 50 --seconds 120.
add_test(NAME network.load_short
         COMMAND ward_load --yzserver $<TARGET_FILE:yzserver> --workstations 6 --seconds 3)
set_tests_properties(network.load_short PROPERTIES LABELS network)
target_compile_definitions(ward_load PRIVATE YZ_PG_CLUSTER_SH="${PROJECT_SOURCE_DIR}/tests/support/pg_cluster.sh")
# The same on a yzserver over a throw-away PostgreSQL cluster (label postgresql).
add_test(NAME postgresql.load_short
         COMMAND ward_load --yzserver $<TARGET_FILE:yzserver> --workstations 6 --seconds 3 --database postgresql)
set_tests_properties(postgresql.load_short PROPERTIES LABELS "network;postgresql")
