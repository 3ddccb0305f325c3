#!/usr/bin/env bash
# Cross-builds the Windows x64 program on Debian 12: build-win/bilumo.exe and
# build-win/bilumo-console.exe, fully static (only Windows system DLLs), client embedded.
# Toolchain and header-only libraries come from Debian's binary packages; the C libraries that
# Debian ships only for Linux are built from Debian's source packages into build-win/deps, once.
#
# Usage: scripts/build-windows.sh [--no-client] [--test] [--smoke]
#   --no-client  use the client already in public/build instead of building it again
#   --test       also build the C++ tests and run them under Wine (ctest)
#   --smoke      run the smoke test (tests/windows/smoke.mjs) against the exe under Wine
# Environment: JOBS (default: nproc), OUT (default: build-win). Delete build-win/deps to rebuild
# the libraries.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
OUT=${OUT:-$ROOT/build-win}
DEPS=$OUT/deps
JOBS=${JOBS:-$(nproc)}
T=x86_64-w64-mingw32
CC=$T-gcc-posix
build_client=1 run_tests="" run_smoke=""
for arg in "$@"; do
  case $arg in
    --no-client) build_client="" ;;
    --test) run_tests=1 ;;
    --smoke) run_smoke=1 ;;
    *) echo "usage: $0 [--no-client] [--test] [--smoke]" >&2; exit 2 ;;
  esac
done
log() { printf '[%(%T)T] build-windows: %s\n' -1 "$*"; }
# A failing step shows the tail of its log instead of a bare exit code.
run_logged() {
  local logfile=$1; shift
  if ! "$@" >"$logfile" 2>&1; then
    echo "build-windows: failed: $* (log: $logfile)" >&2; tail -n 30 "$logfile" >&2; return 1
  fi
}
mkdir -p "$DEPS"/{src,dl,lib,include,tzdata,build}

# --- Debian packages: toolchain, generators, header-only libraries, Wine -------------------
packages=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  libz-mingw-w64-dev dpkg-dev tcl autoconf automake libtool make cmake ninja-build
  libboost1.81-dev libspdlog-dev libfmt-dev googletest)
