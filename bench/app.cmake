# The windows: opening a data set to its drawn channel graph, and a drag zoom's redraw on the
# channel graph of a million samples (run under Xvfb for the figures of a real X server).
if(QN2_BUILD_GUI)
    add_executable(bench_app bench_app.cpp)
    target_link_libraries(bench_app PRIVATE qn2_appwindows qn2_testdata benchmark::benchmark)
endif()
