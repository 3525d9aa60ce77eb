# The two commands a new machine needs: `make run` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: deps build run test windows clean

deps:
	bash scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j$(JOBS)

run: build
	bash scripts/run-desktop.sh $(BUILD)

test: build
	ctest --test-dir $(BUILD) --output-on-failure

# The converter for Windows, cross-built and tested under Wine.
windows: deps
	bash scripts/install-deps.sh --windows
	bash scripts/windows.sh $(BUILD) build-windows

clean:
	rm -rf $(BUILD)