[[ -n $run_tests || -n $run_smoke ]] && packages+=(wine64)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  log "installing ${missing[*]}"
  sudo_cmd=(); [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# --- a private apt configuration with deb-src lines (the system's sources stay untouched) ---
APTD=$DEPS/apt
APT=(-o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$APTD/sources.list.d"
  -o Dir::State::Lists="$APTD/lists" -o Dir::Cache="$APTD/cache")
if [[ ! -f $APTD/stamp ]]; then
  mkdir -p "$APTD/sources.list.d" "$APTD/lists/partial" "$APTD/cache/archives/partial"
  for f in /etc/apt/sources.list.d/*.sources; do
    [[ -f $f ]] && sed 's/^Types: deb$/Types: deb deb-src/' "$f" >"$APTD/sources.list.d/$(basename "$f")"
  done
  if [[ -f /etc/apt/sources.list ]]; then
    sed -n 's/^deb \(.*\)$/deb \1\ndeb-src \1/p' /etc/apt/sources.list >"$APTD/sources.list.d/system.list"
  fi
  log "apt-get update (private, with deb-src)"
  apt-get -qq "${APT[@]}" update
  touch "$APTD/stamp"
fi

# fetch_src PKG: the newest version whose files the mirror really serves, Debian's patches applied.
# The index can name a version whose files are not on the mirror yet: older ones are tried, and
# only when no complete source package can be had is the bare upstream tarball used.
fetch_src() {
  local pkg=$1 dir=$DEPS/src/$1 v u orig vers
  [[ -d $dir ]] && return 0
  mkdir -p "$DEPS/dl/$pkg"; pushd "$DEPS/dl/$pkg" >/dev/null
  vers=$(apt-cache "${APT[@]}" showsrc "$pkg" | awk '/^Version:/{print $2}' | sort -Vru)
  for v in $vers; do
    u=${v#*:}
    if apt-get "${APT[@]}" -qq source --download-only "$pkg=$v" >/dev/null 2>&1 &&
      dpkg-source --no-check -x "${pkg}_${u}.dsc" "$dir" >/dev/null 2>&1; then
      echo "$v" >"$dir/.debian-version"; popd >/dev/null; log "source $pkg $v"; return 0
    fi
    rm -rf "$dir"
  done
  for v in $vers; do
    u=${v#*:}
    orig=$(ls "${pkg}_${u%-*}".orig.tar.* 2>/dev/null | grep -v '\.asc$' | head -1 || true)
    if [[ -n $orig ]]; then
      mkdir -p "$dir" && tar -xf "$orig" -C "$dir" --strip-components=1
      echo "$v (upstream tarball only)" >"$dir/.debian-version"; popd >/dev/null
      log "source $pkg $v (upstream tarball only)"; return 0
    fi
  done
  popd >/dev/null; echo "build-windows: cannot fetch source package $pkg" >&2; return 1
}
built() { [[ -f $DEPS/build/$1.stamp ]]; }
mark_built() { touch "$DEPS/build/$1.stamp"; log "built $1"; }

# --- header-only libraries through a folder of links: /usr/include itself must never be on the
# MinGW include path, or glibc's headers shadow the Windows ones.
fetch_src howardhinnant-date
ln -sfn /usr/include/boost "$DEPS/include/boost"
ln -sfn /usr/include/spdlog "$DEPS/include/spdlog"
ln -sfn /usr/include/fmt "$DEPS/include/fmt"
ln -sfn "$DEPS/src/howardhinnant-date/include/date" "$DEPS/include/date"

if ! built sqlite; then
  fetch_src sqlite3
  b=$DEPS/build/sqlite; rm -rf "$b"; mkdir -p "$b"; cd "$b"
  run_logged cfg.log "$DEPS/src/sqlite3/configure" --disable-tcl
  run_logged mk.log make sqlite3.c
  run_logged cc.log $CC -O2 -DSQLITE_THREADSAFE=1 -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_ENABLE_MATH_FUNCTIONS \
    -c sqlite3.c -o sqlite3.o
  $T-ar rcs "$DEPS/lib/libsqlite3.a" sqlite3.o; cp sqlite3.h sqlite3ext.h "$DEPS/include/"
  mark_built sqlite
fi

if ! built utf8proc; then
  fetch_src utf8proc; cd "$DEPS/src/utf8proc"
  $CC -O2 -DUTF8PROC_STATIC -c utf8proc.c -o "$DEPS/build/utf8proc.o"
  $T-ar rcs "$DEPS/lib/libutf8proc.a" "$DEPS/build/utf8proc.o"; cp utf8proc.h "$DEPS/include/"
  mark_built utf8proc
fi

# zlib is Debian's own MinGW build (libz-mingw-w64-dev).
if ! built libpng; then
  fetch_src libpng1.6
  b=$DEPS/build/libpng; rm -rf "$b"; mkdir -p "$b"; cd "$b"
  run_logged cfg.log "$DEPS/src/libpng1.6/configure" --host=$T --prefix="$DEPS" --disable-shared --enable-static
  run_logged mk.log make -j"$JOBS" libpng16.la
  run_logged inst.log make install-libLTLIBRARIES install-pkgincludeHEADERS install-nodist_pkgincludeHEADERS
  cp "$DEPS/include/libpng16/"*.h "$DEPS/include/"
  mark_built libpng
fi

if ! built qrencode; then
  fetch_src qrencode
  # Its generated files come from a newer libtool than Debian 12's: regenerate them.
  (cd "$DEPS/src/qrencode" && run_logged "$DEPS/build/qrencode-autoreconf.log" autoreconf -fi)
  b=$DEPS/build/qrencode; rm -rf "$b"; mkdir -p "$b"; cd "$b"
  run_logged cfg.log "$DEPS/src/qrencode/configure" --host=$T --prefix="$DEPS" --disable-shared \
    --enable-static --without-tools
  run_logged mk.log make -j"$JOBS"
  run_logged inst.log make install
  mark_built qrencode
fi

# bcrypt only. libxcrypt has no Windows random source: the program always passes salt bytes.
if ! built xcrypt; then
  fetch_src libxcrypt
  cd "$DEPS/src/libxcrypt"; [[ -x configure ]] || run_logged autogen.log ./autogen.sh
  b=$DEPS/build/xcrypt; rm -rf "$b"; mkdir -p "$b"; cd "$b"
  run_logged cfg.log "$DEPS/src/libxcrypt/configure" --host=$T --prefix="$DEPS" --disable-shared \
    --enable-static --enable-hashes=bcrypt,bcrypt_y,bcrypt_a --enable-obsolete-api=no \
    --disable-werror --disable-symvers --disable-xcrypt-compat-files
  run_logged mk.log make -j"$JOBS" libcrypt.la
  run_logged inst.log make install-libLTLIBRARIES install-nodist_includeHEADERS
  mark_built xcrypt
fi

# IANA zone data, embedded in the exe (Windows has no zone database that date/tz can read).
# Comment lines are dropped: the parser reports lines it does not know on stderr.
if ! built tzdata; then
  fetch_src tzdata
  for f in asia australasia europe northamerica etcetera backward version; do
    sed -e '/^[[:space:]]*#/d' -e '/^[[:space:]]*$/d' "$DEPS/src/tzdata/$f" >"$DEPS/tzdata/$f"
  done
  mark_built tzdata
fi

# --- the client, then the program -------------------------------------------------------------
cd "$ROOT"
if [[ -n $build_client ]]; then
  log "client"
  npm run --silent build
fi
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
log "cmake"
run_logged "$OUT/cmake.log" cmake -S "$ROOT" -B "$OUT/app" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64-x86_64.cmake" -DBILUMO_WINDOWS_DEPS="$DEPS" \
  -DCMAKE_BUILD_TYPE=Release -DBILUMO_TESTS="$([[ -n $run_tests ]] && echo ON || echo OFF)" "${launcher[@]}"
# Wine runs the tests (and lists them at build time). No Mono or Gecko: they would be downloaded.
export WINEPREFIX=${WINEPREFIX:-$OUT/wineprefix} WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES="mscoree,mshtml="
log "build"
targets=(bilumo bilumo-console)
[[ -n $run_tests ]] && targets+=(bilumo_tests pricing_oracle)
run_logged "$OUT/build.log" ninja -C "$OUT/app" -j"$JOBS" "${targets[@]}"
$T-strip -o "$OUT/bilumo.exe" "$OUT/app/bilumo.exe"
$T-strip -o "$OUT/bilumo-console.exe" "$OUT/app/bilumo-console.exe"
log "bilumo.exe: $(stat -c %s "$OUT/bilumo.exe") bytes"
# Fully static: nothing but Windows' own DLLs may be imported.
imports=$($T-objdump -p "$OUT/bilumo.exe" | awk '/DLL Name:/{print $3}' | sort -u)
unexpected=$(grep -viE '^(advapi32|bcrypt|crypt32|gdi32|iphlpapi|kernel32|msvcrt|mswsock|ole32|oleaut32|rpcrt4|shell32|shlwapi|user32|userenv|ws2_32)\.dll$' <<<"$imports" || true)
if [[ -n $unexpected ]]; then
  echo "build-windows: bilumo.exe imports DLLs Windows does not ship: $unexpected" >&2; exit 1
fi

# Wine's null display driver: without an X server windows can still be made, so the program's
# hidden window (log-off, shutdown, taskkill) works in a headless Wine too.
if [[ (-n $run_tests || -n $run_smoke) && ! -f $WINEPREFIX/.bilumo-null-display ]]; then
  /usr/lib/wine/wine64 reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
  /usr/lib/wine/wineserver -w
  touch "$WINEPREFIX/.bilumo-null-display"
fi
if [[ -n $run_tests ]]; then
  log "ctest under Wine"
  ctest --test-dir "$OUT/app" --output-on-failure -j"$JOBS"
fi
if [[ -n $run_smoke ]]; then
  log "smoke test under Wine"
  # Wine's server creates the sockets, so it must start inside the namespace: wait for any
  # earlier one of this prefix to end first. In a namespace of its own the program's ports never
  # meet another copy running on this machine.
  /usr/lib/wine/wineserver -w
  if unshare -n true 2>/dev/null; then
    BILUMO_WINDOWS_EXE=$OUT/bilumo.exe unshare -n \
      bash -c 'ip link set lo up && exec node --test "$0"' "$ROOT/tests/windows/smoke.mjs"
  else
    BILUMO_WINDOWS_EXE=$OUT/bilumo.exe node --test "$ROOT/tests/windows/smoke.mjs"
  fi
  /usr/lib/wine/wineserver -w
fi
