# Thin wrapper around CMake: `make demo` and `make test` do everything.
BUILD ?= build
JOBS  ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all build demo test bench clean

all: build

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release

build: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

demo: build
	rm -rf $(BUILD)/demo && mkdir -p $(BUILD)/demo
	cp examples/DAYFILE.LST $(BUILD)/demo/
	cd $(BUILD)/demo && ../tarnwick DAYFILE.LST DAYFILE.OUT; echo "exit code $$?"
	@cmp -s $(BUILD)/demo/DAYFILE.OUT examples/DAYFILE.OUT && echo "DAYFILE.OUT matches examples/DAYFILE.OUT"

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# Benchmarks in a Release build of their own (slow; not part of test).
bench:
	bash bench/run_bench.sh

clean:
	rm -rf $(BUILD)
