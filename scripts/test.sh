#!/usr/bin/env bash
# Runs every test: the normal build, the same tests under AddressSanitizer and
# UndefinedBehaviorSanitizer, and a short run of each fuzzer.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh build -DQN2_WERROR=ON
(cd build && ctest --output-on-failure -j 2)

scripts/setup.sh build-asan -DQN2_SANITIZE=ON -DQN2_BUILD_GUI=OFF -DQN2_BUILD_BENCH=OFF
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --output-on-failure -j 2)

scripts/setup.sh build-fuzz -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DQN2_BUILD_FUZZ=ON -DQN2_BUILD_GUI=OFF -DQN2_BUILD_TESTS=OFF -DQN2_BUILD_BENCH=OFF
scripts/fuzz.sh build-fuzz "${QN2_FUZZ_SECONDS:-20}"
