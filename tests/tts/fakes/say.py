#!@PYTHON@
# Fake "say": records its arguments; "-v ?" prints say-voices.txt; otherwise
# writes the "-o" file, 2000 bytes, or 100 when the text holds "SHORT"; a text
# holding "SLOW" takes 1.5 s and leaves say-slow.done behind.
import json, os, sys, time
root = "@ROOT@"
args = sys.argv[1:]
with open(os.path.join(root, "say.log"), "a") as log:
    log.write(json.dumps(args) + "\n")
if args[:2] == ["-v", "?"]:
    try:
        sys.stdout.write(open(os.path.join(root, "say-voices.txt")).read())
    except OSError:
        pass
    sys.exit(0)
output = args[args.index("-o") + 1]
if "SLOW" in args[-1]:
    time.sleep(1.5)
with open(output, "wb") as audio:
    audio.write(b"\0" * (100 if "SHORT" in args[-1] else 2000))
if "SLOW" in args[-1]:
    open(os.path.join(root, "say-slow.done"), "w").close()
