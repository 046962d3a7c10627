# Qorvane: `make run` and `make test` work on a fresh Debian 12 machine.
SHELL := /bin/bash
BUILD := build/cmake
# The Node.js the set-up fetched when the machine's own is too old comes first.
export PATH := $(CURDIR)/build/node/bin:$(PATH)

.PHONY: all deps web build run test test-lint test-cpp test-windows test-sanitize test-unit test-scripts test-browser test-desktop test-package \
	format bench fuzz package clean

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

# Each suite builds only what it needs: the unit, lint and scripts suites no
# program, the browser suite the interface, the sanitizer builds their own trees.
test-unit test-lint test-scripts: deps
	@scripts/test.sh $(subst test-,,$@)

test-browser test-sanitize: web
	@scripts/test.sh $(subst test-,,$@)

test-cpp test-desktop test-package: build
	@scripts/test.sh $(subst test-,,$@)

# The Windows cross-build of the core needs only the interface build.
test-windows: web
	@scripts/test.sh windows


# Rewrites the sources the way the lint suite wants them (Prettier, clang-format).
format: deps
	@scripts/format.sh

fuzz: deps
	@scripts/fuzz.sh

package: build
	@scripts/package.sh

bench: build
	@scripts/bench.sh

clean:
	rm -rf build
