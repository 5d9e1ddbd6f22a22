add_executable(bench_recorderlink bench_recorderlink.cpp)
target_link_libraries(bench_recorderlink PRIVATE qn2_recorder qn2_recordersim
                                                 benchmark::benchmark_main)
