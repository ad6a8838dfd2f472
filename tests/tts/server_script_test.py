"""The voice server script on a stand-in of the voice package, in this process:
voice ids, the download command, downloads beside synthesis, the default voice
for a voice it does not have, and stalled connections."""

import json
import os
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import urllib.request
from pathlib import Path

sys.dont_write_bytecode = True
SOURCE = Path(__file__).resolve().parents[2]
STUB = SOURCE / "tests" / "tts" / "stub_piper"
sys.path.insert(0, str(STUB))
sys.path.insert(0, str(SOURCE / "services" / "piper-tts"))

import server  # noqa: E402  (after the stand-in is on the path)


def make_environment(folder):
    """A Python environment whose site folder holds the stand-in, as the real
    voice environment holds the package: found also by an isolated interpreter."""
    subprocess.run([sys.executable, "-m", "venv", "--without-pip", str(folder)], check=True)
    site = next(folder.glob("lib/python3*/site-packages"))
    (site / "stub_piper.pth").write_text(str(STUB) + "\n", encoding="utf-8")
    return str(folder / "bin" / "python")


class VoiceServerScript(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory()
        root = Path(cls.scratch.name)
        cls.python = make_environment(root / "env")
        cls.models = root / "models"
        cls.models.mkdir()
        for voice_id in (server.DEFAULT_VOICE, "en_GB-alan-medium"):
            (cls.models / f"{voice_id}.onnx").write_text("model", encoding="utf-8")
            (cls.models / f"{voice_id}.onnx.json").write_text("{}", encoding="utf-8")

    @classmethod
    def tearDownClass(cls):
        cls.scratch.cleanup()

    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        root = Path(self.folder.name)
        self.log = root / "downloads.log"
        self.saved = (sys.executable, list(server.MODEL_DIRS), server.USER_MODELS, os.getcwd(), dict(os.environ))
        sys.executable = self.python
        server.USER_MODELS = root / "downloaded"
        server.MODEL_DIRS[:] = [self.models, server.USER_MODELS]
        server._loaded.clear()
        os.environ["STUB_DOWNLOAD_LOG"] = str(self.log)
        self.http = server.make_server(0)
        self.base = f"http://127.0.0.1:{self.http.server_address[1]}"
        threading.Thread(target=self.http.serve_forever, daemon=True).start()

    def tearDown(self):
        self.http.shutdown()
        self.http.server_close()
        sys.executable, server.MODEL_DIRS[:], server.USER_MODELS, working, environment = self.saved
        os.chdir(working)
        os.environ.clear()
        os.environ.update(environment)
        self.folder.cleanup()

    def synthesize(self, voice, timeout=20):
        body = json.dumps({"text": "And it came to pass.", "voice": voice}).encode()
        request = urllib.request.Request(self.base + "/synthesize", body, {"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=timeout) as answer:
                return answer.status, answer.read()
        except urllib.error.HTTPError as error:
            return error.code, b""

    def downloads(self):
        if not self.log.exists():
            return []
        return [json.loads(line) for line in self.log.read_text(encoding="utf-8").splitlines()]

    def test_voice_ids_are_matched_whole_and_never_begin_with_a_dash(self):
        cases = [
            ("en_US-lessac-high", True),
            ("a" * 64, True),
            ("a" * 65, False),
            ("", False),
            ("en_US-lessac-high\n", False),
            ("--help", False),
            ("-x", False),
            ("en US", False),
            (None, False),
        ]
        for voice_id, valid in cases:
            with self.subTest(voice_id=voice_id):
                self.assertEqual(server.is_voice_id(voice_id), valid)

    def test_the_downloader_runs_isolated_in_its_own_folder_with_the_id_after_a_separator(self):
        planted = Path(self.folder.name) / "working"
        (planted / "piper").mkdir(parents=True)
        (planted / "piper" / "__init__.py").write_text("", encoding="utf-8")
        (planted / "piper" / "download_voices.py").write_text(
            f"open({str(planted / 'ran')!r}, 'w').close()\n", encoding="utf-8"
        )
        os.chdir(planted)
        self.assertEqual(self.synthesize("xx_XX-new-low")[0], 200)
        deadline = time.monotonic() + 20
        while not self.downloads() and time.monotonic() < deadline:
            time.sleep(0.05)
        self.assertFalse((planted / "ran").exists(), "a piper folder in the working folder was run")
        [run] = self.downloads()
        self.assertEqual(run["argv"][-2:], ["--", "xx_XX-new-low"])
        self.assertEqual(run["isolated"], 1)
        self.assertEqual(Path(run["cwd"]), server.USER_MODELS)

    def test_a_voice_being_downloaded_holds_up_no_synthesis(self):
        os.environ["STUB_DOWNLOAD_SECONDS"] = "5"
        started = time.monotonic()
        results = {}

        def ask(voice):
            results[voice] = self.synthesize(voice)

        slow = threading.Thread(target=ask, args=("xx_XX-slow-low",))
        slow.start()
        time.sleep(0.3)
        self.assertEqual(self.synthesize("en_GB-alan-medium")[0], 200)
        slow.join()
        self.assertLess(time.monotonic() - started, 4, "synthesis waited for the download")
        # The voice being fetched is read with the default voice meanwhile.
        self.assertEqual(results["xx_XX-slow-low"][0], 200)

    def test_a_voice_it_does_not_have_reads_with_the_default_voice(self):
        for voice in ("Samantha", "zz_ZZ-none-low"):
            with self.subTest(voice=voice):
                status, audio = self.synthesize(voice)
                self.assertEqual(status, 200)
                self.assertEqual(audio[:4], b"RIFF")

    def test_a_stalled_connection_is_closed(self):
        self.assertGreater(server.Handler.timeout or 0, 0, "connections have no time-out")
        server.Handler.timeout = 0.5
        try:
            stalled = [socket.create_connection(self.http.server_address) for _ in range(20)]
            for connection in stalled:
                connection.settimeout(5)
                self.assertEqual(connection.recv(1), b"")
                connection.close()
        finally:
            server.Handler.timeout = server.SOCKET_TIMEOUT_SECONDS

    def post(self, body, timeout=20):
        request = urllib.request.Request(self.base + "/synthesize", body, {"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=timeout) as answer:
                return answer.status
        except urllib.error.HTTPError as error:
            return error.code

    def test_hostile_requests_are_answered_or_closed_within_their_bound(self):
        def nested(depth):
            return b"[" * depth + b"]" * depth

        for name, body, status in [
            ("nested 10^5 deep", nested(100000), 413),
            ("nested deep within the length limit", nested(30000), 400),
            ("an object nested deep", b'{"a":' * 10000 + b"0" + b"}" * 10000, 400),
        ]:
            with self.subTest(name):
                self.assertEqual(self.post(body), status)

    def test_a_request_has_a_time_limit_as_a_whole(self):
        # One byte well within each read's time-out, for ever: the connection
        # is still closed once the whole request's time has passed.
        server.Handler.timeout = 1
        server.Handler.request_seconds = 1.5
        try:
            connection = socket.create_connection(self.http.server_address)
            connection.settimeout(0.3)
            closed = False
            started = time.monotonic()
            while not closed and time.monotonic() - started < 10:
                try:
                    connection.send(b"G")
                    closed = connection.recv(1) == b""
                except socket.timeout:
                    pass
                except OSError:
                    closed = True
            connection.close()
            self.assertTrue(closed, "a byte now and then held the connection")
        finally:
            server.Handler.timeout = server.SOCKET_TIMEOUT_SECONDS
            server.Handler.request_seconds = server.REQUEST_SECONDS

    def test_two_hundred_idle_connections_hold_a_bounded_number_of_threads(self):
        before = threading.active_count()
        idle = []
        try:
            for _ in range(200):
                connection = socket.create_connection(self.http.server_address)
                connection.settimeout(5)
                idle.append(connection)
            time.sleep(0.5)
            self.assertLessEqual(threading.active_count(), before)
            # Those past the threads and the waiting places are closed at once
            # (a thread may have taken its connection only after a later one came).
            closed = 0
            for connection in idle:
                connection.settimeout(0.05)
                try:
                    closed += connection.recv(1) == b""
                except socket.timeout:
                    pass
            self.assertGreaterEqual(closed, 200 - 2 * server.MOST_CONNECTIONS - server.MOST_WAITING)
        finally:
            for connection in idle:
                connection.close()
        self.assertEqual(self.synthesize(server.DEFAULT_VOICE)[0], 200)

    def test_thirty_unknown_voices_at_once_start_only_a_few_downloads(self):
        os.environ["STUB_DOWNLOAD_SECONDS"] = "5"
        results = []
        asking = [
            threading.Thread(target=lambda n=n: results.append(self.synthesize(f"zz_ZZ-voice{n}-low")[0]))
            for n in range(30)
        ]
        for thread in asking:
            thread.start()
        for thread in asking:
            thread.join()
        self.assertEqual(results, [200] * 30)
        for thread in threading.enumerate():
            if thread.name == "voice-download":
                thread.join()
        self.assertLessEqual(len(self.downloads()), server.MOST_DOWNLOADS)
        self.assertGreater(len(self.downloads()), 0)
        # With the slots free again, the next unknown voice is fetched.
        os.environ["STUB_DOWNLOAD_SECONDS"] = "0"
        before = len(self.downloads())
        self.assertEqual(self.synthesize("zz_ZZ-later-low")[0], 200)
        for thread in threading.enumerate():
            if thread.name == "voice-download":
                thread.join()
        self.assertEqual(len(self.downloads()), before + 1)


if __name__ == "__main__":
    unittest.main()
