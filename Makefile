# Front door of the project: build, run on the simulated module, test,
# benchmark, soak, fuzz, package.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo
SOAK_OPERATIONS ?= 10000
FUZZ_RUNS ?= 10000000
FUZZ_TARGETS = fuzz_jedec_reader fuzz_intel_hex fuzz_srecord fuzz_key_decoder fuzz_settings fuzz_sim_options

.PHONY: deps build run test test-normal build-sanitize test-sanitize fast bench soak fuzz package install uninstall clean

# What the build and the tests need: installed when missing (as root), or
# the one apt-get line to run is printed and make stops.
deps:
	@bash .ci/install-deps

# cmake's make takes JOBS jobs of its own, not a share of this make's
# jobserver (make test runs two builds at once).
build: deps
	cmake -S . -B build $(CMAKE_FLAGS) >/dev/null
	MAKEFLAGS= cmake --build build -j $(JOBS)

build-asan/CMakeCache.txt: | deps
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DORMEK_SANITIZE=ON >/dev/null

# ORMEKDOS in this terminal, on the simulated module (line pace), in
# build/demo/ with the help file, the demo files and the virtual chips.
run: build
	sh data/prepare_demo.sh build
	cd build/demo && ORMEK_COM1=sim:source=chips/source.bin,dest=chips/dest.bin,mach=chips/mach.fus,pace=line \
	  ORMEK_COM2=none ../bin/ORMEKDOS

# The two builds, each followed by its tests, run side by side: the normal
# build's line-paced tests mostly wait on the serial line while the sanitizer
# build compiles and runs beside them. Each step's log is shown whole when
# that step ends (make -O), so the two sides' lines do not mix.
test: deps
	@$(MAKE) --no-print-directory -j2 -O test-normal test-sanitize

test-normal: build
	cd build && ctest --output-on-failure -j $(JOBS)

build-sanitize: build-asan/CMakeCache.txt
	MAKEFLAGS= cmake --build build-asan -j $(JOBS)

test-sanitize: build-sanitize
	cd build-asan && ctest --output-on-failure -j $(JOBS)

# The quick loop: every test that does not wait at the serial line's rate.
fast: build
	cd build && ctest --output-on-failure -L fast -j $(JOBS)

# One table of every benchmark's rows; fails when a goal is missed. The
# benchmarks make their scratch files in a folder of the run's own, which
# goes on every way out, also when one of them is stopped midway.
bench: build
	@echo "| metric | value | goal | ok |"
	@echo "|---|---|---|---|"
	@fail=0; scratch=$$(mktemp -d); trap 'rm -rf "$$scratch"' EXIT; trap 'exit 130' INT TERM; \
	export TMPDIR="$$scratch"; for b in build/bench/bench_*; do \
	  "$$b" > "$$scratch/rows" || fail=1; \
	  grep '^|' "$$scratch/rows" | grep -v -e '^| metric' -e '^|---'; \
	  ! grep -q '| NO |' "$$scratch/rows" || fail=1; \
	done; exit $$fail

# The long fault soak, in the sanitizer build.
soak: build-asan/CMakeCache.txt
	cmake --build build-asan -j $(JOBS) --target test_soak
	SOAK_OPERATIONS=$(SOAK_OPERATIONS) build-asan/tests/test_soak

# Every fuzz target under libFuzzer (clang, ASan + UBSan), FUZZ_RUNS
# executions each from its seeds in tests/fuzz/seeds/; the corpus grows in
# build-fuzz/corpus/. Installs clang first when it is missing.
fuzz:
	.ci/install-deps clang libclang-rt-dev
	cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DORMEK_SANITIZE=ON -DORMEK_FUZZ=ON >/dev/null
	cmake --build build-fuzz -j $(JOBS) --target $(FUZZ_TARGETS)
	@for t in $(FUZZ_TARGETS); do \
	  mkdir -p build-fuzz/corpus/$$t; \
	  echo "== $$t"; \
	  build-fuzz/bin/$$t -runs=$(FUZZ_RUNS) -print_final_stats=1 build-fuzz/corpus/$$t tests/fuzz/seeds/$$t \
	    > build-fuzz/$$t.log 2>&1 || { tail -30 build-fuzz/$$t.log; exit 1; }; \
	  grep -E '^(Done|stat::number_of_executed_units|stat::average_exec_per_sec)' build-fuzz/$$t.log; \
	done

# The installable package: the files of the package that this project
# makes, and INSTALL to install them from there.
package: build
	rm -rf build/package
	mkdir -p build/package
	cp build/bin/ORMEKDOS build/package/ORMEKDOS.EXE
	cp build/ORMEKDOS.HLP build/DEMO.BIN build/DEMO.JED build/bin/INSTALL build/package/

# The programs, their man pages, qx3's bash completion and the data files (help, demo files) under
# PREFIX, staged under DESTDIR when it is set; uninstall removes exactly those.
PREFIX ?= /usr/local
BUILD ?= build
PROGRAMS = ORMEKDOS INSTALL qx3 qx3sim
DATA_FILES = ORMEKDOS.HLP DEMO.BIN DEMO.JED
MAN_PAGES = ORMEKDOS.1 INSTALL.1 qx3.1 qx3sim.1
bindir = $(DESTDIR)$(PREFIX)/bin
datadir = $(DESTDIR)$(PREFIX)/share/ormek
man1dir = $(DESTDIR)$(PREFIX)/share/man/man1
completiondir = $(DESTDIR)$(PREFIX)/share/bash-completion/completions

install: build
	install -d $(bindir) $(datadir) $(man1dir) $(completiondir)
	install -m 755 $(addprefix $(BUILD)/bin/,$(PROGRAMS)) $(bindir)
	install -m 644 $(addprefix $(BUILD)/,$(DATA_FILES)) $(datadir)
	install -m 644 $(addprefix data/man/,$(MAN_PAGES)) $(man1dir)
	install -m 644 data/completion/qx3 $(completiondir)/qx3

uninstall:
	rm -f $(addprefix $(bindir)/,$(PROGRAMS)) $(addprefix $(datadir)/,$(DATA_FILES)) \
	  $(addprefix $(man1dir)/,$(MAN_PAGES)) $(completiondir)/qx3
	if [ -d $(datadir) ]; then rmdir $(datadir); fi

clean:
	rm -rf build build-asan build-fuzz
