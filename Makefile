# The two commands: `make run` builds everything and starts the program on the local services;
# `make test` builds everything and runs every test.
.PHONY: setup build run test bench install uninstall clean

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

# Into the user's own folders (~/.local) unless PREFIX names another.
install: build
	scripts/install.sh

uninstall:
	scripts/install.sh --uninstall

clean:
	rm -rf build apps/frontend-native-2/dist
