#!@PYTHON@
# Fake pip of the voice environment: records its arguments; fails with
# "pip boom" on stderr when pip.fail exists, else marks the voice package installed.
import json, os, sys
root = "@ROOT@"
with open(os.path.join(root, "pip.log"), "a") as log:
    log.write(json.dumps(sys.argv[1:]) + "\n")
if os.path.exists(os.path.join(root, "pip.fail")):
    sys.stdout.write("Collecting piper-tts\n")
    sys.stderr.write("pip boom\n")
    sys.exit(1)
open(os.path.join(root, "piper-installed"), "w").close()
