# Convenience front end over CMake.
#   make run    build kalvo and solve the bundled example
#   make test   build kalvo and run every test (needs GoogleTest)
#   make asan   build and run every test under AddressSanitizer + UBSan
#   make bench  build and run the benchmarks, each printing its signature
#   make quick  build kalvo and run the tests labelled quick (no corpus sweeps)
# With CI set in the environment, warnings are errors.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
BUILD ?= build
ASAN_BUILD ?= build-asan
CMAKE_ARGS ?=
ifdef CI
CMAKE_ARGS += -DKALVO_WERROR=ON
endif
BENCHES = kalvo_bench_search kalvo_bench_help kalvo_bench_help_long kalvo_bench_perft kalvo_bench_acm

.PHONY: all build run test quick asan bench clean

all: build

$(BUILD)/Makefile:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_ARGS)

build: $(BUILD)/Makefile
ifdef CI
	cmake -S . -B $(BUILD) $(CMAKE_ARGS)
endif
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/kalvo examples/mate2.txt

# The unit tests need GoogleTest; a build tree configured without it is
# configured once more (it may have been installed since) before giving up.
GTEST_CACHED = grep -Eq '^KALVO_GTEST_FOUND:INTERNAL=(1|ON|TRUE|YES)$$' $(BUILD)/CMakeCache.txt

test: $(BUILD)/Makefile
	@$(GTEST_CACHED) || cmake -S . -B $(BUILD) >/dev/null
	@$(GTEST_CACHED) || { echo "make test needs GoogleTest: install the Debian package" \
	  "libgtest-dev (make run and cmake --install work without it)" >&2; exit 1; }
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

quick: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) -L quick

$(ASAN_BUILD)/Makefile:
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKALVO_SANITIZE=ON -DKALVO_BENCH=OFF $(CMAKE_ARGS)

asan: $(ASAN_BUILD)/Makefile
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=abort_on_error=0:detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS)

bench: build
	@for b in $(BENCHES); do echo "== $$b"; ./$(BUILD)/bench/$$b || exit 1; done

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
