#!/usr/bin/env bash
# The RPM as a Fedora-like system would build it, here on Debian (so its
# library requirements are Debian's: a test, not a download): zirkovan.spec
# from the source tarball parses (rpmspec) and is rpmlint-clean with the two
# packages rpmbuild made of it (scripts/release.sh, into ARTEFACTS/rpm unless
# they are there already); unpacked, the game says its version and the
# runner draws the menu as the Linux runner does.
# Usage: rpm_test.sh SOURCE_DIR ARTEFACTS LINUX_RUNNER
set -euo pipefail
source_dir=$(realpath "$1")
artefacts=$(realpath -m "$2")
linux_runner=$3
version=$(sed -n 's/^project(zirkovan VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
# shellcheck source=scripts/packages.sh
source "$source_dir/scripts/packages.sh"
ensure_packages rpm rpmlint cpio imagemagick

if ! ls "$artefacts"/rpm/zirkovan-"$version"-*.rpm >/dev/null 2>&1; then
  ZK_RELEASE_ROUTES=rpm "$source_dir/scripts/release.sh" "$artefacts"
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
game_rpm=$(ls "$artefacts"/rpm/zirkovan-"$version"-*.x86_64.rpm)
runner_rpm=$(ls "$artefacts"/rpm/zirkovan-headless-"$version"-*.x86_64.rpm)

echo "== the spec"
tar -xJf "$artefacts/zirkovan-$version.tar.xz" -C "$work" "zirkovan-$version/zirkovan.spec"
spec=$work/zirkovan-$version/zirkovan.spec
rpmspec -P "$spec" >"$work/parsed" || fail "rpmspec -P"
grep -qx "Version:        $version" "$work/parsed" || fail "the spec's version is not $version"
rpmlint -c "$source_dir/tests/package/rpmlint.toml" "$spec" "$game_rpm" "$runner_rpm" || fail "rpmlint"

echo "== what the packages hold"
rpm -qlp "$game_rpm" >"$work/game-files"
rpm -qlp "$runner_rpm" >"$work/runner-files"
for path in /usr/bin/zirkovan /usr/share/applications/io.github.zirkovan.Zirkovan.desktop \
  /usr/share/icons/hicolor/scalable/apps/io.github.zirkovan.Zirkovan.svg \
  /usr/share/icons/hicolor/256x256/apps/io.github.zirkovan.Zirkovan.png \
  /usr/share/metainfo/io.github.zirkovan.Zirkovan.metainfo.xml /usr/share/man/man6/zirkovan.6.gz; do
  grep -qx "$path" "$work/game-files" || fail "the game's RPM lacks $path"
done
for path in /usr/bin/zirkovan-headless /usr/share/man/man6/zirkovan-headless.6.gz; do
  grep -qx "$path" "$work/runner-files" || fail "the runner's RPM lacks $path"
done
grep -q zirkovan-headless "$work/game-files" && fail "the game's RPM holds the runner"

echo "== the unpacked programs"
mkdir "$work/root"
for rpm_file in "$game_rpm" "$runner_rpm"; do
  (cd "$work/root" && rpm2cpio "$rpm_file" | cpio -idm --quiet)
done
[ "$("$work/root/usr/bin/zirkovan" --version)" = "zirkovan $version" ] || fail "the game's --version"
mkdir "$work/rpm-shot" "$work/linux-shot"
(cd "$work/rpm-shot" && "$work/root/usr/bin/zirkovan-headless" --shot 11s:menu.png --limit 11500ms >/dev/null 2>&1) || true
(cd "$work/linux-shot" && "$linux_runner" --shot 11s:menu.png --limit 11500ms >/dev/null 2>&1) || true
for shot in "$work/rpm-shot/menu.png" "$work/linux-shot/menu.png"; do [ -f "$shot" ] || fail "no $shot"; done
different=$(compare -metric AE "$work/rpm-shot/menu.png" "$work/linux-shot/menu.png" null: 2>&1) || true
[ "$different" = 0 ] || fail "the RPM's runner draws the menu unlike the Linux runner ($different pixels)"
echo "RPM test passed"
