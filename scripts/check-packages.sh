#!/usr/bin/env bash
# Builds the Debian packages and checks them without installing them:
#   scripts/check-packages.sh [release-tree]
# The packages are unpacked with dpkg -x (no root needed) into a scratch
# folder; the consumer program is built against that folder through the CMake
# package (asking for the packages' exact version) and through qdb.pc, and
# run (reading a Jet file of the shared fixtures, through the Jet reader
# program of the runtime package), and so is the tools package's qdb program.
# The checks: the Depends of the runtime package and of the tools package name
# the package of every NEEDED entry of their libraries and programs; the
# development and the tools packages depend on exactly this runtime; the
# version of the packages, of the library file, of the headers, the one
# qdbVersion() answers and the one the unpacked qdb program prints are the
# same; the tools package ships the manual page; each package carries the
# licence as its copyright.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=settings.sh
source "$root/scripts/settings.sh"
take_jobs_option
build_release_tree "${1:-}"
make_scratch packages
jet_fixture

say() { echo "check-packages: $*"; }
fail() {
  echo "check-packages: $*" >&2
  exit 1
}

rm -f "$release_tree"/*.deb
(cd "$release_tree" && cpack >"$work/cpack.log" 2>&1) || {
  cat "$work/cpack.log" >&2
  fail "cpack failed"
}

runtime_deb=$(find "$release_tree" -maxdepth 1 -name 'libqdb[0-9]*_*.deb' -print -quit)
dev_deb=$(find "$release_tree" -maxdepth 1 -name 'libqdb-dev_*.deb' -print -quit)
tools_deb=$(find "$release_tree" -maxdepth 1 -name 'qdb-tools_*.deb' -print -quit)
[ -n "$runtime_deb" ] && [ -n "$dev_deb" ] && [ -n "$tools_deb" ] ||
  fail "cpack made no libqdb<N>, libqdb-dev and qdb-tools packages in $release_tree"
runtime=$(dpkg-deb -f "$runtime_deb" Package)
version=$(dpkg-deb -f "$runtime_deb" Version)
say "built $(basename "$runtime_deb"), $(basename "$dev_deb") and $(basename "$tools_deb")"

unpacked=$work/root
for deb in "$runtime_deb" "$dev_deb" "$tools_deb"; do
  dpkg -x "$deb" "$unpacked"
done
library=$(find "$unpacked" -name 'libqdb.so.*.*' -type f -print -quit)
[ -n "$library" ] || fail "$runtime holds no libqdb.so.<version>"
libdir=$(dirname "$library")

# Names and versions.
soname=$(readelf -d "$library" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
[ "$runtime" = "${soname%%.so*}${soname##*.so.}" ] || fail "the runtime package $runtime is not named after the SONAME $soname"
for deb in "$dev_deb" "$tools_deb"; do
  [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "$(basename "$deb") does not carry the version $version"
done
[ "$(basename "$library")" = "libqdb.so.$version" ] || fail "$(basename "$library") does not carry the package version $version"
[ "${version%%.*}" = "${soname##*.so.}" ] || fail "the SONAME $soname does not carry the major version of $version"
dev_depends=$(dpkg-deb -f "$dev_deb" Depends)
[ "$dev_depends" = "$runtime (= $version)" ] || fail "libqdb-dev depends on \"$dev_depends\", not on $runtime (= $version)"
case ", $(dpkg-deb -f "$tools_deb" Depends), " in
*", $runtime (= $version), "*) ;;
*) fail "qdb-tools depends on \"$(dpkg-deb -f "$tools_deb" Depends)\", not on $runtime (= $version)" ;;
esac
for deb in "$runtime_deb" "$dev_deb" "$tools_deb"; do
  package=$(dpkg-deb -f "$deb" Package)
  cmp -s "$root/LICENSE" "$unpacked/usr/share/doc/$package/copyright" || fail "$package does not carry LICENSE as its copyright"
done

# Every NEEDED entry of every program and library in a package must come from
# the package itself, from the runtime package, or from a package that it
# depends on.
check_needed() {
  local deb=$1 contents=$work/contents-$(dpkg-deb -f "$1" Package)
  local depends depended file needed path provider candidate
  local uncovered=() checked=()
  depends=$(dpkg-deb -f "$deb" Depends)
  depended=" $(echo "$depends" | sed 's/([^)]*)//g; s/|/,/g' | tr ',' '\n' | awk '{ print $1 }' | tr '\n' ' ') "
  dpkg -x "$deb" "$contents"
  while IFS= read -r -d '' file; do
    readelf -h "$file" >/dev/null 2>&1 || continue
    checked+=("$(basename "$file")")
    for needed in $(readelf -d "$file" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
      [ -z "$(find "$contents" "$work/runtime" -name "$needed" -print -quit)" ] || continue
      # Where the loader finds it: "name => path" or, for the loader itself, "path".
      # (No early exit in these readers: a writer cut off by it fails the pipeline.)
      path=$(LD_LIBRARY_PATH="$libdir" ldd "$file" | awk -v lib="$needed" '
        $1 == lib && $2 == "=>" && path == "" { path = $3 }
        $1 ~ ("/" lib "$") && path == "" { path = $1 }
        END { print path }')
      [ -n "$path" ] || fail "$(basename "$file") needs $needed, which this machine does not have"
      provider=""
      for candidate in "$path" "$(readlink -f "$path")" "/usr$path" "${path#/usr}"; do
        provider=$(dpkg-query -S "$candidate" 2>/dev/null | sed -n '1s/:.*//p') && [ -n "$provider" ] && break
      done
      [ -n "$provider" ] || fail "no installed package provides $needed ($path)"
      case "$depended" in
      *" $provider "*) ;;
      *) uncovered+=("$needed ($provider)") ;;
      esac
    done
  done < <(find "$contents" -type f -print0)
  [ ${#uncovered[@]} -eq 0 ] || fail "Depends \"$depends\" of $(basename "$deb") misses ${uncovered[*]}"
  say "$(dpkg-deb -f "$deb" Package) Depends: $depends"
  say "it covers every NEEDED entry of ${checked[*]}"
}
mkdir -p "$work/runtime"
dpkg -x "$runtime_deb" "$work/runtime"
check_needed "$runtime_deb"
check_needed "$tools_deb"

# The tools package's program, on the unpacked library, and its manual page.
tool=$unpacked/usr/bin/qdb
[ -x "$tool" ] || fail "qdb-tools holds no usr/bin/qdb"
[ "$(LD_LIBRARY_PATH="$libdir" "$tool" --version)" = "qdb $version" ] || fail "the unpacked qdb does not say qdb $version"
case "$(LD_LIBRARY_PATH="$libdir" ldd "$tool")" in
*"$libdir/libqdb.so.${version%%.*} "*) ;;
*) fail "the unpacked qdb did not load the unpacked library" ;;
esac
manual=$unpacked/usr/share/man/man1/qdb.1.gz
gzip -dc "$manual" 2>/dev/null | grep -q "^\.TH QDB 1 .*qdb $version" || fail "qdb-tools holds no manual page qdb.1.gz of $version"
say "qdb-tools: qdb $version runs on the unpacked library, with its manual page"

