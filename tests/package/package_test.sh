#!/usr/bin/env bash
# Checks of what a user installs: the desktop files, the tree that
# `cmake --install` lays out, the installed programs, and the Debian package.
#
#   package_test.sh desktop-file        SOURCE_DIR
#   package_test.sh metainfo            SOURCE_DIR
#   package_test.sh install-tree        SOURCE_DIR BUILD_DIR PROGRAM...
#   package_test.sh installed-programs  SOURCE_DIR BUILD_DIR PROGRAM...
#   package_test.sh deb                 SOURCE_DIR BUILD_DIR PROGRAM...
#   package_test.sh manual              SOURCE_DIR BUILD_DIR PROGRAM...
#   package_test.sh lintian             SOURCE_DIR BUILD_DIR PROGRAM...
#
# PROGRAM... are the programs this build installs (kalvaro, kalvaro-export,
# kalvaro-capture, kalvaro-scope-sim). CMAKE_COMMAND and CPACK_COMMAND name
# the CMake of the build (default: the ones on PATH). Exit code 77 means a
# tool the check needs is missing.
set -uo pipefail
cmake=${CMAKE_COMMAND:-cmake}
cpack=${CPACK_COMMAND:-cpack}

mode=$1
source_dir=$2
shift 2

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
skip() {
  echo "SKIPPED: $*"
  exit 77
}
need() {
  command -v "$1" >/dev/null 2>&1 || skip "$1 is not installed"
}
finish() {
  if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
  fi
  echo "OK"
  exit 0
}

work=$(mktemp -d "${TMPDIR:-/tmp}/kalvaro-package-test.XXXXXX")
# Programs this script started and has not reaped yet; only those are killed.
children=()
reap() {  # PID; waits for it and returns its exit status
  local pid=$1 code kept=()
  wait "$pid"
  code=$?
  for p in "${children[@]}"; do
    [ "$p" = "$pid" ] || kept+=("$p")
  done
  children=("${kept[@]}")
  return "$code"
}
cleanup() {
  local pid
  for pid in "${children[@]}"; do
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  rm -rf "$work"
}
trap cleanup EXIT

