# qn2 batch and qn2 report as whole processes, over data sets made by the physical model.
if(TARGET qn2)
    add_executable(bench_report bench_report.cpp)
    target_link_libraries(bench_report PRIVATE qn2_testdata benchmark::benchmark_main)
    target_compile_definitions(bench_report PRIVATE QN2_TOOL="$<TARGET_FILE:qn2>")
    add_dependencies(bench_report qn2)
endif()
