# Qorvane: `make run` and `make test` work on a fresh Debian 12 machine.
SHELL := /bin/bash
BUILD := build/cmake
JOBS ?= $(shell nproc)

.PHONY: all deps web build run test test-cpp test-windows test-unit test-browser test-desktop test-package bench fuzz package clean

all: build

deps:
	@scripts/setup.sh

web: deps
	@npx vite build --logLevel warn

build: web
	@scripts/build.sh

run: build
	@scripts/run.sh

test: build
	@scripts/test.sh

test-cpp test-unit test-browser test-desktop test-package: build
	@scripts/test.sh $(subst test-,,$@)

# The Windows cross-build of the core needs only the interface build.
test-windows: web
	@scripts/test.sh windows

fuzz: deps
	@scripts/fuzz.sh

package: build
	@scripts/package.sh

bench: build
	@scripts/bench.sh

clean:
	rm -rf build
