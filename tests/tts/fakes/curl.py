#!@PYTHON@
# Records curl's arguments, then runs the real curl with them.
import json, os, sys
with open(os.path.join("@ROOT@", "curl.log"), "a") as log:
    log.write(json.dumps(sys.argv[1:]) + "\n")
os.execv("@CURL@", ["curl"] + sys.argv[1:])
