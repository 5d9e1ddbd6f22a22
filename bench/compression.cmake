find_package(PkgConfig REQUIRED)
pkg_check_modules(LZMA REQUIRED IMPORTED_TARGET liblzma)
add_executable(bench_compression bench_compression.cpp)
target_link_libraries(bench_compression PRIVATE qn2_codec qn2_testdata PkgConfig::LZMA
                      benchmark::benchmark_main)
