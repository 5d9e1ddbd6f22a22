qn2_add_fuzzer(fuzz_expander fuzz_expander.cpp qn2_codec)
