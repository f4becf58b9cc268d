# Thin wrapper around CMake: `make demo` and `make test` do everything.
#
# `make CXX=clang++ test` builds with that compiler in a folder of its own
# (build-clang++); BUILD=folder picks any other, BUILD_TYPE=Debug another
# build type (Release by default). The repo's own builds treat
# warnings as errors (TARNWICK_WERROR); a plain `cmake` build does not.
ifeq ($(origin CXX),default)
BUILD ?= build
COMPILER :=
else
BUILD ?= build-$(notdir $(CXX))
COMPILER := -DCMAKE_CXX_COMPILER=$(CXX)
endif
JOBS   ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local
CMAKE_FLAGS ?=
BUILD_TYPE ?= Release

.PHONY: all build program demo test test-debug test-sanitize test-arm64 install uninstall package lint bench bench-instructions bench-syscalls bench-whole clean

all: build

# A configure that fails leaves no cache behind, so the next make runs it
# again from the start.
$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DTARNWICK_WERROR=ON $(COMPILER) $(CMAKE_FLAGS) \
	  || { rm -f $(BUILD)/CMakeCache.txt; exit 1; }

# Everything: the program, the tests, the fuzz replays.
build: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

# Only what is installed: the program, its man page, the copyright file and
# the changelog of the packages.
program: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target tarnwick man_page package_docs

demo: program
	rm -rf $(BUILD)/demo && mkdir -p $(BUILD)/demo
	cp examples/DAYFILE.LST $(BUILD)/demo/
	cd $(BUILD)/demo && ../tarnwick DAYFILE.LST DAYFILE.OUT; echo "exit code $$?"
	@cmp -s $(BUILD)/demo/DAYFILE.OUT examples/DAYFILE.OUT && echo "DAYFILE.OUT matches examples/DAYFILE.OUT"

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS); status=$$?; \
	  bash $(CURDIR)/tests/skip_summary.sh Testing/Temporary/LastTest.log; exit $$status

# The same tests in a Debug build of their own ($(BUILD)-debug): no
# optimisation, assertions on, and the keyword search chosen as in Release.
test-debug:
	$(MAKE) BUILD=$(BUILD)-debug BUILD_TYPE=Debug test

# make install PREFIX=/usr DESTDIR=/tmp/stage. The files installed are
# recorded in $(BUILD)/installed_files.txt for make uninstall (cmake's own
# install_manifest.txt is written anew by every install, cpack's too). The
# folders it makes may be read by all, whatever the umask of the one who
# installs (cmake makes them with the umask taken off; the files have modes
# of their own).
install: program
	umask 022 && DESTDIR=$(DESTDIR) cmake --install $(BUILD) --prefix $(PREFIX)
	sed 's|^|$(DESTDIR)|' $(BUILD)/install_manifest.txt >$(BUILD)/installed_files.txt

# Removes the files of the last make install (and its empty doc folder).
uninstall:
	cmake -DMANIFEST=$(abspath $(BUILD))/installed_files.txt -P packaging/uninstall.cmake

# The packages: $(BUILD)/tarnwick_<version>_<arch>.deb, and where rpmbuild is
# installed $(BUILD)/tarnwick-<version>-1.<arch>.rpm, made from the program
# target alone.
package: program
	cd $(BUILD) && cpack

# clang-format and clang-tidy over the project's sources (not part of test).
lint: $(BUILD)/CMakeCache.txt
	bash tools/lint.sh $(BUILD) $(JOBS)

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

# The program and the tests cross-built for 64-bit Arm Linux with Debian's
# g++-aarch64-linux-gnu, in a build of its own, and run under qemu-aarch64
# (qemu-user); `bash tools/install_arm64_tools.sh` installs both as root.
# GoogleTest is built from its sources (libgtest-dev) by the cross compiler.
# What runs the machine's own tools on the program stays x86-only: the
# terminal tests (tmux), the install and package checks, the benchmark's
# smoke run.
ARM64_BUILD ?= build-arm64
GTEST_SOURCE ?= /usr/src/googletest

test-arm64:
	bash tools/install_arm64_tools.sh --check
	cmake -S . -B $(ARM64_BUILD) -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/aarch64-linux-gnu.cmake \
	  -DCMAKE_BUILD_TYPE=Release -DTARNWICK_WERROR=ON -DTARNWICK_GTEST_SOURCE=$(GTEST_SOURCE)
	cmake --build $(ARM64_BUILD) -j $(JOBS)
	cd $(ARM64_BUILD) && ctest --output-on-failure -j $(JOBS); status=$$?; \
	  bash $(CURDIR)/tests/skip_summary.sh Testing/Temporary/LastTest.log; exit $$status

# Benchmarks in a Release build of their own (slow; not part of test).
bench:
	bash bench/run_bench.sh

# Only the instructions an event line under callgrind (about ten seconds).
bench-instructions:
	bash bench/instructions.sh

# Two builds compared under strace, case by case: system calls, outputs,
# streams, screens and exit codes (a few minutes; needs strace and script).
# make bench-syscalls OLD=old/tarnwick [NEW=new/tarnwick], NEW by default
# this build's.
# make bench-whole OLD=old/tarnwick INPUT=big.lst [NEW=...]: whole runs of
# both in turn, beside grep, the I/O floor and the awk model.
NEW ?= $(BUILD)/tarnwick

bench-syscalls: program
	@test -n "$(OLD)" || { echo "make bench-syscalls OLD=path/to/old/tarnwick" >&2; exit 2; }
	bash bench/compare_syscalls.sh $(OLD) $(NEW)

bench-whole: program
	@test -n "$(OLD)" && test -n "$(INPUT)" || { echo "make bench-whole OLD=path INPUT=dayfile" >&2; exit 2; }
	bash bench/whole_runs.sh $(OLD) $(NEW) $(INPUT)

clean:
	rm -rf $(BUILD) $(BUILD)-debug $(SANITIZE_BUILD) $(ARM64_BUILD) build-bench
