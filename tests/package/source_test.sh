#!/usr/bin/env bash
# The source as a distribution takes it: the dist target's tarball holds
# exactly the tracked files and the RPM spec made from them under
# zirkovan-<version>/, all dated the release's day (debian/changelog's), and
# stays under 1 MB; cpack's own source package points at it instead;
# unpacked, it configures without any test library when the tests are off,
# and the README's play command builds the game from it and starts it (in the
# terminal, without a display).
# Usage: source_test.sh SOURCE_DIR WORK_DIR
set -euo pipefail
source_dir=$(realpath "$1")
work=$(realpath -m "$2")
version=$(sed -n 's/^project(zirkovan VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
name=zirkovan-$version

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

rm -rf "$work"
mkdir -p "$work"
echo "== the tarball"
cmake -S "$source_dir" -B "$work/tree" -DZK_BUILD_TESTS=OFF >/dev/null
cmake --build "$work/tree" --target dist >/dev/null
tarball=$work/tree/$name.tar.xz
[ -f "$tarball" ] || fail "no $tarball"
size=$(stat -c %s "$tarball")
echo "$name.tar.xz: $size bytes"
[ "$size" -lt 1048576 ] || fail "the tarball is $size bytes, not under 1 MB"
tar -tJf "$tarball" | grep -v '/$' | sort >"$work/listed"
(git -C "$source_dir" ls-files && echo zirkovan.spec) | sed "s,^,$name/," | sort >"$work/tracked"
diff -u "$work/tracked" "$work/listed" || fail "the tarball does not hold exactly the tracked files and the spec"
head -5 "$work/listed"
release=$(date -u -d "@$(dpkg-parsechangelog -l "$source_dir/debian/changelog" -S Timestamp)" '+%Y-%m-%d %H:%M:%S')
dates=$(tar --full-time --utc -tvJf "$tarball" | awk '{print $4, $5}' | sort -u)
[ "$dates" = "$release" ] || fail "the tarball's files are dated $dates, not the release's $release"
if (cd "$work/tree" && cpack --config CPackSourceConfig.cmake) >"$work/cpack.out" 2>&1; then
  fail "cpack made a source package of its own"
fi
grep -q -- "--target dist" "$work/cpack.out" || fail "cpack's source package does not point at dist: $(cat "$work/cpack.out")"

echo "== build and start the game from it"
tar -xJf "$tarball" -C "$work"
cd "$work/$name"
# No test library is looked for when the tests are off.
cmake --no-warn-unused-cli -B build/plain -DZK_BUILD_TESTS=OFF -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON >/dev/null ||
  fail "configuring with -DZK_BUILD_TESTS=OFF needed a test library"
[ "$(scripts/play.sh --version | tail -1)" = "zirkovan $version" ] || fail "scripts/play.sh --version"
# Without a display and a terminal: the no-graphics message, then the end of
# input ends the game with 0.
out=$(env -u DISPLAY -u WAYLAND_DISPLAY scripts/play.sh --terminal-graphics=none </dev/null 2>&1) ||
  fail "the game did not end with 0: $out"
grep -q "Mate vubec grafickou kartu?" <<<"$out" || fail "the game did not say its message: $out"
echo "source test passed"
