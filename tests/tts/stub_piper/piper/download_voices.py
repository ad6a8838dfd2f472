"""A stand-in for the voice package's download command: records how it was
run in $STUB_DOWNLOAD_LOG, takes $STUB_DOWNLOAD_SECONDS, and "downloads" only
ids that begin with "xx_XX-" (a model file and its configuration)."""

import json
import os
import sys
import time

arguments = sys.argv[1:]
with open(os.environ["STUB_DOWNLOAD_LOG"], "a", encoding="utf-8") as log:
    log.write(json.dumps({"argv": arguments, "cwd": os.getcwd(), "isolated": sys.flags.isolated}) + "\n")
time.sleep(float(os.environ.get("STUB_DOWNLOAD_SECONDS", "0")))
folder = arguments[arguments.index("--download-dir") + 1]
voice_id = arguments[-1]
if voice_id.startswith("xx_XX-"):
    with open(os.path.join(folder, voice_id + ".onnx"), "w", encoding="utf-8") as model:
        model.write("model")
    with open(os.path.join(folder, voice_id + ".onnx.json"), "w", encoding="utf-8") as config:
        config.write("{}")
