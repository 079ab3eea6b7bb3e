# Thin front end over the CMake build; the scripts do the work.
.PHONY: all deps run test bench clean

all: run

deps:
	@scripts/install-deps

run: deps
	@scripts/run

test: deps
	@scripts/test

bench: deps
	@scripts/bench

clean:
	rm -rf build
