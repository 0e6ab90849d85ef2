# The two commands: `make run` builds everything and starts the program on the local services;
# `make test` builds everything and runs every test.
.PHONY: setup build run test bench clean

setup:
	scripts/setup.sh

build: setup
	scripts/build.sh

run: build
	scripts/run.sh

test: build
	scripts/test.sh

bench: build
	scripts/bench.sh

clean:
	rm -rf build apps/frontend-native-2/dist
