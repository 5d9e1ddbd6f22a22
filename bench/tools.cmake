add_executable(bench_tools bench_tools.cpp)
target_link_libraries(bench_tools PRIVATE qn2_testdata benchmark::benchmark_main)
