#!/usr/bin/env bash
# Installs every Debian and npm package the build and the tests need.
# Idempotent, and quick when everything is present already.
set -euo pipefail
cd "$(dirname "$0")/.."

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

DEBIAN_PACKAGES=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
  libsqlite3-dev sqlite3 libicu-dev nlohmann-json3-dev libglib2.0-dev libglib2.0-bin
  libgtk-3-dev libwebkit2gtk-4.1-dev webkit2gtk-driver
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth dbus-x11 dbus-daemon fonts-dejavu-core x11-utils librsvg2-bin
  desktop-file-utils appstream curl espeak-ng sox locales python3 python3-venv clang-format git
)
# The machine's own Node.js (20) is used when present; Debian's otherwise.
if ! command -v npm >/dev/null 2>&1; then
  DEBIAN_PACKAGES+=(nodejs npm)
fi

missing=()
for package in "${DEBIAN_PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
if ((${#missing[@]})); then
  "${sudo_cmd[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi

# The page's tools need Node.js 20; Debian 12 ships 18. The npm registry carries
# the Node.js binary itself as a package, so take it from there when needed.
node_major=$(node -p 'process.versions.node.split(".")[0]')
if [ "$node_major" -lt 20 ]; then
  "${sudo_cmd[@]}" npm install --global --no-audit --no-fund node@20.20.2
  hash -r
fi

# npm projects: install from the lock file only when it changed since the last install.
for project in tools/content-db frontend frontend/lint tests/e2e; do
  [ -f "$project/package-lock.json" ] || continue
  stamp="$project/node_modules/.lectaria-lock-stamp"
  if [ ! -f "$stamp" ] || ! cmp -s "$project/package-lock.json" "$stamp"; then
    npm ci --prefix "$project" --no-audit --no-fund
    cp "$project/package-lock.json" "$stamp"
  fi
done
