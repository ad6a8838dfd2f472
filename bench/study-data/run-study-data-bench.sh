#!/usr/bin/env bash
# Study-data benchmark: the time of 1,000 notes added one by one, and the time
# and peak memory of a start after a kill on a working copy holding 150 MB of
# notes (the start judges the log the kill left). Drives the developer tool:
#   bench/study-data/run-study-data-bench.sh <build>/lectaria-ipc <build>/data/lectaria.db
# Run it on a Release build, on a disk rather than a memory filesystem.
set -euo pipefail
tool=$1
shipped=$2
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/res/data" "$root/xdg"
cp "$shipped" "$root/res/data/lectaria.db"
export XDG_DATA_HOME=$root/xdg LECTARIA_RESOURCE_DIR=$root/res LC_ALL=C
working=$root/xdg/org.lectaria.Lectaria/lectaria.db

seconds() { /usr/bin/time -f %e "$@" 2>&1 >/dev/null | tail -1; }

"$tool" </dev/null >/dev/null 2>&1
for i in $(seq 1 1000); do
  echo "{\"cmd\": \"add_note\", \"args\": {\"verseId\": $i, \"text\": \"note $i\"}}"
done >"$root/notes.jsonl"
bare=$(seconds sh -c "\"$tool\" </dev/null 2>/dev/null")
with_notes=$(seconds sh -c "\"$tool\" <\"$root/notes.jsonl\" 2>/dev/null")
echo "1,000 single-note writes: $(echo "$with_notes - $bare" | bc) s (a start alone: $bare s)"

python3 - "$working" <<'PY'
import sqlite3, sys
connection = sqlite3.connect(sys.argv[1])
text = 'x' * 2000
connection.executemany("INSERT INTO notes (verse_id, text) VALUES (?, ?)",
                       ((i % 40000 + 1, text + str(i)) for i in range(70000)))
connection.commit()
connection.close()
PY
echo "working copy: $(du -m "$working" | cut -f1) MB"
for i in $(seq 1 3000); do
  echo "{\"cmd\": \"update_note\", \"args\": {\"id\": $i, \"text\": \"changed $i\"}}"
done >"$root/updates.jsonl"
"$tool" <"$root/updates.jsonl" >/dev/null 2>&1 &
writer=$!
sleep 0.6
kill -9 "$writer"
wait "$writer" 2>/dev/null || true
/usr/bin/time -f "start after a kill: %e s, peak %M KB" "$tool" </dev/null >/dev/null 2>"$root/start.err"
tail -1 "$root/start.err"
grep -E '^\[db\] .*(damaged|kept|cannot)' "$root/start.err" || echo "judged: the copy's own log, no damage"
