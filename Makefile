# Two commands for a newcomer: `make demo` and `make test`.
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 2
# `make fuzz`: each target this long, one target per core.
FUZZ_LONG_SECONDS ?= 1200

# Let ccache reuse objects between checkouts in different folders.
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1

.PHONY: all deps demo test bench fuzz clean

all: deps
	cmake --preset dev
	cmake --build --preset dev -j $(JOBS)

deps:
	scripts/setup-deps.sh

# The demo builds only what its run needs (no test programs).
demo: deps
	cmake --preset dev
	cmake --build --preset dev -j $(JOBS) --target xelto-demo
	scripts/run-demo.sh

test: deps
	cmake --preset ci
	cmake --build --preset ci -j $(JOBS)
	ctest --preset ci -j $(JOBS)
	scripts/run-fuzz.sh $(FUZZ_SECONDS) 3

bench: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS)
	scripts/run-bench.sh build/release/bin

fuzz: deps
	scripts/run-fuzz.sh $(FUZZ_LONG_SECONDS) $(JOBS)

clean:
	rm -rf build
