#!@PYTHON@
# Fake program: records its arguments in <name>.log and exits with the status
# in <name>.exit (0 when absent).
import json, os, sys
root = "@ROOT@"
name = os.path.basename(sys.argv[0])
with open(os.path.join(root, name + ".log"), "a") as log:
    log.write(json.dumps(sys.argv[1:]) + "\n")
try:
    sys.exit(int(open(os.path.join(root, name + ".exit")).read()))
except (OSError, ValueError):
    sys.exit(0)
