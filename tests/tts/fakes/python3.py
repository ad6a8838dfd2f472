#!@PYTHON@
# Fake system "python3": "-m venv DIR" records itself and makes a fake voice
# environment (fails when venv.fail exists); anything else runs the real one.
import json, os, shutil, sys
root = "@ROOT@"
args = sys.argv[1:]
if args[:2] != ["-m", "venv"]:
    os.execv("@PYTHON@", ["python3"] + args)
with open(os.path.join(root, "python3.log"), "a") as log:
    log.write(json.dumps(args) + "\n")
if os.path.exists(os.path.join(root, "venv.fail")):
    sys.stderr.write("venv boom\n")
    sys.exit(1)
bin_folder = os.path.join(args[2], "bin")
os.makedirs(bin_folder, exist_ok=True)
for name, fake in (("python", "venv_python"), ("pip", "pip")):
    shutil.copy(os.path.join(root, "bin", "." + fake), os.path.join(bin_folder, name))
