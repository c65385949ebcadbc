# Thin wrapper over CMake so that `make run` and `make test` work on a fresh checkout.
BUILD  ?= build
# The clang build with the address and undefined-behaviour checkers, and the fuzz targets, has a
# folder of its own.
SANITIZE_BUILD ?= build-sanitize
PREFIX ?= /usr/local
JOBS   ?= $(shell nproc)
# ON turns compiler warnings into errors (continuous integration sets it).
WERROR ?= OFF
# How long make fuzz runs each fuzz target, in seconds.
FUZZ_SECONDS ?= 45

.PHONY: all deps configure build program run test test-network sanitize-build test-sanitize fuzz tidy check-format install uninstall clean bench

all: build

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=$(PREFIX) -DKOVASTO_WERROR=$(WERROR) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# The program alone (with its help tables), without the tests and benchmarks.
program: configure
	@cmake --build $(BUILD) -j $(JOBS) --target kovasto

run: program
	@mkdir -p demo
	@cd demo && ../$(BUILD)/kovasto $(ARGS)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 300

# The tests on a real network file system: brings up the lab of scripts/netlab (as root, with
# /dev/fuse and network namespaces), runs the tests labelled network on it and takes it down.
test-network: build
	@scripts/run-network-tests $(BUILD)

# Built by clang: a second compiler's warnings, its sanitizer runtime, and the fuzz targets, which
# only clang builds.
sanitize-build: deps
	@cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
	  -DKOVASTO_SANITIZE=ON -DKOVASTO_WERROR=$(WERROR) >/dev/null
	@cmake --build $(SANITIZE_BUILD) -j $(JOBS)

test-sanitize: sanitize-build
	@cd $(SANITIZE_BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 300

fuzz: sanitize-build
	@scripts/run-fuzz $(SANITIZE_BUILD) $(FUZZ_SECONDS)

# The checks of .clang-tidy over every source the build compiles (its compile database).
tidy: configure
	@scripts/run-tidy $(BUILD) $(JOBS)

# Whether the sources follow .clang-format (nothing is changed).
check-format: deps
	@scripts/check-format

bench: build
	@$(BUILD)/bench/kovasto_bench

# A stripped copy of the program is installed; the build with its debugging information stays in
# the build folder. What was installed is listed in install_manifest.txt, which uninstall reads.
install: program
	@cmake --install $(BUILD) --strip

uninstall:
	@test -f $(BUILD)/install_manifest.txt || { echo "nothing was installed from $(BUILD)"; exit 1; }
	@while IFS= read -r f || [ -n "$$f" ]; do rm -f "$$f" && echo "removed $$f"; done < $(BUILD)/install_manifest.txt
	@rmdir "$(PREFIX)/share/kovasto" 2>/dev/null || true
	@rm -f $(BUILD)/install_manifest.txt

clean:
	@rm -rf $(BUILD) $(SANITIZE_BUILD)
