#!/usr/bin/env bash
# Builds the Debian package the Debian way (dpkg-buildpackage, dh with CMake;
# the build runs the unit tests) and leaves exactly one
# dist/hopscape_<version>_<arch>.deb, checked with lintian.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"
bash scripts/setup.sh package

# One version number: the build's, which the package must carry too.
version="$(sed -n 's/^project(Hopscape VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)"
package_version="$(dpkg-parsechangelog -S Version)"
if [ "$version" != "$package_version" ]; then
  echo "debian/changelog says $package_version, CMakeLists.txt says $version" >&2
  exit 1
fi

# dpkg-buildpackage writes its results into the parent folder; build from a
# clean copy of the tracked files so that neither the checkout's build
# folders nor the parent folder are touched.
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/hopscape-$version"
git ls-files -z --cached --others --exclude-standard | tar --null -T - -cf - | tar -xf - -C "$work/hopscape-$version"
(cd "$work/hopscape-$version" && dpkg-buildpackage -us -uc -b -j"$(nproc)")

arch="$(dpkg --print-architecture)"
deb="hopscape_${version}_${arch}.deb"
mkdir -p dist
rm -f dist/hopscape_*.deb
cp "$work/$deb" dist/
lintian --fail-on error,warning "dist/$deb"
echo "dist/$deb"
