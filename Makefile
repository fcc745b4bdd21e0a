# Talvek: the two set-up commands are `make run` and `make test` (see README.md).
#
#   make run     install what is missing, build the library, game, tools and demo data (no tests),
#                run game_exe headless on the demo data
#   make test    install what is missing, build and run every test three ways:
#                optimised with assertions, AddressSanitizer + UBSan, ThreadSanitizer (threaded tests);
#                the optimised run also runs every benchmark once, briefly (a smoke run); and check
#                that clang still compiles what `make fuzz` builds (parsed only: no code, no links)
#   make bench   optimised build, run every benchmark, print the ratios against the peers and their aims
#   make fuzz    clang + libFuzzer build of the fuzz targets alone, fuzz every target for FUZZ_SECONDS each

SHELL := /bin/bash
.ONESHELL:
.SHELLFLAGS := -eu -o pipefail -c

# Debian packages the build and the tests need. Later subsystems extend this one list.
PACKAGES := cmake ninja-build g++ make pkg-config libgtest-dev libbenchmark-dev \
            liblua5.1-0-dev lua5.1 liblzo2-dev libbullet-dev zlib1g-dev libxml2-dev \
            ccache clang libclang-rt-14-dev \
            libsdl2-dev libepoxy-dev libegl1 libegl-mesa0 libgl1-mesa-dri libopenal-dev libpng-dev \
            libfreetype-dev fonts-dejavu-core libenet-dev libtheora-dev libogg-dev

BUILD      ?= build
JOBS       ?= $(shell nproc)
FUZZ_SECONDS ?= 60
# Seconds one fuzz input may run before it counts as a hang.
FUZZ_TIMEOUT ?= 20
# Google Benchmark's flags for `make bench`, e.g. BENCH_ARGS=--benchmark_filter=crc
BENCH_ARGS ?=
CTEST_ARGS ?= --output-on-failure -j $(JOBS)
RELEASE    := $(BUILD)/release
ASAN       := $(BUILD)/asan
TSAN       := $(BUILD)/tsan
FUZZ       := $(BUILD)/fuzz
CLANG_CHECK := $(BUILD)/clang-check

# The flavours' optimisation, debug information, unity batches and precompiled headers are
# CMakeLists.txt's defaults (optimised with assertions kept, no NDEBUG, for the normal build).

# SDL, Mesa and OpenAL Soft are not instrumented: their own leaks and races are suppressed by
# library in sanitizers/, and llvmpipe draws on the calling thread under both sanitizers.
# intercept_tls_get_addr=0: the runtime's guess at the C library's dynamic TLS blocks misreads a
# block that begins 16 bytes into a page (the GL drivers keep such blocks) and crashes the leak
# check at exit. Without the hook the check still reaches what such a block points to
# (sanitizers/dtls_probe.cpp shows both, as a test of the AddressSanitizer run).
SUPPRESSIONS := $(CURDIR)/sanitizers
export ASAN_OPTIONS := detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1:intercept_tls_get_addr=0
export LSAN_OPTIONS := suppressions=$(SUPPRESSIONS)/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS := print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS := halt_on_error=1:second_deadlock_stack=1:suppressions=$(SUPPRESSIONS)/tsan.supp

.PHONY: all deps build run test test-release test-asan test-tsan test-clang bench fuzz clean

all: build

deps:
	missing=""
	for p in $(PACKAGES); do
	  dpkg-query -W -f='$${Status}' "$$p" 2>/dev/null | grep -q "install ok installed" || missing="$$missing $$p"
	done
	if [ -n "$$missing" ]; then
	  echo "installing:$$missing"
	  export DEBIAN_FRONTEND=noninteractive
	  apt-get update -q
	  apt-get install -y -q --no-install-recommends $$missing
	fi

$(RELEASE)/build.ninja:
	cmake -S . -B $(RELEASE) -G Ninja

# The sanitizer trees copy the normal tree's demo data rather than writing it again with
# instrumented tools (CMakeLists.txt says why).
$(ASAN)/build.ninja:
	cmake -S . -B $(ASAN) -G Ninja -DTVK_SANITIZE=asan -DTVK_BUILD_BENCH=OFF \
	  -DTVK_DEMO_DATA_FROM=$(CURDIR)/$(RELEASE)/demo_data

