# The exports of a graph's data over a whole recording of the physical model.
add_executable(bench_export bench_export.cpp)
target_link_libraries(bench_export PRIVATE qn2_analysis qn2_graphs qn2_dataset qn2_testdata
                                           benchmark::benchmark)
