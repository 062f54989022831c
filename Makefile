# rmp: top-level convenience targets around CMake.
#   make          build build/rmp with its data files beside it
#   make run      install missing packages (as root), build, start on the simulated radio
#   make test     install missing packages (as root), build, run the whole test suite
#   make fuzz     build the fuzz targets and run them side by side for FUZZ_SECONDS each
#   make install  PREFIX=/usr/local DESTDIR=
#   make screens  draw the README's pictures anew into doc/screens
#   make deb      build the Debian package build/rmp_6.0-1_<arch>.deb from the work tree
#   make deb ARCH=arm64   the same package cross-built for arm64 (a Raspberry Pi's Debian 12)
#   make deps-arm64       install what building and running the arm64 program here needs (as root)

BUILD    ?= build
PREFIX   ?= /usr/local
JOBS     ?= $(shell nproc 2>/dev/null || echo 2)
# The libraries the program and its suites are built against, once: `make deps` installs them and
# `make deps-arm64` their arm64 forms beside them (tools/arm64-deps says how).
LIBRARIES := libncurses-dev libieee1284-3-dev libusb-1.0-0-dev libftdi1-dev libgpiod-dev \
             libgtest-dev libgmock-dev umockdev libumockdev-dev
PACKAGES := cmake g++ make pkg-config googletest $(LIBRARIES) libbenchmark-dev clang \
            libclang-rt-14-dev tmux sigrok-cli procps dpkg-dev debhelper fakeroot lintian
# What `make run` needs: the program alone, without the test suites.
RUN_PACKAGES := cmake g++ make pkg-config libncurses-dev libieee1284-3-dev libusb-1.0-0-dev \
                libftdi1-dev libgpiod-dev

.PHONY: all deps run-deps deps-arm64 configure run test fuzz check install bench deb screens clean

# A build directory that `make run` configured before GoogleTest was installed has no suites yet.
all: configure
	@[ -f $(BUILD)/CTestTestfile.cmake ] || cmake $(BUILD) >/dev/null
	cmake --build $(BUILD) -j$(JOBS)

