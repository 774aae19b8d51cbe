#!/usr/bin/env bash
# The Debian package as a user gets it: cpack builds it from this build tree into a
# directory of the test's own; its name, file list and control fields are checked;
# it is unpacked with dpkg-deb -x and the unpacked program's --version must name the
# image this build made. lintian, when installed, must report no error.
#
#   package_test.sh BUILD_DIR VERSION
set -uo pipefail

build=$(realpath "$1")
version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

cpack -G DEB -B "$work" --config "$build/CPackConfig.cmake" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; fail "cpack failed"; exit 1; }
deb=$work/qx210-downloader_${version}_$(dpkg --print-architecture).deb
[[ -f $deb ]] || { ls "$work"; fail "no $deb"; exit 1; }

# Exactly these files and directories, nothing of the tests or tools.
expected="./usr/
./usr/bin/
./usr/bin/qx210-downloader
./usr/share/
./usr/share/doc/
./usr/share/doc/qx210-downloader/
./usr/share/doc/qx210-downloader/README.md
./usr/share/doc/qx210-downloader/changelog.gz
./usr/share/doc/qx210-downloader/copyright
./usr/share/doc/qx210-downloader/examples/
./usr/share/doc/qx210-downloader/examples/fleet/
./usr/share/doc/qx210-downloader/examples/fleet/README.md
./usr/share/doc/qx210-downloader/examples/fleet/ansible.cfg
./usr/share/doc/qx210-downloader/examples/fleet/inventory.example.yml
./usr/share/doc/qx210-downloader/examples/fleet/update-routers.yml
./usr/share/doc/qx210-downloader/examples/fleet/vault.example.yml
./usr/share/man/
./usr/share/man/man1/
./usr/share/man/man1/qx210-downloader.1.gz"
listed=$(dpkg-deb --fsys-tarfile "$deb" | tar -t | sort)
[[ "$listed" == "$expected" ]] || fail "file list differs:
$(diff <(echo "$expected") <(echo "$listed"))"

# Dependencies come from the binary: ncursesw and the C++ runtime at least.
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libncursesw6 libstdc++6; do
    [[ $depends == *"$lib"* ]] || fail "Depends lacks $lib: $depends"
done
[[ $(dpkg-deb -f "$deb" Version) == "$version" ]] || fail "Version is $(dpkg-deb -f "$deb" Version)"

dpkg-deb -x "$deb" "$work/root"
out=$("$work/root/usr/bin/qx210-downloader" --version </dev/null 2>&1)
status=$?
digest=$(cut -d' ' -f1 "$build/qx210-firmware.sha256")
[[ $status == 0 ]] || fail "--version: status $status"
[[ $out == "qx210-downloader $version"$'\n'*"SHA-256 $digest" ]] || fail "--version said: $out"
gzip -dc "$work/root/usr/share/man/man1/qx210-downloader.1.gz" | grep -q '^\.SH "\?EXIT STATUS' ||
    fail "the manual page has no EXIT STATUS section"

if command -v lintian >/dev/null; then
    lintian --fail-on error "$deb" >"$work/lintian.log" 2>&1 || fail "lintian reports errors"
    cat "$work/lintian.log"
else
    echo "lintian is not installed (tools/install-deps test): not run"
fi

if ((failures > 0)); then
    echo "package: $failures failure(s)"
    exit 1
fi
echo "package: ok ($deb)"
