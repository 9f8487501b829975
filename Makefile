# Entry points of the project. `make run` and `make test` install what is
# missing, build what they need, and run the host or the whole test suite:
# `make run` (and `make build`) builds the executables and the sample game,
# `make test` adds the tests, `make bench` the benchmarks.
BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
TSAN_BUILD ?= build-tsan
RELEASE_BUILD ?= build-release
JOBS       ?= $(shell nproc)
GAME       ?=
RUN_ARGS   ?=

.PHONY: all deps build run online-run test test-whole test-asan test-tsan release fuzz bench format check-layers clean

all: build

deps:
	@bash scripts/install-deps.sh

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS) --target kt_run

# The sample game in kthost's run folder (a copy of the build's packs), or
# the game folder GAME=DIR.
run: build
	$(BUILD)/apps/kthost $(if $(GAME),--game $(GAME)) $(RUN_ARGS)

# The sample game updated and logged in by servers on loopback (README.md).
online-run: build
	BUILD=$(BUILD) bash scripts/online-run.sh $(RUN_ARGS)

test: build
	cmake --build $(BUILD) -j $(JOBS)
	ctest --test-dir $(BUILD) -j $(JOBS) --output-on-failure

# Each test executable once more, whole in one process, side by side: a test
# that leans on what another left behind fails here.
test-whole: build
	cmake --build $(BUILD) -j $(JOBS)
	bash scripts/run-tests-whole.sh $(BUILD) $(JOBS)

# The tests again under AddressSanitizer and UndefinedBehaviorSanitizer,
# each executable in shards side by side (a sanitized process takes half a
# second to start, which one process per test would pay thousands of times).
test-asan: deps
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKT_SANITIZE=ON -DKT_BENCH=OFF
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  bash scripts/run-tests-whole.sh $(ASAN_BUILD) $(JOBS) $(JOBS)

# The tests again under ThreadSanitizer, for the code that crosses threads,
# run as under the other sanitizers.
test-tsan: deps
	cmake -S . -B $(TSAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKT_TSAN=ON -DKT_BENCH=OFF
	cmake --build $(TSAN_BUILD) -j $(JOBS)
	TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
	  bash scripts/run-tests-whole.sh $(TSAN_BUILD) $(JOBS) $(JOBS)

# The libraries and executables built with the release optimisation (the
# tests are built, optimised, by `make test`).
release: deps
	cmake -S . -B $(RELEASE_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DKT_BENCH=OFF
	cmake --build $(RELEASE_BUILD) -j $(JOBS) --target kt_run

# Builds the libFuzzer targets with clang and runs each briefly.
fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DKT_FUZZ=ON -DKT_BENCH=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target kt_fuzz
	bash scripts/run-fuzzers.sh $(FUZZ_BUILD) $(JOBS)

bench: build
	cmake --build $(BUILD) --target bench -j $(JOBS)
	@for b in $(BUILD)/bench/bench_*; do echo "== $$b"; $$b || exit 1; done

# Refuses an include or link that points to a higher layer.
check-layers:
	bash scripts/check-layers.sh

format:
	find . -path ./build\* -prune -o \( -name '*.cpp' -o -name '*.h' -o -name '*.c' \) -print | xargs clang-format -i

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD) $(FUZZ_BUILD) $(RELEASE_BUILD)