deps: NEED = $(PACKAGES)
run-deps: NEED = $(RUN_PACKAGES)
deps run-deps:
	@missing=$$(for p in $(NEED); do dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | \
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

# The arm64 development packages Debian cannot install beside the amd64 ones are unpacked here.
ARM64_DEV ?= /opt/rmp-arm64-dev
deps-arm64:
	@./tools/arm64-deps $(ARM64_DEV) $(LIBRARIES)

configure:
	@[ -f $(BUILD)/CMakeCache.txt ] || cmake -S . -B $(BUILD) -DCMAKE_INSTALL_PREFIX=$(PREFIX)

# The first start builds only the program and its data files, not the test suites.
run: run-deps configure
	cmake --build $(BUILD) -j$(JOBS) --target rmp
	./$(BUILD)/rmp --simulate $(BUILD)/radio.img

# The whole suite: the normal build, the same suite under AddressSanitizer and
# UndefinedBehaviorSanitizer, the normal suite cross-built for arm64 and run under qemu-user, every
# fuzz target side by side (one per core) for FUZZ_SECONDS from its checked-in corpus, then the
# Debian package for both architectures. Each stage prints its time, and the whole time comes
# last, also when a stage fails. The arm64 stages and then the two package builds run beside the
# amd64 build and suites (their output comes after the sanitizer stages): the emulated suite and
# the package builds are computation, and the native suites mostly wait in their end-to-end
# tests. The fuzzers run alone, so that their executions do not depend on what else runs; the
# packages are checked at the end. `make fuzz FUZZ_SECONDS=3600` fuzzes longer on
# its own.
FUZZ_SECONDS ?= 30
ASAN_BUILD   ?= build-asan
FUZZ_BUILD   ?= build-fuzz
ARM64_BUILD  ?= build-arm64
# The end-to-end tests spend most of their time waiting (the radio's real delays, the terminal):
# two slots more than there are cores keep the cores busy meanwhile.
CTEST        := ctest --output-on-failure --no-tests=error -j$(shell echo $$(($(JOBS) + 2)))

test: deps deps-arm64
	@start=$$(date +%s); arm64_log=$$(mktemp); \
	{ ./tools/stage "arm64 build" sh -c '[ -f $(ARM64_BUILD)/CMakeCache.txt ] || \
	    cmake -S . -B $(ARM64_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/arm64-toolchain.cmake \
	      -DRMP_ARM64_DEV=$(ARM64_DEV) >/dev/null; \
	    cmake --build $(ARM64_BUILD) -j$(JOBS)' && \
	  ./tools/stage "arm64 tests under qemu-user" sh -c 'cd $(ARM64_BUILD) && $(CTEST)' && \
	  { ! command -v dpkg-buildpackage >/dev/null || \
	    logs=$$arm64_log ./tools/stage "Debian packages (amd64 and arm64)" sh -c '\
	      $(MAKE) --no-print-directory deb >$$logs.native 2>&1 & native=$$!; \
	      $(MAKE) --no-print-directory deb ARCH=arm64 >$$logs.arm64 2>&1; arm=$$?; \
	      wait $$native; nat=$$?; cat $$logs.native $$logs.arm64; \
	      rm -f $$logs.native $$logs.arm64; [ $$nat = 0 ] && [ $$arm = 0 ]'; }; \
	} >$$arm64_log 2>&1 & arm64=$$!; \
	./tools/stage "build" $(MAKE) --no-print-directory all && \
	./tools/stage "tests" sh -c 'cd $(BUILD) && $(CTEST)' && \
	./tools/stage "sanitizer build" sh -c '[ -f $(ASAN_BUILD)/CMakeCache.txt ] || \
	  cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DRMP_SANITIZE=ON >/dev/null; \
	  cmake --build $(ASAN_BUILD) -j$(JOBS)' && \
	./tools/stage "tests under ASan+UBSan" sh -c 'cd $(ASAN_BUILD) && \
	  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  $(CTEST)'; \
	status=$$?; wait $$arm64; arm64_status=$$?; cat $$arm64_log; rm -f $$arm64_log; \
	[ $$status = 0 ] && [ $$arm64_status = 0 ] && \
	./tools/stage "same bytes from the amd64 and the arm64 program" \
	  bash tests/arch/same_bytes_test.sh $(BUILD)/rmp $(ARM64_BUILD)/rmp 30 $(JOBS) && \
	$(MAKE) --no-print-directory fuzz && \
	{ ! command -v dpkg-buildpackage >/dev/null || \
	  ./tools/stage "Debian packages checked" sh -c '\
	    bash tests/pkg/deb_test.sh $(BUILD)/rmp_6.0-1_$$(dpkg --print-architecture).deb && \
	    bash tests/pkg/deb_test.sh $(BUILD)/rmp_6.0-1_arm64.deb && \
	    bash tests/pkg/deb_arches_test.sh $(BUILD)/rmp_6.0-1_$$(dpkg --print-architecture).deb \
	      $(BUILD)/rmp_6.0-1_arm64.deb'; }; \
	status=$$?; \
	printf '==> make test: %s in %d s\n' "$$([ $$status = 0 ] && echo ok || echo FAILED)" \
	  $$(($$(date +%s) - start)); \
	exit $$status

fuzz:
	@./tools/stage "fuzz build" sh -c '[ -f $(FUZZ_BUILD)/CMakeCache.txt ] || \
	  CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRMP_FUZZ=ON >/dev/null; \
	  cmake --build $(FUZZ_BUILD) -j$(JOBS)'
	@./tools/stage "fuzzing ($(FUZZ_SECONDS) s per target, $(JOBS) at a time)" \
	  ./tools/fuzz $(FUZZ_BUILD) $(FUZZ_SECONDS) $(JOBS)

# Only the normal build's suite, for a quick round while working.
check: deps all
	cd $(BUILD) && $(CTEST)

bench: all
	cmake --build $(BUILD) -j$(JOBS) --target $$(cd bench && ls *_bench.cpp 2>/dev/null | sed 's/\.cpp$$//')

# The program and its data files only, the binary stripped; the test suites are not built.
install: configure
	cmake --build $(BUILD) -j$(JOBS) --target rmp
	cmake --install $(BUILD) --prefix $(PREFIX) --strip

screens: all
	./$(BUILD)/rmp_screens doc/screens

# The package is built from a copy of the work tree (committed or not) under $(BUILD)/deb, so
# dpkg-buildpackage leaves nothing in the tree or beside it. ARCH=arm64 cross-builds it (binary
# only) under $(BUILD)/deb-arm64 with Debian's cross toolchain; the build dependencies Debian
# cannot install for arm64 beside the amd64 ones are the unpacked ones of `make deps-arm64`.
ARCH ?=
DEB_ARCH := $(filter-out $(shell dpkg --print-architecture 2>/dev/null),$(ARCH))
DEB_DIR  := $(BUILD)/deb$(if $(DEB_ARCH),-$(DEB_ARCH))
deb:
	@case "$(DEB_ARCH)" in ""|arm64) ;; *) echo "make deb builds for arm64 or this machine, not $(DEB_ARCH)"; exit 1;; esac
	@[ -z "$(DEB_ARCH)" ] || ./tools/arm64-deps --check $(ARM64_DEV) $(LIBRARIES) || \
	  { echo "run as root: make deps-arm64"; exit 1; }
	@# Everything missing is said at once, in one line to run: the packaging tools and the build
	@# dependencies (read from debian/control while dpkg-checkbuilddeps is not there yet). For
	@# arm64, those unpacked by `make deps-arm64` are there.
	@need=""; \
	command -v dpkg-buildpackage >/dev/null || need="$$need dpkg-dev"; \
	command -v dh >/dev/null || need="$$need debhelper"; \
	command -v fakeroot >/dev/null || need="$$need fakeroot"; \
	if command -v dpkg-checkbuilddeps >/dev/null; then \
	  deps=$$(dpkg-checkbuilddeps $(if $(DEB_ARCH),-a $(DEB_ARCH)) 2>&1 | \
	    sed -n 's/.*Unmet build dependencies: //p'); \
	else \
	  deps=$$(sed -n '/^Build-Depends:/,/^[^ ]/{s/^Build-Depends://;/^[A-Z]/d;p}' debian/control | tr ',' ' '); \
	fi; \
	deps=$$(echo "$$deps" | sed 's/([^)]*)//g; s/debhelper-compat/debhelper/g'); \
	unpacked="$(if $(DEB_ARCH),$$(ls $(ARM64_DEV)/.unpacked 2>/dev/null))"; \
	missing=$$(for p in $$need $$deps; do echo $$p; done | grep -vxF -e "" $$(for u in $$unpacked; do echo "-e $$u"; done) | \
	  awk '!seen[$$0]++' | tr '\n' ' '); \
	if [ -n "$$missing" ]; then \
	  echo "make deb needs packages that are missing; run as root:"; \
	  echo "  apt-get install -y $$missing"; exit 1; fi
	rm -rf $(DEB_DIR) && mkdir -p $(DEB_DIR)/rmp-6.0
	tar -c --exclude=./.git --exclude='./build*' --exclude=./obj-* . | tar -x -C $(DEB_DIR)/rmp-6.0
	cd $(DEB_DIR)/rmp-6.0 && RMP_ARM64_DEV=$(ARM64_DEV) \
	  dpkg-buildpackage -b $(if $(DEB_ARCH),-a $(DEB_ARCH) -d) -us -uc -j$(JOBS) >../build.log 2>&1 || \
	  { tail -40 ../build.log; exit 1; }
	cp $(DEB_DIR)/rmp_6.0-1_*.deb $(BUILD)/
	@cd $(DEB_DIR) && ls rmp_6.0-1_*.deb | sed 's|^|$(BUILD)/|'

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(ARM64_BUILD)