# The consumer, through the unpacked CMake package at the packages' exact version.
cmake -S "$root/tests/consumer" -B "$work/consumer" -DCMAKE_PREFIX_PATH="$unpacked/usr" \
  -DQDB_CONSUMER_VERSION="$version" >/dev/null
cmake --build "$work/consumer" >/dev/null
[ -x "$libdir/qdb/qdb-jet-reader" ] || fail "$runtime holds no Jet reader program in $libdir/qdb"
output=$(LD_LIBRARY_PATH="$libdir" "$work/consumer/consumer" "${jet[@]}") || fail "the consumer program failed: $output"
echo "$output"
[ "$(echo "$output" | tail -n 1)" = "headers $version ($version), library $version" ] ||
  fail "the headers' version and qdbVersion() do not both say $version"
case "$(LD_LIBRARY_PATH="$libdir" ldd "$work/consumer/consumer")" in
*"$libdir/libqdb.so.${version%%.*} "*) ;;
*) fail "the consumer did not load the unpacked library" ;;
esac

# And through the unpacked qdb.pc, under the standard the application picks.
export PKG_CONFIG_PATH="$libdir/pkgconfig"
[ "$(pkg-config --modversion qdb)" = "$version" ] || fail "qdb.pc says version $(pkg-config --modversion qdb)"
case " $(pkg-config --cflags qdb) " in
*" -std="*) fail "qdb.pc sets the C++ standard: $(pkg-config --cflags qdb)" ;;
esac
for standard in c++17 c++20; do
  # shellcheck disable=SC2046
  g++ -std=$standard -Werror "$root/tests/consumer/families.cpp" -o "$work/families-$standard" \
    $(pkg-config --cflags --libs qdb)
  LD_LIBRARY_PATH="$libdir" "$work/families-$standard" >/dev/null || fail "the program built at -std=$standard failed"
done
say "the unpacked packages serve the consumer through the CMake package and qdb.pc (-std=c++17 and -std=c++20)"
