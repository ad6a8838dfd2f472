#!@PYTHON@
# Fake "afplay": records its arguments, then "plays" for the seconds named in
# afplay.seconds (0.05 when absent). One process, like the real one.
import json, os, sys, time
root = "@ROOT@"
with open(os.path.join(root, "afplay.log"), "a") as log:
    log.write(json.dumps(sys.argv[1:]) + "\n")
try:
    seconds = float(open(os.path.join(root, "afplay.seconds")).read())
except (OSError, ValueError):
    seconds = 0.05
time.sleep(seconds)
