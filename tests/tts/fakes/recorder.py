#!@PYTHON@
# Fake program: records its arguments in <name>.log, writes <name>.stderr to
# its standard error and exits with the status in <name><first argument>.exit,
# else in <name>.exit (0 when neither exists).
import json, os, sys
root = "@ROOT@"
name = os.path.basename(sys.argv[0])
with open(os.path.join(root, name + ".log"), "a") as log:
    log.write(json.dumps(sys.argv[1:]) + "\n")
try:
    sys.stderr.write(open(os.path.join(root, name + ".stderr")).read())
except OSError:
    pass
first = sys.argv[1] if len(sys.argv) > 1 else ""
for exit_file in (name + first + ".exit", name + ".exit"):
    try:
        sys.exit(int(open(os.path.join(root, exit_file)).read()))
    except (OSError, ValueError):
        pass
sys.exit(0)