$(TSAN)/build.ninja:
	cmake -S . -B $(TSAN) -G Ninja -DTVK_SANITIZE=tsan -DTVK_THREADED_TESTS_ONLY=ON -DTVK_BUILD_BENCH=OFF \
	  -DTVK_DEMO_DATA_FROM=$(CURDIR)/$(RELEASE)/demo_data

$(FUZZ)/build.ninja:
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ) -G Ninja -DTVK_LIBFUZZER=ON -DTVK_BUILD_BENCH=OFF

$(CLANG_CHECK)/build.ninja:
	CC=clang CXX=clang++ cmake -S . -B $(CLANG_CHECK) -G Ninja -DTVK_LIBFUZZER=ON -DTVK_SYNTAX_ONLY=ON -DTVK_BUILD_BENCH=OFF

build: deps $(RELEASE)/build.ninja
	ninja -C $(RELEASE) -j $(JOBS)

# The engine's start-up trace goes to stderr (TVK_LOG); the run ends with Ctrl+C, or after
# TVK_MAX_FRAMES frames when that is set. RUN_ARGS is the game's command line.
RUN_ARGS ?= -windowed
run: deps $(RELEASE)/build.ninja
	ninja -C $(RELEASE) -j $(JOBS) runnable
	data_root="$(CURDIR)/$(RELEASE)/demo_data"
	cd "$$data_root" && TVK_LOG="$${TVK_LOG:-1}" TVK_DATA_ROOT="$$data_root" "$(CURDIR)/$(RELEASE)/game_exe" $(RUN_ARGS)

test-release: deps $(RELEASE)/build.ninja
	ninja -C $(RELEASE) -j $(JOBS)
	ctest --test-dir $(RELEASE) $(CTEST_ARGS)

# llvmpipe draws on the calling thread here too, as under ThreadSanitizer: the slow instrumented
# programs share a small machine without Mesa's rasteriser threads.
test-asan: deps $(RELEASE)/build.ninja $(ASAN)/build.ninja
	ninja -C $(RELEASE) -j $(JOBS) demo_data
	ninja -C $(ASAN) -j $(JOBS)
	LP_NUM_THREADS=0 ctest --test-dir $(ASAN) $(CTEST_ARGS)

test-tsan: deps $(RELEASE)/build.ninja $(TSAN)/build.ninja
	ninja -C $(RELEASE) -j $(JOBS) demo_data
	ninja -C $(TSAN) -j $(JOBS)
	LP_NUM_THREADS=0 ctest --test-dir $(TSAN) $(CTEST_ARGS) --no-tests=ignore

# The fuzz build's compiles, flags and all, parsed by clang without generating code; the other
# runs build with GCC, which accepts some code that this clang refuses.
test-clang: deps $(CLANG_CHECK)/build.ninja
	ninja -C $(CLANG_CHECK) -j $(JOBS) fuzz_targets

# All four runs happen even when one fails; the status is non-zero when any failed.
test: deps
	status=0
	$(MAKE) --no-print-directory test-release || status=1
	$(MAKE) --no-print-directory test-asan || status=1
	$(MAKE) --no-print-directory test-tsan || status=1
	$(MAKE) --no-print-directory test-clang || status=1
	if [ $$status -ne 0 ]; then echo "make test: FAILED"; else echo "make test: all passed"; fi
	exit $$status

# The AI frame's case runs on the woods' path graph of the built demo data.
bench: deps $(RELEASE)/build.ninja
	ninja -C $(RELEASE) -j $(JOBS) tvk_bench demo_data
	$(RELEASE)/tvk_bench $(BENCH_ARGS)

fuzz: deps $(FUZZ)/build.ninja
	ninja -C $(FUZZ) -j $(JOBS) fuzz_targets
	for target in $(FUZZ)/fuzz_*; do
	  name=$${target##*/fuzz_}
	  corpus="$(BUILD)/fuzz-corpus/$$name"
	  mkdir -p "$$corpus"
	  echo "== fuzzing $$name for $(FUZZ_SECONDS)s"
	  TVK_USER_ROOT="$(CURDIR)/$(FUZZ)/user_root" "$$target" -max_total_time=$(FUZZ_SECONDS) -timeout=$(FUZZ_TIMEOUT) \
	    -print_final_stats=1 "$$corpus" "fuzz/corpus/$$name"
	done

clean:
	rm -rf $(BUILD)
