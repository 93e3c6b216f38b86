#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the normal build and
# an AddressSanitizer/UndefinedBehaviorSanitizer build; then the tests of the
# modules that run threads under ThreadSanitizer, and the fuzz targets.
set -euo pipefail
cd "$(dirname "$0")"
./deps.sh
jobs=$(nproc)

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build -j "$jobs" --output-on-failure

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQEX_SANITIZE=ON -DQEX_BENCH=OFF >/dev/null
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan -j "$jobs" --output-on-failure

# ThreadSanitizer over the modules with a thread of their own: the picture
# loader (its tests and whole-engine runs), the Ogg player and its stream sink,
# the mixer and sound layer, and the audio devices.
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQEX_TSAN=ON -DQEX_BENCH=OFF >/dev/null
cmake --build build-tsan -j "$jobs" --target test_graphics test_sound qex-headless game sample_archives
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
  ctest --test-dir build-tsan -j "$jobs" --output-on-failure \
  -R '^(Loader|OggPlayer|Mixer|SoundLayer|SdlAudio|HeadlessSound|SampleSounds|Movie|headless\.sample_movie)'

# Fuzz targets of the readers of outside data (clang, libFuzzer): a short run of each over its seeds.
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQEX_FUZZ=ON -DQEX_BENCH=OFF >/dev/null
cmake --build build-fuzz -j "$jobs" --target fuzz_targets
ctest --test-dir build-fuzz -L fuzz -j "$jobs" --output-on-failure
