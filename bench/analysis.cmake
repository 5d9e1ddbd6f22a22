# The exports of a graph's data over a whole recording of the physical model.
add_executable(bench_export bench_export.cpp)
target_link_libraries(bench_export PRIVATE qn2_analysis qn2_registry qn2_dataset qn2_testdata
                                           benchmark::benchmark)

# Not a timed benchmark: the evaluation of the automatic VOD regions against the physical model
# (prints its table; exit 1 when a target is missed).
add_executable(eval_vod_regions eval_vod_regions.cpp)
target_link_libraries(eval_vod_regions PRIVATE qn2_analysis qn2_registry qn2_dataset qn2_testdata)

# VOD statistics over a million samples, regions of a whole recording, `qn2 regions` as a process.
add_executable(bench_vod bench_vod.cpp)
target_link_libraries(bench_vod PRIVATE qn2_vod qn2_testdata benchmark::benchmark)
target_compile_definitions(bench_vod PRIVATE QN2_TOOL="$<TARGET_FILE:qn2>")
add_dependencies(bench_vod qn2)
