# Thin wrapper around CMake: `make demo` and `make test` do everything.
BUILD ?= build
JOBS  ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all build demo test test-sanitize bench clean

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

# The whole suite again, program and tests built with Clang under
# AddressSanitizer and UndefinedBehaviorSanitizer, in a build of its own.
# Without the vptr check: it makes a pipe of its own to look at memory, and
# so fails falsely in the runs that tests hold to a small number of open files.
SANITIZE_BUILD ?= build-sanitize
SANITIZERS = -fsanitize=address,undefined -fno-sanitize=vptr -fno-sanitize-recover=all \
             -fno-omit-frame-pointer

test-sanitize:
	cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_FLAGS="$(SANITIZERS)"
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	cd $(SANITIZE_BUILD) && ctest --output-on-failure -j $(JOBS)

# Benchmarks in a Release build of their own (slow; not part of test).
bench:
	bash bench/run_bench.sh

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD)
