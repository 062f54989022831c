# rmp: top-level convenience targets around CMake.
#   make          build build/rmp with its data files beside it
#   make run      install missing packages (as root), build, start on the simulated radio
#   make test     install missing packages (as root), build, run the whole test suite
#   make install  PREFIX=/usr/local DESTDIR=

BUILD    ?= build
PREFIX   ?= /usr/local
JOBS     ?= $(shell nproc 2>/dev/null || echo 2)
PACKAGES := cmake g++ make pkg-config libncurses-dev libieee1284-3-dev googletest libgtest-dev \
            libgmock-dev libbenchmark-dev clang libclang-rt-14-dev tmux sigrok-cli procps

.PHONY: all deps configure run test check install bench clean

all: configure
	cmake --build $(BUILD) -j$(JOBS)

deps:
	@missing=$$(for p in $(PACKAGES); do dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | \
	    grep -q '^install ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then \
	    echo "installing:" $$missing; \
	    DEBIAN_FRONTEND=noninteractive apt-get update -qq && \
	    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing; \
	  else \
	    echo "missing packages; run as root:"; \
	    echo "  apt-get install -y" $$missing; exit 1; \
	  fi; \
	fi

configure:
	@[ -f $(BUILD)/CMakeCache.txt ] || cmake -S . -B $(BUILD) -DCMAKE_INSTALL_PREFIX=$(PREFIX)

run: deps all
	./$(BUILD)/rmp --simulate $(BUILD)/radio.img

# The whole suite: the normal build, the same suite under AddressSanitizer and
# UndefinedBehaviorSanitizer, then every fuzz target for FUZZ_SECONDS from its checked-in corpus.
FUZZ_SECONDS ?= 60
ASAN_BUILD   ?= build-asan
FUZZ_BUILD   ?= build-fuzz

test: deps
	@./tools/stage "build" $(MAKE) --no-print-directory all
	@./tools/stage "tests" sh -c 'cd $(BUILD) && ctest --output-on-failure -j$(JOBS)'
	@./tools/stage "sanitizer build" sh -c '[ -f $(ASAN_BUILD)/CMakeCache.txt ] || \
	  cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DRMP_SANITIZE=ON >/dev/null; \
	  cmake --build $(ASAN_BUILD) -j$(JOBS)'
	@./tools/stage "tests under ASan+UBSan" sh -c 'cd $(ASAN_BUILD) && \
	  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j$(JOBS)'
	@./tools/stage "fuzz build" sh -c '[ -f $(FUZZ_BUILD)/CMakeCache.txt ] || \
	  CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRMP_FUZZ=ON >/dev/null; \
	  cmake --build $(FUZZ_BUILD) -j$(JOBS)'
	@./tools/stage "fuzzing ($(FUZZ_SECONDS) s per target)" ./tools/fuzz $(FUZZ_BUILD) $(FUZZ_SECONDS)

# Only the normal build's suite, for a quick round while working.
check: deps all
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS)

bench: all
	cmake --build $(BUILD) -j$(JOBS) --target $$(cd bench && ls *_bench.cpp 2>/dev/null | sed 's/\.cpp$$//')

install: all
	cmake --install $(BUILD) --prefix $(PREFIX)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
