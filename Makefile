# The commands of the README. Each one installs what is missing first.
.PHONY: deps build demo install test fuzz bench clean

JOBS ?= $(shell nproc)

deps:
	@scripts/install-deps

build: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS)

# Only what the demo needs: the player and the test tools that make the demo
# applet, the compiler and the packer (`make build` builds everything, tests
# included).
demo: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS) --target ZorvanePlayer zvc zvpack
	@scripts/play-demo build/release

# The player, the REXX server and client, the desktop entry and the applet
# MIME type under PREFIX (staged under DESTDIR when given).
PREFIX ?= /usr/local
install: deps
	cmake --preset release -DCMAKE_INSTALL_PREFIX=$(PREFIX)
	cmake --build --preset release -j $(JOBS) --target ZorvanePlayer zvrexxd zvrexx
	DESTDIR=$(DESTDIR) cmake --install build/release

# Both flavours, under AddressSanitizer and UndefinedBehaviorSanitizer, the
# tests that start threads under ThreadSanitizer, then a quarter of a minute
# of fuzzing per target with a fixed seed (`make fuzz` explores anew), one
# target per processor at a time, so that the whole run stays well inside
# CI's time on two cores. The fuzz build (clang-14, nothing to share
# with the flavours' builds) runs meanwhile at the lowest priority: it takes
# the processor time the builds' links and the tests that wait for a real X
# server leave idle, and hardly any from the rest (its log:
# build/fuzz-build.log). The test compiler's target, which fuzzes a test
# tool, is left to `make fuzz` (its saved corpus still runs as a test).
# chunk_run's scripts run within a memory budget well inside the fuzzer's
# memory limit.
FUZZ_TEST_SECONDS ?= 15
test: deps
	@mkdir -p build
	@setsid -w nice -n 19 env FUZZ_BUILD_ONLY=1 fuzz/run >build/fuzz-build.log 2>&1 & fuzz=$$!; \
	  trap 'kill -- -$$fuzz 2>/dev/null' INT TERM; \
	  $(MAKE) --no-print-directory test-flavours || { kill -- -$$fuzz 2>/dev/null; wait $$fuzz; exit 1; }; \
	  wait $$fuzz || { cat build/fuzz-build.log; echo "make test: the fuzz build failed" >&2; exit 1; }
	FUZZ_SEED=1 FUZZ_SKIP="zvc_compile" fuzz/run $(FUZZ_TEST_SECONDS)

# The two flavours' builds and tests, then the tests that start threads or
# processes of the player (label "threads") and the real-X-server tests
# (label "xserver") under ThreadSanitizer (`make test`). The second flavour
# leaves out the real-X-server tests: the desktop's back end is the same in
# both flavours, and they run alone, one at a time, which the ThreadSanitizer
# step does once more.
.PHONY: test-flavours test-threads
test-flavours:
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan -j $(JOBS)
	cmake --preset asan-morphos
	cmake --build --preset asan-morphos -j $(JOBS)
	ctest --preset asan-morphos -LE '^xserver$$' -j $(JOBS)
	$(MAKE) --no-print-directory test-threads

test-threads:
	cmake --preset tsan
	cmake --build --preset tsan -j $(JOBS)
	ctest --preset tsan -L '^(threads|xserver)$$' -j $(JOBS)

# The libFuzzer targets with clang-14, FUZZ_SECONDS each (saved corpora are
# also run by `make test` as ordinary tests).
FUZZ_SECONDS ?= 600
fuzz: deps
	fuzz/run $(FUZZ_SECONDS)

bench: deps
	cmake --preset bench
	cmake --build --preset bench -j $(JOBS)
	@for b in build/bench/bench/zv_bench_*; do [ -x "$$b" ] && "$$b"; done; true
	bench/vm/run.sh build/bench

clean:
	rm -rf build
