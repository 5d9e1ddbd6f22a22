# Opening a data set, plot series and the regression VOD, on a data set of the physical model.
add_executable(bench_dataset bench_dataset.cpp)
target_link_libraries(bench_dataset PRIVATE qn2_analysis qn2_registry qn2_dataset qn2_testdata
                                            benchmark::benchmark)
