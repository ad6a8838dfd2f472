#!@PYTHON@
# Fake interpreter of the voice environment. "-c import piper" succeeds once
# piper-installed exists; a script is recorded (with TTS_PORT and MODEL_DIR)
# and then served by the fake voice server, or, with server.silent, by a
# process that accepts connections and never answers.
import json, os, sys, time
root = "@ROOT@"
args = sys.argv[1:]
if args[:1] == ["-c"]:
    sys.exit(0 if os.path.exists(os.path.join(root, "piper-installed")) else 1)
with open(os.path.join(root, "server-starts.log"), "a") as log:
    log.write(json.dumps({"argv": [sys.argv[0]] + args, "TTS_PORT": os.environ.get("TTS_PORT"),
                          "MODEL_DIR": os.environ.get("MODEL_DIR")}) + "\n")
if os.path.exists(os.path.join(root, "server.silent")):
    # Accepts connections on its port and never answers.
    import socket
    held = socket.socket()
    held.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    held.bind(("127.0.0.1", int(os.environ["TTS_PORT"])))
    held.listen(64)
    time.sleep(600)
    sys.exit(0)
os.execv("@PYTHON@", ["python3", "@FAKES@/voice_server.py"])