# The files below a prefix that an install must hold, relative to it, sorted.
expected_files() {  # PROGRAM...
  {
    local program sample size
    for program in "$@"; do
      echo "bin/$program"
      echo "share/man/man1/$program.1.gz"
    done
    echo share/doc/kalvaro/copyright
    echo share/doc/kalvaro/changelog.gz
    echo share/applications/kalvaro.desktop
    echo share/metainfo/io.github.kalvaro.Kalvaro.metainfo.xml
    echo share/icons/hicolor/scalable/apps/kalvaro.svg
    for size in 48 64 128 256; do
      echo "share/icons/hicolor/${size}x${size}/apps/kalvaro.png"
    done
    for sample in "$source_dir"/samples/*.hmg; do
      echo "share/kalvaro/samples/$(basename "$sample")"
    done
  } | LC_ALL=C sort
}

check_file_list() {  # WHAT ACTUAL-LIST-FILE PROGRAM...
  local what=$1 actual=$2
  shift 2
  expected_files "$@" >"$work/expected.txt"
  if ! diff -u "$work/expected.txt" "$actual" >"$work/list.diff"; then
    fail "$what differs from the expected files (- expected, + found):"
    cat "$work/list.diff" >&2
  fi
}

# An installed program must find everything it links outside the build: no
# RPATH or RUNPATH at all (the Qt libraries are in the system's library
# folders) and no library resolved from the build or source tree.
check_binary() {  # FILE BUILD_DIR
  local file=$1 build_dir=$2 name
  name=$(basename "$file")
  if readelf -d "$file" | grep -E '\((RPATH|RUNPATH)\)' >"$work/rpath.txt"; then
    fail "$name carries a library search path: $(cat "$work/rpath.txt")"
  fi
  if ! ldd "$file" >"$work/ldd.txt" 2>&1; then
    fail "ldd $name failed: $(cat "$work/ldd.txt")"
  fi
  if grep -F 'not found' "$work/ldd.txt" >&2; then
    fail "$name misses a shared library"
  fi
  if grep -F -e "$build_dir" -e "$source_dir" "$work/ldd.txt" >&2; then
    fail "$name loads a library from the build or source tree"
  fi
}

# The PNG's own width and height must match the hicolor folder it lies in.
check_icon_sizes() {  # PREFIX
  local size png dims
  for size in 48 64 128 256; do
    png="$1/share/icons/hicolor/${size}x${size}/apps/kalvaro.png"
    [ -f "$png" ] || continue
    dims=$(od -An -tu1 -j16 -N8 "$png" |
      awk '{ print $1*16777216 + $2*65536 + $3*256 + $4 "x" $5*16777216 + $6*65536 + $7*256 + $8 }')
    [ "$dims" = "${size}x${size}" ] || fail "icon in ${size}x${size} is $dims"
  done
}

install_into() {  # BUILD_DIR PREFIX
  if ! "$cmake" --install "$1" --prefix "$2" >"$work/install.log" 2>&1; then
    cat "$work/install.log" >&2
    fail "cmake --install failed"
    finish
  fi
}

wait_for_exit() {  # PID SECONDS; true once the process has ended
  local i
  for ((i = 0; i < $2 * 10; i++)); do
    kill -0 "$1" 2>/dev/null || return 0
    sleep 0.1
  done
  return 1
}

# Starts the installed kalvaro, lets it come up for 2 s, sends SIGTERM and
# expects it to close its window and end with exit code 0.
start_and_terminate() {  # WHAT XDG_CONFIG_HOME
  local what=$1 app code
  mkdir -p "$2"
  XDG_CONFIG_HOME=$2 "$prefix/bin/kalvaro" >"$work/kalvaro.out" 2>"$work/kalvaro.err" &
  app=$!
  children+=("$app")
  sleep 2
  if ! kill -0 "$app" 2>/dev/null; then
    reap "$app"
    fail "$what: the installed kalvaro ended within 2 s (exit code $?)"
    cat "$work/kalvaro.out" "$work/kalvaro.err" >&2
    return
  fi
  kill -TERM "$app"
  if ! wait_for_exit "$app" 10; then
    fail "$what: the installed kalvaro did not end within 10 s of SIGTERM"
    cat "$work/kalvaro.out" "$work/kalvaro.err" >&2
    return
  fi
  reap "$app"
  code=$?
  if [ "$code" -ne 0 ]; then
    fail "$what: the installed kalvaro ended with exit code $code after SIGTERM"
    cat "$work/kalvaro.out" "$work/kalvaro.err" >&2
  fi
}

# Makes the Debian package of the build in $work and sets $deb to its path.
make_deb() {  # BUILD_DIR
  arch=$(dpkg --print-architecture)
  deb=$work/kalvaro_0.2_${arch}.deb
  if ! "$cpack" -G DEB --config "$1/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log" >&2
    fail "cpack failed"
    finish
  fi
  if [ ! -f "$deb" ]; then
    ls "$work" >&2
    fail "cpack made no $(basename "$deb")"
    finish
  fi
}

case $mode in
desktop-file)
  need desktop-file-validate
  desktop-file-validate "$source_dir/data/kalvaro.desktop" || fail "desktop-file-validate"
  finish
  ;;

metainfo)
  need appstreamcli
  appstreamcli validate --no-net "$source_dir/data/io.github.kalvaro.Kalvaro.metainfo.xml" ||
    fail "appstreamcli validate"
  finish
  ;;

install-tree)
  build_dir=$1
  shift
  need readelf
  need ldd
  prefix=$work/prefix
  install_into "$build_dir" "$prefix"
  (cd "$prefix" && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort) >"$work/actual.txt"
  check_file_list "the installed tree" "$work/actual.txt" "$@"
  for program in "$@"; do
    if [ -x "$prefix/bin/$program" ]; then
      check_binary "$prefix/bin/$program" "$build_dir"
    else
      fail "bin/$program is not an executable"
    fi
  done
  for sample in "$source_dir"/samples/*.hmg; do
    cmp -s "$sample" "$prefix/share/kalvaro/samples/$(basename "$sample")" ||
      fail "installed $(basename "$sample") differs from the source"
  done
  check_icon_sizes "$prefix"
  # The menu entry, the icon and the metainfo must find one another as installed.
  if command -v appstreamcli >/dev/null 2>&1; then
    appstreamcli validate-tree --no-net "$prefix" || fail "appstreamcli validate-tree"
  else
    echo "note: appstreamcli is not installed; the installed tree is not validated"
  fi
  finish
  ;;

installed-programs)
  build_dir=$1
  shift
  prefix=$work/prefix
  install_into "$build_dir" "$prefix"
  # Nothing of the build tree on the way: own folder, own home, own settings.
  mkdir -p "$work/run" "$work/home" "$work/config/kalvaro" "$work/runtime"
  chmod 700 "$work/runtime"
  cd "$work/run" || exit 1
  export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/runtime
  export QT_QPA_PLATFORM=offscreen
  unset LD_LIBRARY_PATH

  "$prefix/bin/kalvaro-scope-sim" >"$work/sim.out" 2>"$work/sim.err" &
  sim=$!
  children+=("$sim")
  pty=
  for _ in $(seq 100); do
    pty=$(sed -n 's/^PTY //p' "$work/sim.out")
    [ -n "$pty" ] && break
    kill -0 "$sim" 2>/dev/null || break
    sleep 0.1
  done
  if [ -z "$pty" ] || [ ! -e "$pty" ]; then
    cat "$work/sim.err" >&2
    fail "the installed kalvaro-scope-sim reported no pseudo-terminal"
    finish
  fi
  echo "kalvaro-scope-sim serves $pty"

  if [[ " $* " == *" kalvaro "* ]]; then
    # A first start from the menu shows the serial setup dialog before the
    # window; a later one, with the settings stored, opens the port and shows
    # the window. Logging out sends SIGTERM either way.
    start_and_terminate "first start" "$work/first-config"
    cat >"$work/config/kalvaro/morvane.ini" <<INI
[ComPort1]
Port=$pty
BaudRate=115200
StopBits=2
DataBits=8
Parity=None
FlowControl=None
INI
    cp "$work/config/kalvaro/morvane.ini" "$work/morvane.ini.before"
    start_and_terminate "start with the simulator's port" "$work/config"
    # A start with stored settings is no first run: the file stays as it was.
    cmp -s "$work/morvane.ini.before" "$work/config/kalvaro/morvane.ini" ||
      fail "the installed kalvaro changed morvane.ini on an ordinary start"
  else
    echo "note: this build has no kalvaro program; only the simulator was started"
  fi

  # The installed exporter turns the installed samples into a plot and a spectrum each.
  if [[ " $* " == *" kalvaro-export "* ]]; then
    if "$prefix/bin/kalvaro-export" --png --csv --out "$work/export" "$prefix/share/kalvaro/samples" \
      >"$work/export.log" 2>&1; then
      for sample in "$prefix"/share/kalvaro/samples/*.hmg; do
        base=$(basename "$sample" .hmg)
        [ -s "$work/export/$base.png" ] || fail "kalvaro-export wrote no $base.png"
        [ -s "$work/export/$base.csv" ] || fail "kalvaro-export wrote no $base.csv"
      done
    else
      cat "$work/export.log" >&2
      fail "the installed kalvaro-export failed on the installed samples"
    fi
  fi

  # The installed capture fetches a record from the simulator, writes it and
  # measures it, with the port given on its command line.
  if [[ " $* " == *" kalvaro-capture "* ]]; then
    if "$prefix/bin/kalvaro-capture" --port "$pty" --flow none --count 2 --out "$work/records" \
      --measure >"$work/capture.csv" 2>"$work/capture.log"; then
      [ "$(find "$work/records" -name '*.hmg' -size 2049c | wc -l)" -eq 2 ] ||
        fail "kalvaro-capture did not write its 2 records"
      [ "$(grep -c ',ch1,' "$work/capture.csv")" -eq 3 ] ||
        fail "kalvaro-capture did not print its 2 rows and the summary"
    else
      cat "$work/capture.log" >&2
      fail "the installed kalvaro-capture failed against the installed simulator"
    fi
  fi

  if kill -0 "$sim" 2>/dev/null; then
    kill -TERM "$sim"
    if wait_for_exit "$sim" 10; then
      reap "$sim"
      code=$?
      [ "$code" -eq 0 ] || fail "kalvaro-scope-sim ended with exit code $code after SIGTERM"
    else
      fail "kalvaro-scope-sim did not end within 10 s of SIGTERM"
    fi
  else
    reap "$sim"
    fail "kalvaro-scope-sim ended by itself (exit code $?)"
    cat "$work/sim.err" >&2
  fi
  finish
  ;;

deb)
  build_dir=$1
  shift
  need dpkg-deb
  need dpkg-shlibdeps
  need readelf
  need ldd
  make_deb "$build_dir"
  dpkg-deb -I "$deb"

  field() { dpkg-deb -f "$deb" "$1"; }
  [ "$(field Package)" = kalvaro ] || fail "Package is '$(field Package)'"
  [ "$(field Version)" = 0.2 ] || fail "Version is '$(field Version)'"
  [ "$(field Architecture)" = "$arch" ] || fail "Architecture is '$(field Architecture)'"
  [ "$(field Section)" = science ] || fail "Section is '$(field Section)'"
  [[ "$(field Maintainer)" =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] ||
    fail "Maintainer is not 'name <e-mail>': '$(field Maintainer)'"
  synopsis=$(field Description | head -n1)
  [ -n "$synopsis" ] && [ ${#synopsis} -le 80 ] || fail "Description's first line is '$synopsis'"
  [ "$(field Description | wc -l)" -ge 2 ] || fail "Description has no long text"

  # Depends: names only, without versions and alternatives.
  field Depends | tr ',|' '\n\n' | sed -E 's/\(.*\)//; s/^[[:space:]]+//; s/[[:space:]]+$//' |
    grep -v '^$' | LC_ALL=C sort -u >"$work/depends.txt"
  required=(qt6-qpa-plugins fonts-dejavu-core libc6 libstdc++6)
  if [[ " $* " == *" kalvaro "* ]]; then
    required+=(libqt6core6 libqt6gui6 libqt6widgets6 libqt6serialport6 libqt6printsupport6)
  fi
  for package in "${required[@]}"; do
    grep -qx -- "$package" "$work/depends.txt" || fail "Depends lacks $package"
  done
  if grep -E -e '-dev(-|$)' -e '^(cmake|ninja-build|build-essential|g\+\+|dpkg-dev)$' \
    "$work/depends.txt" >&2; then
    fail "Depends names packages for development"
  fi

  # The same files as an install, all below /usr, owned by root.
  dpkg-deb -c "$deb" >"$work/contents.txt"
  awk '$1 !~ /^d/ { print $6 }' "$work/contents.txt" | sed 's|^\./usr/||' | LC_ALL=C sort \
    >"$work/actual.txt"
  check_file_list "the package's file list" "$work/actual.txt" "$@"
  awk '{ print $6 }' "$work/contents.txt" | grep -v '^\./usr/' | grep -vx '\./' >&2 &&
    fail "the package holds files outside /usr"
  awk '$2 != "root/root"' "$work/contents.txt" | grep . >&2 &&
    fail "the package holds files not owned by root"

  dpkg-deb -x "$deb" "$work/root"
  for program in "$@"; do
    file=$work/root/usr/bin/$program
    [ -f "$file" ] || continue
    check_binary "$file" "$build_dir"
    readelf -S "$file" | grep -q -e '\.symtab' -e '\.debug_' && fail "usr/bin/$program is not stripped"
  done
  finish
  ;;

manual)
  # Each installed program has a manual page that man renders without a
  # warning, under the program's name, and that names every long option the
  # program's --help lists.
  build_dir=$1
  shift
  need man
  prefix=$work/prefix
  install_into "$build_dir" "$prefix"
  for program in "$@"; do
    page=$prefix/share/man/man1/$program.1.gz
    if [ ! -f "$page" ]; then
      fail "no manual page for $program"
      continue
    fi
    if ! LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" \
      >/dev/null 2>"$work/man.err" || [ -s "$work/man.err" ]; then
      cat "$work/man.err" >&2
      fail "man -l $program.1.gz warns or fails"
    fi
    MANWIDTH=200 man -E ascii -l "$page" 2>/dev/null | col -b >"$work/page.txt"
    grep -A1 -x 'NAME' "$work/page.txt" | grep -q -E "^ +$program - " ||
      fail "the manual page of $program does not name it under NAME"
    if [ "$program" = kalvaro ]; then
      # Every file the window keeps between runs, as the files page lists
      # them, has its entry under FILES.
      sed -n '/^FILES$/,/^[A-Z][A-Z ]*$/p' "$work/page.txt" >"$work/files.txt"
      kept=$(grep -oE '^- `[a-z]+\.ini`' "$source_dir/docs/files.md" | tr -d '`-')
      [ -n "$kept" ] || fail "docs/files.md lists no settings file"
      for file in $kept; do
        grep -qF -- "/kalvaro/$file" "$work/files.txt" ||
          fail "the manual page of kalvaro does not name $file under FILES"
      done
      # The window program takes no options and has no --help to ask.
      continue
    fi
    if ! "$prefix/bin/$program" --help >"$work/help.txt" 2>&1; then
      fail "$program --help failed"
      continue
    fi
    grep -oE -- '--[a-z0-9][a-z0-9-]*' "$work/help.txt" | LC_ALL=C sort -u >"$work/options.txt"
    [ -s "$work/options.txt" ] || fail "$program --help lists no options"
    while read -r option; do
      grep -qF -- "$option" "$work/page.txt" ||
        fail "the manual page of $program does not describe $option"
    done <"$work/options.txt"
  done
  finish
  ;;

lintian)
  # lintian finds no error and no warning in the package.
  build_dir=$1
  shift
  need lintian
  need dpkg-deb
  make_deb "$build_dir"
  if ! lintian --fail-on error,warning "$deb" >"$work/lintian.txt" 2>&1; then
    cat "$work/lintian.txt" >&2
    fail "lintian reports errors or warnings"
  fi
  grep -E '^[EW]: ' "$work/lintian.txt" >&2 && fail "lintian reports errors or warnings"
  finish
  ;;

*)
  echo "unknown check: $mode" >&2
  exit 2
  ;;
esac
