# The windows: opening a data set to its drawn channel graph, and a drag zoom's redraw on the
# channel graph of a million samples (run under Xvfb for the figures of a real X server).
if(QN2_BUILD_GUI)
    add_executable(bench_app bench_app.cpp)
    target_link_libraries(bench_app PRIVATE qn2_gui_mainwindow qn2_testdata benchmark::benchmark)
    # The launch of the program to its drawn channel graph, split into its parts.
    add_executable(bench_launch bench_launch.cpp)
    target_link_libraries(bench_launch PRIVATE qn2_gui_mainwindow qn2_testdata benchmark::benchmark)
endif()

# qn2 as whole processes: start-up and a VOD, loading included.
add_executable(bench_qn2 bench_qn2.cpp)
target_link_libraries(bench_qn2 PRIVATE qn2_testdata benchmark::benchmark)
target_compile_definitions(bench_qn2 PRIVATE QN2_EXE="$<TARGET_FILE:qn2>")
add_dependencies(bench_qn2 qn2)
