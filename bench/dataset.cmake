add_executable(bench_points bench_points.cpp)
target_link_libraries(bench_points PRIVATE qn2_dataset benchmark::benchmark_main)
