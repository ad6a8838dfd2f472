#!/usr/bin/env bash
# Installs the Debian package on a bare Debian 12 (a minimal debootstrap tree,
# made here unless one is given) and starts "Lectaria" from its desktop entry
# under Xvfb inside it. Needs root and the Debian archive.
#   packaging/check-deb-install.sh build-release/lectaria_<version>_amd64.deb [chroot folder]
set -euo pipefail
deb=$(realpath "$1")
root=${2:-$(mktemp -d /tmp/lectaria-bare-debian.XXXXXX)}
[ -x "$root/usr/bin/apt-get" ] || debootstrap --variant=minbase bookworm "$root" http://deb.debian.org/debian >/dev/null

mounts=(proc sys dev dev/shm)
cleanup() {
  for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do umount -l "$root/${mounts[i]}" 2>/dev/null || true; done
}
trap cleanup EXIT
for m in "${mounts[@]}"; do mount --bind "/$m" "$root/$m"; done
cp /etc/resolv.conf "$root/etc/resolv.conf"

cp "$deb" "$root/tmp/"
in_root() { chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root "$@"; }
in_root apt-get update -q >/dev/null
echo "--- apt install ./$(basename "$deb")"
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "/tmp/$(basename "$deb")" 2>/dev/null \
  | grep -E '^(The following NEW|Need to get|After this|Setting up lectaria)' || true
if in_root ldd /usr/bin/lectaria | grep 'not found'; then
  echo "missing libraries" >&2
  exit 1
fi
# A path of the machine that built it would mean nothing here, except to
# whoever makes a folder by that name.
source_tree=$(cd "$(dirname "$0")/.." && pwd)
if grep -qF "$source_tree" "$root/usr/bin/lectaria"; then
  echo "the packaged program names the source tree $source_tree" >&2
  exit 1
fi

# Start it the way a desktop does: the Exec line of the installed entry.
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends xvfb xauth >/dev/null 2>&1
exec_line=$(sed -n 's/^Exec=//p' "$root/usr/share/applications/org.lectaria.Lectaria.desktop")
in_root sh -c "rm -rf /root/.local/share/org.lectaria.Lectaria; (xvfb-run -a $exec_line >/tmp/lectaria.log 2>&1 &) ; sleep 8"
if [ -s "$root/root/.local/share/org.lectaria.Lectaria/lectaria.db" ] && pgrep -f "^$exec_line\$|/usr/bin/$exec_line" >/dev/null; then
  echo "--- Lectaria started from its desktop entry and copied its database"
  pkill -f "^$exec_line\$" || true
else
  cat "$root/tmp/lectaria.log" >&2
  exit 1
fi
