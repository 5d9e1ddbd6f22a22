add_executable(bench_retrieval bench_retrieval.cpp)
target_link_libraries(bench_retrieval PRIVATE qn2_retrieval qn2_recorder qn2_recordersim
                                              benchmark::benchmark_main)
